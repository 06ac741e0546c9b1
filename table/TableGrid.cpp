#include "table/TableGrid.h"

#include "table/JumelixError.h"

#include <algorithm>

void TableGrid::setColCount(int count) {
    count = std::max(count, 1);
    if (count == colCount_) {
        return;
    }
    if (count <= fixedCols_) {
        setFixedCols(count - 1);
    }
    if (count < colCount_) {
        for (auto& r : rows_) {
            r.truncate(static_cast<size_t>(count));
        }
        for (auto& [index, r] : rowsBelow_) {
            r.truncate(static_cast<size_t>(count));
        }
        std::erase_if(rowsBelow_, [](const auto& entry) { return entry.second.empty(); });
    }
    colWidths_.resize(static_cast<size_t>(count), kDefaultColWidth);
    colCount_ = count;
    clampCurrentCell();
}

void TableGrid::setRowCount(int count) {
    count = std::max(count, 1);
    if (count == rowCount_) {
        return;
    }
    if (count <= fixedRows_) {
        setFixedRows(count - 1);
    }
    if (count < rowCount_) {
        rows_.resize(static_cast<size_t>(count));
        rowsBelow_.erase(rowsBelow_.lower_bound(count), rowsBelow_.end());
    } else {
        rows_.resize(static_cast<size_t>(count));
        // Text written below the old extent becomes part of the table.
        auto it = rowsBelow_.begin();
        while (it != rowsBelow_.end() && it->first < count) {
            rows_[static_cast<size_t>(it->first)] = std::move(it->second);
            it = rowsBelow_.erase(it);
        }
    }
    rowCount_ = count;
    clampCurrentCell();
}

void TableGrid::setFixedRows(int count) {
    if (count < 0) {
        throw JumelixError::gridIndexOutOfBounds();
    }
    if (count >= rowCount_) {
        throw JumelixError::tooManyFixedRows();
    }
    if (count == fixedRows_) {
        return;
    }
    fixedRows_ = count;
    currentCol_ = fixedCols_;
    currentRow_ = fixedRows_;
}

void TableGrid::setFixedCols(int count) {
    if (count < 0) {
        throw JumelixError::gridIndexOutOfBounds();
    }
    if (count >= colCount_) {
        throw JumelixError::tooManyFixedCols();
    }
    if (count == fixedCols_) {
        return;
    }
    fixedCols_ = count;
    currentCol_ = fixedCols_;
    currentRow_ = fixedRows_;
}

void TableGrid::setCurrentCell(int col, int row) {
    if (col < 0 || row < 0 || col >= colCount_ || row >= rowCount_) {
        return;
    }
    currentCol_ = col;
    currentRow_ = row;
}

void TableGrid::clampCurrentCell() {
    currentCol_ = std::min(currentCol_, colCount_ - 1);
    currentRow_ = std::min(currentRow_, rowCount_ - 1);
}

std::string_view TableGrid::cellOutsideRows(int col, int row) const {
    if (col < 0) {
        throw JumelixError::listIndexOutOfBounds(col);
    }
    if (row < 0) {
        throw JumelixError::listIndexOutOfBounds(row);
    }
    if (row < rowCount_) {
        return rows_[static_cast<size_t>(row)].cell(static_cast<size_t>(col));
    }
    const auto it = rowsBelow_.find(row);
    return it == rowsBelow_.end() ? std::string_view{} : it->second.cell(static_cast<size_t>(col));
}

void TableGrid::setCell(int col, int row, std::string_view text) {
    if (col < 0) {
        throw JumelixError::listIndexOutOfBounds(col);
    }
    if (row < 0) {
        throw JumelixError::listIndexOutOfBounds(row);
    }
    if (row < rowCount_) {
        rows_[static_cast<size_t>(row)].setCell(static_cast<size_t>(col), text);
        return;
    }
    auto it = rowsBelow_.find(row);
    if (it == rowsBelow_.end()) {
        if (text.empty()) {
            return;
        }
        it = rowsBelow_.emplace(row, RowCells{}).first;
    }
    it->second.setCell(static_cast<size_t>(col), text);
    if (it->second.empty()) {
        rowsBelow_.erase(it);
    }
}

int TableGrid::colWidth(int col) const {
    if (col < 0 || col >= colCount_) {
        throw JumelixError::gridIndexOutOfBounds();
    }
    return colWidths_[static_cast<size_t>(col)];
}

void TableGrid::setColWidth(int col, int width) {
    if (col < 0 || col >= colCount_) {
        throw JumelixError::gridIndexOutOfBounds();
    }
    colWidths_[static_cast<size_t>(col)] = width;
}

void TableGrid::moveColumn(int from, int to) {
    if (from < 0 || to < 0 || from >= colCount_ || to >= colCount_ || from == to) {
        return;
    }
    for (auto& r : rows_) {
        auto cells = r.cells();
        cells.resize(std::max(cells.size(), static_cast<size_t>(colCount_)));
        const auto moved = cells.begin() + from;
        if (from < to) {
            std::rotate(moved, moved + 1, cells.begin() + to + 1);
        } else {
            std::rotate(cells.begin() + to, moved, moved + 1);
        }
        r = RowCells::fromCells(cells);
    }
    const auto moved = colWidths_.begin() + from;
    if (from < to) {
        std::rotate(moved, moved + 1, colWidths_.begin() + to + 1);
    } else {
        std::rotate(colWidths_.begin() + to, moved, moved + 1);
    }
    // The current cell follows its column wherever it goes.
    if (currentCol_ == from) {
        currentCol_ = to;
    } else if (from < to && currentCol_ > from && currentCol_ <= to) {
        --currentCol_;
    } else if (to < from && currentCol_ >= to && currentCol_ < from) {
        ++currentCol_;
    }
}

void TableGrid::appendRow(RowCells cells) {
    setRowCount(rowCount_ + 1);
    rows_.back() = std::move(cells);
}

bool TableGrid::anyTextOutsideColumns(size_t fromRow) const {
    for (size_t r = fromRow; r < rows_.size(); ++r) {
        if (rows_[r].size() > static_cast<size_t>(colCount_)) {
            return true;
        }
    }
    return false;
}

void TableGrid::deleteRows(const std::vector<bool>& remove) {
    const size_t count = std::min(remove.size(), rows_.size());
    size_t first = 1;
    while (first < count && !remove[first]) {
        ++first;
    }
    if (first >= count) {
        return;
    }
    const size_t columns = static_cast<size_t>(colCount_);
    size_t kept = first;
    if (!anyTextOutsideColumns(first)) {
        for (size_t r = first; r < rows_.size(); ++r) {
            if (r >= count || !remove[r]) {
                rows_[kept++] = std::move(rows_[r]);
            }
        }
    } else {
        // Only the extent's part moves; what lies beyond the last column stays on its row.
        std::vector<RowCells> moving;
        for (size_t r = first; r < rows_.size(); ++r) {
            if (r >= count || !remove[r]) {
                moving.push_back(rows_[r]);
            }
        }
        for (auto& source : moving) {
            rows_[kept] = RowCells::splice(source, columns, rows_[kept]);
            ++kept;
        }
    }
    const size_t deletions = rows_.size() - kept;
    rows_.resize(kept);
    rowsBelow_.erase(rowsBelow_.lower_bound(static_cast<int>(kept)), rowsBelow_.end());
    // The counts follow each single deletion's size rules.
    for (size_t i = 0; i < deletions; ++i) {
        const int newCount = rowCount_ - 1;
        if (newCount <= fixedRows_) {
            setFixedRows(newCount - 1);
        }
        rowCount_ = newCount;
        clampCurrentCell();
    }
}

void TableGrid::insertRowAtTop() {
    setRowCount(rowCount_ + 1);
    const size_t columns = static_cast<size_t>(colCount_);
    if (!anyTextOutsideColumns(1)) {
        // The new last row can hold text written below the old extent: keep it under the
        // moving rows' cells.
        RowCells last = std::move(rows_.back());
        for (size_t r = rows_.size() - 1; r >= 1; --r) {
            rows_[r] = std::move(rows_[r - 1]);
        }
        rows_[0] = rows_[1];
        rows_[1].truncate(columns);
        if (!last.empty()) {
            rows_.back() = RowCells::splice(rows_.back(), columns, last);
        }
        return;
    }
    for (size_t r = rows_.size() - 1; r >= 1; --r) {
        rows_[r] = RowCells::splice(rows_[r - 1], columns, rows_[r]);
    }
}

void TableGrid::clearAllText() {
    for (auto& r : rows_) {
        r = RowCells{};
    }
    rowsBelow_.clear();
}
