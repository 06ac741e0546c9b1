// SPDX-License-Identifier: GPL-3.0-or-later
#include "merge/AcceptSuggestions.h"

#include <algorithm>

std::vector<SuggestedPair> ChooseOneToOne(std::vector<SuggestedPair> suggestions, int acceptScore) {
    // Pairs under the threshold are dropped first, as are pairs naming row 0 or less: row 0 holds
    // the headers, and a negative row could not index the taken lists.
    std::erase_if(suggestions, [&](const SuggestedPair& pair) {
        return pair.score < acceptScore || pair.row1 < 1 || pair.row2 < 1;
    });
    // Stable sort by score, highest first, then by table-1 row and table-2 row ascending, so the
    // greedy pass below picks the same pairs whatever order the suggestions came in. E.g. scores
    // 90 (3,5), 90 (2,7) and 80 (2,5) are ordered (2,7), (3,5), (2,5), and (2,5) is then skipped
    // because row 2 of table 1 is taken.
    std::stable_sort(suggestions.begin(), suggestions.end(),
                     [](const SuggestedPair& a, const SuggestedPair& b) {
                         if (a.score != b.score) {
                             return a.score > b.score;
                         }
                         return a.row1 != b.row1 ? a.row1 < b.row1 : a.row2 < b.row2;
                     });
    std::vector<bool> taken1;
    std::vector<bool> taken2;
    // Only tests whether a row is free, growing the list to reach it. The loop marks both rows
    // only once both pass, so a pair whose table-2 row is taken leaves its table-1 row free for a
    // later pair.
    const auto claim = [](std::vector<bool>& taken, int row) {
        if (static_cast<size_t>(row) >= taken.size()) {
            taken.resize(static_cast<size_t>(row) + 1, false);
        }
        if (taken[static_cast<size_t>(row)]) {
            return false;
        }
        return true;
    };
    std::vector<SuggestedPair> chosen;
    for (auto& pair : suggestions) {
        if (claim(taken1, pair.row1) && claim(taken2, pair.row2)) {
            taken1[static_cast<size_t>(pair.row1)] = true;
            taken2[static_cast<size_t>(pair.row2)] = true;
            chosen.push_back(std::move(pair));
        }
    }
    return chosen;
}

int MergeSuggestedPairs(TableGrid& merged, TableGrid& unmerged1, TableGrid& unmerged2,
                        std::span<const SuggestedPair> pairs, const std::vector<FieldItem>& items1,
                        const std::vector<FieldItem>& items2, RowRemovalRecorder* recorder) {
    // Merging by hand deletes both rows at each click, which moves every row below up by one;
    // here every merged row is built from the rows as they stand, then both tables lose their
    // merged rows in one pass, with the same outcome and without a shift per pair.
    std::vector<bool> remove1(static_cast<size_t>(unmerged1.rowCount()), false);
    std::vector<bool> remove2(static_cast<size_t>(unmerged2.rowCount()), false);
    int mergedRows = 0;
    for (const SuggestedPair& pair : pairs) {
        // Row 0 is the header row, so data rows run from 1 to rowCount() - 1. The test also keeps
        // the flag lists from being indexed out of range.
        const bool inside = pair.row1 >= 1 && pair.row1 < unmerged1.rowCount() && pair.row2 >= 1 &&
                            pair.row2 < unmerged2.rowCount();
        // A flagged row was merged by an earlier pair, so the first pair naming a row wins.
        if (!inside || remove1[static_cast<size_t>(pair.row1)] ||
            remove2[static_cast<size_t>(pair.row2)]) {
            continue;
        }
        AppendMergedRow(merged, unmerged1, pair.row1, items1, unmerged2, pair.row2, items2);
        remove1[static_cast<size_t>(pair.row1)] = true;
        remove2[static_cast<size_t>(pair.row2)] = true;
        ++mergedRows;
    }
    if (mergedRows > 0) {
        // The recorder sees the flags while the rows still stand, before deleteRows drops them.
        // With nothing merged, neither table nor the recorder is touched.
        if (recorder != nullptr) {
            recorder->removingRows(unmerged1, remove1);
            recorder->removingRows(unmerged2, remove2);
        }
        unmerged1.deleteRows(remove1);
        unmerged2.deleteRows(remove2);
    }
    return mergedRows;
}
