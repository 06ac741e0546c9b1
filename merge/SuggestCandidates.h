// SPDX-License-Identifier: GPL-3.0-or-later
// The candidates of the suggestions: for each profile of table 1, the profiles of table 2 that
// share the most keys with it, scored, those scoring too little to matter left out.
#pragma once

#include "merge/SuggestIndex.h"
#include "merge/SuggestProfiles.h"

#include <cstdint>
#include <span>
#include <vector>

namespace suggest {

struct Candidate {
    uint32_t profile2 = 0;
    int score = 0;
};

/// Every profile of table 1's candidates, in profile order, each one's in the order met.
struct Candidates {
    std::vector<Candidate> list;
    std::vector<uint32_t> from{0}; // profile p1's candidates: list[from[p1], from[p1 + 1])

    [[nodiscard]] std::span<const Candidate> of(uint32_t p1) const {
        return std::span<const Candidate>(list).subspan(from[p1], from[p1 + 1] - from[p1]);
    }
};

/// One part's candidates: its profiles' lists one after the other.
struct PartCandidates {
    std::vector<Candidate> list;
    std::vector<uint32_t> ends; // of each profile of the part, in list
};

/// The candidates of every profile of side1 among side2's, found through `byKey` (side2's key
/// index) and scored, those under `keepFrom` left out; worked out in `threads` consecutive parts.
[[nodiscard]] std::vector<PartCandidates> findCandidates(const Side& side1, const Side& side2,
                                                         const SplitKeyIndex& byKey, int keepFrom,
                                                         int threads);

/// The parts' candidates laid end to end, each part's room given back as it is copied.
[[nodiscard]] Candidates joinParts(std::vector<PartCandidates>& parts);

} // namespace suggest
