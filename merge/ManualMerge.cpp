// SPDX-License-Identifier: GPL-3.0-or-later
#include "merge/ManualMerge.h"

#include "table/DeletionMask.h"

namespace {

/// DeleteGridRow, the recorder told first when a row of the extent goes.
void deleteRow(TableGrid& grid, int row, RowRemovalRecorder* recorder) {
    // Only a row inside the grid is reported; a row past the last one deletes nothing, so the
    // recorder hears nothing about it.
    if (recorder != nullptr && row < grid.rowCount()) {
        DeletionMask remove(grid);
        remove.mark(row);
        recorder->removingRows(grid, remove.rows());
    }
    DeleteGridRow(grid, row);
}

} // namespace

bool MergeSelectedRows(TableGrid& merged, TableGrid& unmerged1, int left, TableGrid& unmerged2,
                       int right, const std::vector<FieldItem>& items1,
                       const std::vector<FieldItem>& items2, RowRemovalRecorder* recorder) {
    // Row 0 is the header, so a row of 0 or less means no data row is selected.
    if (left <= 0 || right <= 0) {
        return false;
    }
    // The merged row is built first, because the deletions below would remove the cells it reads.
    AppendMergedRow(merged, unmerged1, left, items1, unmerged2, right, items2);
    deleteRow(unmerged1, left, recorder);
    deleteRow(unmerged2, right, recorder);
    return true;
}
