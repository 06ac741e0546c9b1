// SPDX-License-Identifier: GPL-3.0-or-later
// Accepting suggested pairs: each chosen pair merged exactly as the user would merge it by hand.
#pragma once

#include "merge/SuggestPairs.h"
#include "table/RowRemovalRecorder.h"

#include <span>

/// The suggestions scoring at least `acceptScore`, taken best first (equal scores: table-1 row,
/// then table-2 row ascending), skipping any pair whose row of either table is already taken.
[[nodiscard]] std::vector<SuggestedPair> ChooseOneToOne(std::vector<SuggestedPair> suggestions,
                                                        int acceptScore);

/// Merges the pairs in their order, rows named as they stood before the first of them: the
/// merged rows, their numbers and the unmerged tables left are those of merging the same pairs
/// one after the other with MergeSelectedRows. Pairs naming a row outside the data rows or a
/// row already merged are skipped. Returns the number of rows merged. A recorder, when given, is
/// told of the rows of each unmerged table before they are deleted.
int MergeSuggestedPairs(TableGrid& merged, TableGrid& unmerged1, TableGrid& unmerged2,
                        std::span<const SuggestedPair> pairs, const std::vector<FieldItem>& items1,
                        const std::vector<FieldItem>& items2,
                        RowRemovalRecorder* recorder = nullptr);
