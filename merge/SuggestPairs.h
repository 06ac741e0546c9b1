// SPDX-License-Identifier: GPL-3.0-or-later
// Suggestions for the rows the exact merge left over: for each unmerged row of table 1, the
// unmerged rows of table 2 most likely to name the same person, each with a score and a short
// reason the user can read. Only reads the tables: what the exact merge did stays as it is.
#pragma once

#include "merge/MergeRun.h"

#include <string>
#include <vector>

/// One proposed pair of unmerged rows.
struct SuggestedPair {
    int row1 = 0;       ///< data row of the unmerged-left table (1 = first)
    int row2 = 0;       ///< data row of the unmerged-right table
    int score = 0;      ///< 0 to 100: 100 is the same person written another way
    std::string reason; ///< a few French words in Windows-1252 ("accents, date identique")

    bool operator==(const SuggestedPair&) const = default;
};

/// The listing policy: the lowest score a suggestion is listed with, and the most suggestions
/// listed for one table-1 row.
inline constexpr int kLowestListedScore = 50;
inline constexpr int kSuggestionsPerRow = 3;

/// Which columns of the two unmerged tables are compared, and which suggestions to keep.
struct SuggestRequest {
    SlotColumns table1Fields{}; ///< a slot takes part when both of its columns are non-zero
    SlotColumns table2Fields{};
    int minScore = kLowestListedScore; ///< suggestions scoring less are left out
    int perRow = kSuggestionsPerRow;   ///< at most this many suggestions for one table-1 row
    int threads = 1; ///< threads the work may run on; the result does not depend on it
    /// Whether the weights are learned from the two tables; else the fixed starting ones.
    bool learnWeights = true;
};

/// Acceptance score under which no suggestion is merged without the user ticking it.
inline constexpr int kDefaultAcceptScore = 90;

/// The suggestions for two unmerged tables (row 0 of each is its header): table-1 rows in
/// ascending order, each one's suggestions best first (equal scores: table-2 row ascending).
/// Works from an index of the rows' words, never from all pairs.
[[nodiscard]] std::vector<SuggestedPair>
SuggestPairs(const TableGrid& unmerged1, const TableGrid& unmerged2, const SuggestRequest& request);
