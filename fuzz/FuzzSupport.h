// SPDX-License-Identifier: GPL-3.0-or-later
// What every fuzz target shares: a check that stops the run with a readable message, a byte
// consumer that turns the fuzzer's input into choices, and the quiet screen of a load (its text
// measure is the tests' OnePixelPerByte).
#pragma once

#include "files/DelimitedReader.h"
#include "files/LoadFeedback.h"
#include "support/TestFiles.h"
#include "table/TableGrid.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

/// Stops the run (a finding) when an expected property does not hold.
#define FUZZ_CHECK(condition)                                                                      \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "%s:%d: property broken: %s\n", __FILE__, __LINE__, #condition);  \
            std::abort();                                                                          \
        }                                                                                          \
    } while (false)

/// Hands out the fuzzer's bytes as small choices; past the end every choice is 0.
class ByteChoices {
public:
    ByteChoices(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    [[nodiscard]] uint8_t byte() { return used_ < size_ ? data_[used_++] : 0; }
    /// A value from 0 to count-1.
    [[nodiscard]] unsigned below(unsigned count) { return count == 0 ? 0 : byte() % count; }
    [[nodiscard]] bool flag() { return (byte() & 1) != 0; }
    [[nodiscard]] size_t remaining() const { return size_ - used_; }
    /// The bytes not yet handed out, as text.
    [[nodiscard]] std::string_view rest() const {
        return {reinterpret_cast<const char*>(data_ + used_), size_ - used_};
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t used_ = 0;
};

/// A load with nobody watching; remembers whether the separator message came.
class QuietFeedback final : public LoadFeedback {
public:
    void showMessage(const std::string& message) override {
        messageShown = messageShown || message == kNoSeparatorMessage;
    }
    bool messageShown = false;
};
