// SPDX-License-Identifier: GPL-3.0-or-later
#include "merge/ManualMerge.h"

bool MergeSelectedRows(TableGrid& merged, TableGrid& unmerged1, int left, TableGrid& unmerged2,
                       int right, const std::vector<FieldItem>& items1,
                       const std::vector<FieldItem>& items2) {
    if (left <= 0 || right <= 0) {
        return false;
    }
    AppendMergedRow(merged, unmerged1, left, items1, unmerged2, right, items2);
    DeleteGridRow(unmerged1, left);
    DeleteGridRow(unmerged2, right);
    return true;
}
