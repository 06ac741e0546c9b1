// SPDX-License-Identifier: GPL-3.0-or-later
// The in-memory table shared by every part of Jumelix: cells of Windows-1252 text addressed
// (column, row) from 0, with the size, fixed-header, current-cell and width rules the window
// shows. Text written outside the extent stays stored until the extent grows over it.
#pragma once

#include "table/RowCells.h"

#include <cassert>
#include <functional>
#include <map>
#include <string_view>
#include <vector>

class TableGrid {
public:
    static constexpr int kDefaultColWidth = 64;
    static constexpr int kDefaultRowHeight = 24;

    TableGrid() = default;
    TableGrid(const TableGrid& other);
    TableGrid& operator=(const TableGrid& other);
    TableGrid(TableGrid&&) noexcept = default;
    TableGrid& operator=(TableGrid&&) noexcept = default;
    ~TableGrid() = default;

    [[nodiscard]] int colCount() const noexcept { return colCount_; }
    [[nodiscard]] int rowCount() const noexcept { return rowCount_; }
    [[nodiscard]] int fixedRows() const noexcept { return fixedRows_; }
    [[nodiscard]] int fixedCols() const noexcept { return fixedCols_; }
    [[nodiscard]] int currentCol() const noexcept { return currentCol_; }
    [[nodiscard]] int currentRow() const noexcept { return currentRow_; }

    /// Sets the extent's columns; below 1 means 1. Shrinking drops the text of the dropped
    /// columns in every row; growing shows text stored there earlier.
    void setColCount(int count);
    /// Sets the extent's rows; below 1 means 1. Shrinking drops the dropped rows' text.
    void setRowCount(int count);
    /// Refused when negative or not below RowCount; a new value moves the current cell to
    /// (FixedCols, FixedRows).
    void setFixedRows(int count);
    void setFixedCols(int count);
    /// Moves the current cell (a user's selection); ignored outside the extent.
    void setCurrentCell(int col, int row);

    /// Text of a cell, inside or outside the extent; refused for a negative index.
    [[nodiscard]] std::string_view cell(int col, int row) const {
        if (col >= 0 && row >= 0 && row < rowCount_) {
            return rows_[static_cast<size_t>(row)].cell(static_cast<size_t>(col));
        }
        return cellOutsideRows(col, row);
    }
    /// Stores text, also outside the extent; refused for a negative index.
    void setCell(int col, int row, std::string_view text);

    [[nodiscard]] int colWidth(int col) const;
    /// Refused for a column outside the extent.
    void setColWidth(int col, int width);

    /// Moves column `from` to position `to` in every row, its width with it (a user's drag).
    void moveColumn(int from, int to);

    // Row-level access for the bulk operations of the core. The rows live in the grid's own
    // blocks: a row read here stays valid until the grid next changes.
    /// Stored cells of a row inside the extent.
    [[nodiscard]] const RowCells& row(int r) const {
        assert(r >= 0 && r < rowCount_);
        return rows_[static_cast<size_t>(r)];
    }
    /// Replaces the stored cells of a row inside the extent (outside columns included) by a copy
    /// of cells.
    void setRow(int r, const RowCells& cells);
    /// Replaces the stored cells of a row inside the extent by the row built, without a block of
    /// its own in between.
    void setRow(int r, const RowBuilder& cells);
    /// Moves the stored cells of a row inside the extent out, leaving the row empty. The row
    /// returned reads the grid's blocks: it stays readable until the grid's next takeRow or
    /// the next call that drops rows, columns or text (copy it to keep it longer).
    [[nodiscard]] RowCells takeRow(int r) {
        assert(r >= 0 && r < rowCount_);
        return arena_.lend(rows_[static_cast<size_t>(r)]);
    }
    /// Adds a row at the bottom of the extent holding exactly these cells.
    void appendRow(const RowCells& cells);
    /// Replaces the stored cells of a row inside the extent by those of a file line, as
    /// RowCells::fromLine reads it, laid straight into the grid's blocks.
    void setLine(int r, std::string_view number, std::string_view line, char separator,
                 size_t& separators);
    /// Adds a row at the bottom of the extent read from a file line, as setLine does.
    void appendLine(std::string_view number, std::string_view line, char separator,
                    size_t& separators);
    /// Reserves room for rows about to be appended.
    void reserveRows(size_t rows);
    /// What becomes of the former rows while rows are laid out anew: kept until the new
    /// layout is complete (a failure midway leaves the grid as it was), or dropped as they are
    /// copied, so that the two layouts are never held whole at once (a failure midway leaves
    /// the rows not yet copied and empties the others).
    enum class FormerRows { Kept, Dropped };
    /// Lays rows 1..n out anew, in fresh blocks and in their new order: row i holds what
    /// rewrite(i, cells of the former row order[i - 1], builder) leaves in the builder, order
    /// being a permutation of 1..n (n = rowCount() - 1), called once for each row in no set
    /// order. Until the call returns, row() reads the former rows (with FormerRows::Dropped,
    /// those already rewritten read empty). A walk down the rows then reads the blocks in
    /// order, and the former blocks go back whole.
    void rewriteRowsInOrder(const std::vector<int>& order,
                            const std::function<void(int, const RowCells&, RowBuilder&)>& rewrite,
                            FormerRows formerRows = FormerRows::Kept);
    /// Keeps row 0 and the rows listed (each a row of the extent past row 0, at most once),
    /// dropping the others: row i becomes what rewrite(i, cells of row kept[i - 1], builder)
    /// leaves in the builder, called in order of i, and the rows kept are laid out in fresh
    /// blocks in one copy; until the call returns, row() reads the former rows. When rows go, the
    /// text stored below the extent goes with them, and the count, fixed rows and current cell
    /// follow setRowCount(kept.size() + 1). A failure midway leaves the grid as it was.
    void keepRows(const std::vector<int>& kept,
                  const std::function<void(int, const RowCells&, RowBuilder&)>& rewrite);
    /// Removes the rows marked true (row 0 never), with exactly the outcome of deleting them one
    /// at a time: the extent's part of every row below moves up, text stored outside the extent
    /// stays on its row index, and the count, fixed rows and current cell follow the size rules.
    void deleteRows(const std::vector<bool>& remove);
    /// Adds a row and moves every row's extent part down by one; row 0 keeps its text.
    void insertRowAtTop();
    /// Removes every text of the grid, stored outside the extent included.
    void clearAllText();

private:
    [[nodiscard]] std::string_view cellOutsideRows(int col, int row) const;
    void clampCurrentCell();
    [[nodiscard]] bool anyTextOutsideColumns(size_t fromRow) const;

    int colCount_ = 1;
    int rowCount_ = 1;
    int fixedRows_ = 0;
    int fixedCols_ = 0;
    int currentCol_ = 0;
    int currentRow_ = 0;
    RowArena arena_;
    // Each row empty, a view of a block of arena_, or (a very long row) its own block.
    std::vector<RowCells> rows_ = std::vector<RowCells>(1);
    std::vector<int> colWidths_ = std::vector<int>(1, kDefaultColWidth);
    // Rows below the extent that hold text written there, each its own block; rare, so a map
    // serves.
    std::map<int, RowCells> rowsBelow_;
};
