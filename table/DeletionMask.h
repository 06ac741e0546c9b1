// SPDX-License-Identifier: GPL-3.0-or-later
// The rows one bulk deletion removes (TableGrid::deleteRows): marked one by one while a pass
// reads the grid, then removed in one compaction.
#pragma once

#include "table/TableGrid.h"

#include <cassert>
#include <cstddef>
#include <vector>

class DeletionMask {
public:
    /// No row marked, one mark for each row of the grid's extent as it is now.
    explicit DeletionMask(const TableGrid& grid)
        : marks_(static_cast<size_t>(grid.rowCount()), false) {}

    /// Marks or unmarks a data row: 1 up to the row count the mask was made for (row 0, the
    /// header, is never deleted).
    void mark(int row, bool remove = true) {
        assert(row >= 1 && static_cast<size_t>(row) < marks_.size());
        marks_[static_cast<size_t>(row)] = remove;
    }
    [[nodiscard]] bool marked(int row) const {
        assert(row >= 0 && static_cast<size_t>(row) < marks_.size());
        return marks_[static_cast<size_t>(row)];
    }
    /// One flag per row, as TableGrid::deleteRows takes them.
    [[nodiscard]] const std::vector<bool>& rows() const { return marks_; }

private:
    std::vector<bool> marks_;
};
