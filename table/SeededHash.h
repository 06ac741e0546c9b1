// SPDX-License-Identifier: GPL-3.0-or-later
// The one hash of user data in the program: keyed afresh for every run from the system's random
// source, so that no table can be written to pile its texts or rows into one corner of a hash
// table and make its lookups quadratic. Every hash table of cells, keys or words uses it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

/// A 64-bit hash of bytes, well spread in its low and high bits, keyed afresh for every run:
/// the same text hashes alike within a run and differently from one run to the next.
[[nodiscard]] uint64_t HashBytes(std::string_view bytes) noexcept;

/// The same keyed hash over several texts taken one after the other, each closed by its length,
/// so that ("ab", "c") and ("a", "bc") hash apart: a row's cells hashed without joining them.
class SeededHash {
public:
    SeededHash() noexcept;
    /// Takes in one more text.
    void add(std::string_view text) noexcept;
    /// The hash of the texts taken in so far.
    [[nodiscard]] uint64_t value() const noexcept;

private:
    uint64_t v0_;
    uint64_t v1_;
    uint64_t v2_;
    uint64_t v3_;
    uint64_t texts_ = 0;
};
