// SPDX-License-Identifier: GPL-3.0-or-later
#include "table/GridOperations.h"

#include "table/DeletionMask.h"

#include <algorithm>
#include <charconv>

// Takes one of three paths. An empty target row takes the source row's block whole. Two rows
// inside their grids are spliced. Otherwise the copy goes cell by cell, for a row outside an
// extent.
void CopyGridRow(TableGrid& target, int targetRow, const TableGrid& source, int sourceRow) {
    const int n = std::min(source.colCount(), target.colCount());
    const bool bothInside = targetRow < target.rowCount() && sourceRow < source.rowCount() &&
                            targetRow >= 0 && sourceRow >= 0;
    if (bothInside && target.row(targetRow).empty() &&
        source.row(sourceRow).size() <= static_cast<size_t>(n)) {
        // The common case of a row copied into a fresh row: one block copied whole.
        target.setRow(targetRow, source.row(sourceRow));
        return;
    }
    if (bothInside) {
        // Columns from n on stay the target's own.
        static thread_local RowBuilder builder;
        builder.clear();
        const RowCells& head = source.row(sourceRow);
        const RowCells& tail = target.row(targetRow);
        const auto columns = static_cast<size_t>(n);
        // With n = 3, a source storing 5 cells and a target storing 4, count is 4: cells 0-2 come
        // from the source and cell 3 stays the target's.
        const size_t count = std::max(std::min(head.size(), columns), tail.size());
        for (size_t c = 0; c < count; ++c) {
            builder.add(c < columns ? head.cell(c) : tail.cell(c));
        }
        target.setRow(targetRow, builder);
        return;
    }
    for (int c = 0; c < n; ++c) {
        // The text is owned before setCell changes the target, which may be the source grid
        // itself.
        const std::string text(source.cell(c, sourceRow));
        target.setCell(c, targetRow, text);
    }
}

void DeleteGridRow(TableGrid& grid, int row) {
    if (row < 1 || row >= grid.rowCount()) {
        // Row 0 of a one-row grid stays; row 0 of a taller grid takes the row below it.
        if (row == 0 && grid.rowCount() > 1) {
            // Each row is copied over the one above it, top to bottom, so row r + 1 is read before
            // it is overwritten; the last row then goes.
            for (int r = 0; r + 1 < grid.rowCount(); ++r) {
                CopyGridRow(grid, r, grid, r + 1);
            }
            grid.setRowCount(grid.rowCount() - 1);
        }
        return;
    }
    DeletionMask remove(grid);
    remove.mark(row);
    grid.deleteRows(remove.rows());
}

void InsertGridRowAtTop(TableGrid& grid) {
    grid.insertRowAtTop();
}

void AppendGridRow(TableGrid& target, const TableGrid& source, int sourceRow) {
    target.setColCount(source.colCount());
    // The columns are set first so that CopyGridRow's n is the source's count, and the row is
    // added first so that the target row lies inside the extent.
    target.setRowCount(target.rowCount() + 1);
    CopyGridRow(target, target.rowCount() - 1, source, sourceRow);
}

void FitColumnWidths(TableGrid& grid, const TextMeasure& measure) {
    if (!measure) {
        return;
    }
    std::vector<int> widest(static_cast<size_t>(grid.colCount()), 0);
    for (int r = 0; r < grid.rowCount(); ++r) {
        const RowCells& cells = grid.row(r);
        // Cells past a row's stored ones are empty, and the smaller count keeps a stored row
        // longer than colCount from going past widest.
        const size_t stored = std::min(cells.size(), widest.size());
        for (size_t c = 0; c < stored; ++c) {
            const auto text = cells.cell(c);
            if (!text.empty()) {
                widest[c] = std::max(widest[c], measure(text));
            }
        }
    }
    for (int c = 0; c < grid.colCount(); ++c) {
        grid.setColWidth(c, 7 + widest[static_cast<size_t>(c)]);
    }
}

void EmptyGrid(TableGrid& grid) {
    grid.clearAllText();
    grid.setColCount(1);
    grid.setRowCount(1);
    grid.setCurrentCell(0, 0);
}

void RenumberRows(TableGrid& grid) {
    char digits[16];
    for (int r = 1; r < grid.rowCount(); ++r) {
        const auto end = std::to_chars(digits, digits + sizeof digits, r).ptr;
        const std::string_view number(digits, static_cast<size_t>(end - digits));
        // A row whose number is already right is not rewritten. A number of the same length is
        // overwritten in place.
        if (grid.row(r).cell(0) != number) {
            grid.setCell(0, r, number);
        }
    }
}
