// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/SeparatorChoice.h"

void FirstLineScan::feed(std::string_view bytes) {
    // Once a piece has held the line's end, the bytes that follow belong to later lines and are
    // ignored.
    if (complete_) {
        return;
    }
    const size_t end = bytes.find_first_of(std::string_view("\r\n\x1A", 3));
    complete_ = end != std::string_view::npos;
    const std::string_view line = bytes.substr(0, end);
    for (size_t k = 0; k < kSeparatorCandidates.size(); ++k) {
        // ORed in, so a candidate seen in an earlier piece of a line cut across feeds stays found.
        holds_[k] = holds_[k] || line.find(kSeparatorCandidates[k]) != std::string_view::npos;
    }
}

// Candidates are tried in their fixed order, so a first line holding both ',' and ';' gives ';'.
char ChooseSeparator(const std::array<bool, kSeparatorCandidates.size()>& holds) {
    for (size_t k = 0; k < kSeparatorCandidates.size(); ++k) {
        if (holds[k]) {
            return kSeparatorCandidates[k];
        }
    }
    return 0;
}

char ChooseSeparator(std::string_view text) {
    FirstLineScan scan;
    scan.feed(text);
    return ChooseSeparator(scan.holds());
}
