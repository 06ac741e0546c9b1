// SPDX-License-Identifier: GPL-3.0-or-later
// Suggestions for the rows the exact merge left over: for each unmerged row of table 1, the
// unmerged rows of table 2 most likely to name the same person, each with a score and a short
// reason the user can read. Only reads the tables: what the exact merge did stays as it is.
#pragma once

#include "merge/MergeRun.h"
#include "merge/SharedFields.h"
#include "merge/SuggestModel.h"

#include <string>
#include <vector>

/// One proposed pair of unmerged rows.
struct SuggestedPair {
    int row1 = 0;       ///< data row of the unmerged-left table (1 = first)
    int row2 = 0;       ///< data row of the unmerged-right table
    int score = 0;      ///< 0 to 99: the probability, in per cent, that both are one person
    std::string reason; ///< a few French words in Windows-1252 ("accents, date identique")
    /// Each field's level and weight, in Windows-1252 ("Nom : identique, rare (++), ...").
    std::string detail{};

    bool operator==(const SuggestedPair&) const = default;
};

/// The listing policy: the lowest score a suggestion is listed with, and the most suggestions
/// listed for one table-1 row.
inline constexpr int kLowestListedScore = 50;
inline constexpr int kSuggestionsPerRow = 3;

/// The fields compared besides the compared slots: found from the columns' content, none, or
/// the pairs of columns given.
enum class AlsoCompare { Auto, None, Given };

/// Which columns of the two unmerged tables are compared, and which suggestions to keep.
struct SuggestRequest {
    SlotColumns table1Fields{}; ///< a slot takes part when both of its columns are non-zero
    SlotColumns table2Fields{};
    int minScore = kLowestListedScore; ///< suggestions scoring less are left out
    int perRow = kSuggestionsPerRow;   ///< at most this many suggestions for one table-1 row
    int threads = 1; ///< threads the work may run on; the result does not depend on it
    /// Whether the weights are learned from the two tables; else the fixed starting ones.
    bool learnWeights = true;
    AlsoCompare alsoCompare = AlsoCompare::Auto;
    std::vector<std::pair<int, int>> alsoColumns{}; ///< with AlsoCompare::Given: (column1, column2)
};

/// The suggestions and what they rest on.
struct SuggestOutcome {
    std::vector<SuggestedPair> pairs;
    std::vector<SharedField> alsoCompared; ///< the shared fields used besides the slots
    suggest::Learning learning = suggest::Learning::Fixed;
};

/// Acceptance score under which no suggestion is merged without the user ticking it.
inline constexpr int kDefaultAcceptScore = 95;

/// The suggestions for two unmerged tables (row 0 of each is its header): table-1 rows in
/// ascending order, each one's suggestions best first (equal scores: table-2 row ascending).
/// Works from an index of the rows' words, never from all pairs.
[[nodiscard]] std::vector<SuggestedPair>
SuggestPairs(const TableGrid& unmerged1, const TableGrid& unmerged2, const SuggestRequest& request);

/// The same suggestions, with the shared fields used and how the weights were had.
[[nodiscard]] SuggestOutcome SuggestPairsExplained(const TableGrid& unmerged1,
                                                   const TableGrid& unmerged2,
                                                   const SuggestRequest& request);

/// A French sentence for the summary saying how the weights were had ("poids appris sur les
/// deux tables"), in UTF-8.
[[nodiscard]] std::string LearningText(suggest::Learning learning);
