// SPDX-License-Identifier: GPL-3.0-or-later
// The field separator of a file, chosen from its first line among a few candidates taken in a
// fixed order of priority.
#pragma once

#include <array>
#include <string_view>

/// The candidates, the first one found in the first line winning.
inline constexpr std::array<char, 4> kSeparatorCandidates = {';', ',', ':', '\t'};

/// Which candidates a first line holds, gathered piece by piece as the line is read.
class FirstLineScan {
public:
    /// Takes the next bytes of the text; the first line ends at its first CR, LF or 0x1A.
    void feed(std::string_view bytes);
    [[nodiscard]] bool complete() const { return complete_; }
    [[nodiscard]] const std::array<bool, kSeparatorCandidates.size()>& holds() const {
        return holds_;
    }

private:
    std::array<bool, kSeparatorCandidates.size()> holds_{};
    bool complete_ = false;
};

/// The first candidate the first line holds; 0 when it holds none.
[[nodiscard]] char ChooseSeparator(const std::array<bool, kSeparatorCandidates.size()>& holds);
/// The separator of a text, from its first line.
[[nodiscard]] char ChooseSeparator(std::string_view text);
