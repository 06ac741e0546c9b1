// SPDX-License-Identifier: GPL-3.0-or-later
// What a step tells whoever keeps its history before it deletes rows: the rows that go, while
// they still stand, so that they can be put back later.
#pragma once

#include "table/TableGrid.h"

#include <vector>

class RowRemovalRecorder {
public:
    /// Called just before grid.deleteRows(remove), with the same marks.
    virtual void removingRows(const TableGrid& grid, const std::vector<bool>& remove) = 0;

protected:
    RowRemovalRecorder() = default;
    RowRemovalRecorder(const RowRemovalRecorder&) = default;
    RowRemovalRecorder& operator=(const RowRemovalRecorder&) = default;
    ~RowRemovalRecorder() = default;
};
