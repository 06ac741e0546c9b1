// SPDX-License-Identifier: GPL-3.0-or-later
// Orders the data rows of a table by one column, as the user's locale compares texts with case
// ignored and accents weighing only last, then numbers them again from 1.
#pragma once

#include "table/TableGrid.h"

#include <string_view>
#include <vector>

/// Sorts rows 1.. by the composite text key + "@" + the row's cells each followed by CR LF,
/// writes every empty cell of a data row back as a single space, and renumbers the rows. With
/// FormerRows::Dropped the sort holds little more than one copy of the rows, but a failure
/// midway (no memory left) loses rows: for a caller that gives up the table then.
void SortGridByColumn(TableGrid& grid, int column,
                      TableGrid::FormerRows formerRows = TableGrid::FormerRows::Kept);

/// The order of rows 1.. the sort gives (original row indices), each distinct key collated once
/// when the row numbers allow it.
[[nodiscard]] std::vector<int> SortOrderOfRows(const TableGrid& grid, int column);

/// A data row's cell of the extent as the sort lays it out: the rows go back through their
/// text form, where an empty cell is written as a single space.
[[nodiscard]] inline std::string_view SortedCellText(std::string_view text) {
    return text.empty() ? std::string_view(" ") : text;
}

/// The rows of a table as SortGridByColumn would lay them out, read where they lie through the
/// sort's order instead of being rewritten: data row i (from 1) is the stored row order[i - 1],
/// every empty cell of its extent reads as " " and nothing lies past its last column. Without an
/// order, the table's rows as they stand. The header row is the table's own. The table and the
/// order must outlive the view and stay unchanged.
class SortedRows {
public:
    explicit SortedRows(const TableGrid& grid, const std::vector<int>* order = nullptr)
        : grid_(grid), order_(order), sorted_(order != nullptr) {}

    [[nodiscard]] const TableGrid& grid() const { return grid_; }
    [[nodiscard]] int rowCount() const { return grid_.rowCount(); }
    [[nodiscard]] int colCount() const { return grid_.colCount(); }
    /// The order read through; none when the rows are read as they are stored.
    [[nodiscard]] const std::vector<int>* order() const { return order_; }
    /// The same rows, cells read as sorted, but row r being the stored row r: a walk down them
    /// reads memory in order.
    [[nodiscard]] SortedRows inStoredOrder() const {
        SortedRows rows(*this);
        rows.order_ = nullptr;
        return rows;
    }
    /// The rows of a table that will be read through an order, taken where they are stored: the
    /// cells read as through the order, for work that needs no order (the same as inStoredOrder()
    /// of the sorted rows).
    [[nodiscard]] static SortedRows storedAsIfSorted(const TableGrid& grid) {
        SortedRows rows(grid);
        rows.sorted_ = true;
        return rows;
    }
    /// The stored row behind row r, to be read with cell().
    [[nodiscard]] const RowCells& source(int r) const { return grid_.row(storedRow(r)); }
    /// Where the stored row behind row r is held, to be fetched ahead of a source(r).
    [[nodiscard]] const void* sourceEntry(int r) const { return &grid_.row(storedRow(r)); }
    /// Cell `column` (from 1) of row r, whose stored row is `source`.
    [[nodiscard]] std::string_view cell(const RowCells& source, int column, int r) const {
        if (!sorted_ || r == 0) {
            return source.cell(static_cast<size_t>(column));
        }
        if (column >= grid_.colCount()) {
            return {};
        }
        return SortedCellText(source.cell(static_cast<size_t>(column)));
    }
    [[nodiscard]] std::string_view cell(int column, int r) const {
        return cell(source(r), column, r);
    }

private:
    [[nodiscard]] int storedRow(int r) const {
        return order_ != nullptr && r > 0 ? (*order_)[static_cast<size_t>(r - 1)] : r;
    }

    const TableGrid& grid_;
    const std::vector<int>* order_;
    bool sorted_;
};
