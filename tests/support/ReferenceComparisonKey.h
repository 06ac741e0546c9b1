// SPDX-License-Identifier: GPL-3.0-or-later
// The comparison key built the slow, obvious way: the four steps one after the other, each on a
// copy of the text. The tests and the fuzz target hold the merge's one-pass key to it.
#pragma once

#include "merge/ComparisonKey.h"

#include <algorithm>
#include <string>
#include <string_view>

/// Each special character replaced by its plain byte, under the option.
inline std::string ReplaceSpecialChars(std::string text, const KeyOptions& options) {
    if (options.ReplaceSpecial) {
        for (char& c : text) {
            c = static_cast<char>(ReplacementOf(static_cast<unsigned char>(c)));
        }
    }
    return text;
}

/// Bytes a to z become A to Z; accented letters and every other byte stay as they are.
inline std::string UpperCaseAscii(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 0x20);
        }
    }
    return text;
}

/// For slot 2 with the first-word option: the bytes after the leading spaces up to the next
/// space (only 0x20 is a space).
inline std::string KeepFirstWord(std::string text, int slot, const KeyOptions& options) {
    if (!options.FirstWordSlot2 || slot != 2) {
        return text;
    }
    const size_t begin = text.find_first_not_of(' ');
    if (begin == std::string::npos) {
        return {};
    }
    const size_t end = text.find(' ', begin);
    return text.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

/// Every space removed, under the option.
inline std::string RemoveSpaces(std::string text, const KeyOptions& options) {
    if (options.SuppressSpaces) {
        std::erase(text, ' ');
    }
    return text;
}

/// The four steps in their order. `slot` is the compared-field slot, 1 to 4 (only slot 2 may
/// keep its first word).
inline std::string ReferenceComparisonKey(std::string_view text, int slot,
                                          const KeyOptions& options) {
    return RemoveSpaces(
        KeepFirstWord(UpperCaseAscii(ReplaceSpecialChars(std::string(text), options)), slot,
                      options),
        options);
}
