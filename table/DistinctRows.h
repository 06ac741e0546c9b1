// SPDX-License-Identifier: GPL-3.0-or-later
// Numbers the distinct rows of a table by their cells in some columns: rows whose cells there
// are the same byte for byte share one number. An open-addressing table over the keyed hash of
// the cells, so that however the rows were written, one row walks past only a few slots.
#pragma once

#include "table/TableGrid.h"

#include <cstdint>
#include <span>
#include <vector>

class DistinctRows {
public:
    /// Numbers data rows 1 .. rowCount() - 1 of the grid by their cells in `columns`.
    DistinctRows(const TableGrid& grid, std::span<const int> columns);

    /// The number of each data row (row r at r - 1): 0, 1, ... in order of first sight.
    [[nodiscard]] const std::vector<uint32_t>& ofRow() const { return ofRow_; }
    /// The first row of each number.
    [[nodiscard]] const std::vector<int>& firstRows() const { return firstRows_; }
    /// The most slots one row walked past before finding its number or a free slot.
    [[nodiscard]] size_t longestProbe() const { return longestProbe_; }

private:
    std::vector<uint32_t> ofRow_;
    std::vector<int> firstRows_;
    size_t longestProbe_ = 0;
};
