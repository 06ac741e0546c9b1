// SPDX-License-Identifier: GPL-3.0-or-later
// The ranking of the suggestions: a pair's standing among the rivals of both its rows (an
// ambiguous pair loses points, a compound name with no rival is accepted), the listing policy
// applied per row of table 1, and the list laid out row by row.
#pragma once

#include "merge/SuggestCandidates.h"
#include "merge/SuggestProfiles.h"

#include <vector>

namespace suggest {

/// The lowest score a candidate must reach to matter for a list from `minScore`: those that can
/// be listed, and the close rivals that would make them ambiguous, and those that would keep a
/// compound name from being the clear one.
[[nodiscard]] int lowestScoreKept(int minScore);

/// What the ranking reads: the two sides, their tables and the slots compared.
struct RankingInput {
    const Side& side1;
    const Side& side2;
    const std::vector<UsedSlot>& slots;
    const TableGrid& unmerged1;
    const TableGrid& unmerged2;
};

/// Each profile of table 1's suggestions, best first (equal scores: table-2 row ascending), at
/// most request.perRow and none under request.minScore, each with its reason; the row1 of each
/// is left for suggestionsByRow.
[[nodiscard]] std::vector<std::vector<SuggestedPair>> rankCandidates(const RankingInput& input,
                                                                     const Candidates& candidates,
                                                                     const SuggestRequest& request,
                                                                     int threads);

/// The profiles' suggestions copied to each of their rows, table-1 rows ascending; the lists
/// are taken from `perProfile`.
[[nodiscard]] std::vector<SuggestedPair>
suggestionsByRow(const Side& side1, std::vector<std::vector<SuggestedPair>>& perProfile);

} // namespace suggest
