// SPDX-License-Identifier: GPL-3.0-or-later
#include "table/TableGrid.h"

#include "platform/JumelixError.h"
#include "table/LargePages.h"

#include <algorithm>
#include <cstdint>

namespace {

/// The builder every row rewrite goes through, so that rewriting costs no allocation.
RowBuilder& scratchBuilder() {
    static thread_local RowBuilder builder;
    builder.clear();
    return builder;
}

} // namespace

TableGrid::TableGrid(const TableGrid& other)
    : colCount_(other.colCount_), rowCount_(other.rowCount_), fixedRows_(other.fixedRows_),
      fixedCols_(other.fixedCols_), currentCol_(other.currentCol_), currentRow_(other.currentRow_),
      rows_(other.rows_.size()), colWidths_(other.colWidths_), rowsBelow_(other.rowsBelow_) {
    for (size_t r = 0; r < rows_.size(); ++r) {
        rows_[r] = arena_.store(other.rows_[r]);
    }
}

TableGrid& TableGrid::operator=(const TableGrid& other) {
    if (this != &other) {
        TableGrid copy(other);
        *this = std::move(copy);
    }
    return *this;
}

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
            if (r.size() > static_cast<size_t>(count)) {
                RowBuilder& builder = scratchBuilder();
                for (size_t c = 0; c < static_cast<size_t>(count); ++c) {
                    builder.add(r.cell(c));
                }
                arena_.replace(r, builder);
            }
        }
        for (auto& [index, r] : rowsBelow_) {
            r.truncate(static_cast<size_t>(count));
        }
        std::erase_if(rowsBelow_, [](const auto& entry) { return entry.second.empty(); });
        arena_.compactIfWasteful(rows_);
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
        for (size_t r = static_cast<size_t>(count); r < rows_.size(); ++r) {
            arena_.release(rows_[r]);
        }
        rows_.resize(static_cast<size_t>(count));
        rowsBelow_.erase(rowsBelow_.lower_bound(count), rowsBelow_.end());
        arena_.compactIfWasteful(rows_);
    } else {
        rows_.resize(static_cast<size_t>(count));
        // Text written below the old extent becomes part of the table.
        auto it = rowsBelow_.begin();
        while (it != rowsBelow_.end() && it->first < count) {
            rows_[static_cast<size_t>(it->first)] = arena_.store(it->second);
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
        RowCells& stored = rows_[static_cast<size_t>(row)];
        const auto c = static_cast<size_t>(col);
        const size_t count = stored.size();
        if (c >= count && text.empty()) {
            return;
        }
        if (c < count && stored.cell(c).size() == text.size()) {
            // Same length (a row number rewritten, most often): overwrite in place.
            stored.overwriteSameLength(c, text);
            return;
        }
        RowBuilder& builder = scratchBuilder();
        for (size_t i = 0; i < std::max(count, c + 1); ++i) {
            builder.add(i == c ? text : stored.cell(i));
        }
        arena_.replace(stored, builder);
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
    std::vector<std::string_view> cells;
    for (auto& r : rows_) {
        cells = r.cells();
        cells.resize(std::max(cells.size(), static_cast<size_t>(colCount_)));
        const auto moved = cells.begin() + from;
        if (from < to) {
            std::rotate(moved, moved + 1, cells.begin() + to + 1);
        } else {
            std::rotate(cells.begin() + to, moved, moved + 1);
        }
        RowBuilder& builder = scratchBuilder();
        for (const auto text : cells) {
            builder.add(text);
        }
        arena_.replace(r, builder);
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

void TableGrid::setRow(int r, const RowCells& cells) {
    assert(r >= 0 && r < rowCount_);
    RowCells& slot = rows_[static_cast<size_t>(r)];
    if (cells.storage() == slot.storage()) {
        return;
    }
    RowCells stored = arena_.store(cells);
    arena_.release(slot);
    slot = std::move(stored);
}

void TableGrid::setRow(int r, const RowBuilder& cells) {
    assert(r >= 0 && r < rowCount_);
    arena_.replace(rows_[static_cast<size_t>(r)], cells);
}

void TableGrid::appendRow(const RowCells& cells) {
    setRowCount(rowCount_ + 1);
    setRow(rowCount_ - 1, cells);
}

void TableGrid::setLine(int r, std::string_view number, std::string_view line, char separator,
                        size_t& separators) {
    assert(r >= 0 && r < rowCount_);
    RowCells stored = arena_.storeLine(number, line, separator, separators);
    RowCells& slot = rows_[static_cast<size_t>(r)];
    arena_.release(slot);
    slot = std::move(stored);
}

void TableGrid::reserveRows(size_t rows) {
    rows_.reserve(rows);
    // A list of a million rows is megabytes long: mapped in large pages, it is first written
    // without a fault every few rows.
    AdviseLargePages(rows_.data(), rows_.capacity() * sizeof(RowCells));
}

void TableGrid::appendLine(std::string_view number, std::string_view line, char separator,
                           size_t& separators) {
    setRowCount(rowCount_ + 1);
    setLine(rowCount_ - 1, number, line, separator, separators);
}

void TableGrid::rewriteRowsInOrder(
    const std::vector<int>& order,
    const std::function<void(int, const RowCells&, RowBuilder&)>& rewrite, FormerRows formerRows) {
    assert(order.size() + 1 == rows_.size());
    const size_t n = order.size();
    // Read in the new order, the former rows would be visited all over memory. Instead they are
    // read down their blocks once, each rewritten into the bucket of its new place (a bucket
    // holds a run of consecutive new places, a few megabytes), and the buckets are then laid
    // out one after the other: both passes stream, and only one bucket at a time is visited in
    // scattered order, from the cache.
    size_t descents = 0;
    for (size_t i = 1; i < n; ++i) {
        descents += order[i] < order[i - 1] ? 1 : 0;
    }
    if (descents * 64 <= n) {
        // The new order mostly follows the former one (a table sorted again, rows kept in
        // place): reading the former rows in the new order streams already.
        RowArena arena;
        std::vector<RowCells> rows(rows_.size());
        rows[0] = arena.store(rows_[0]);
        RowBuilder builder;
        for (size_t i = 0; i < n; ++i) {
            auto& former = rows_[static_cast<size_t>(order[i])];
            builder.clear();
            rewrite(static_cast<int>(i + 1), former, builder);
            arena.replace(rows[i + 1], builder);
            if (formerRows == FormerRows::Dropped) {
                arena_.release(former);
            }
        }
        arena_ = std::move(arena);
        rows_ = std::move(rows);
        return;
    }
    // A few dozen buckets at most: the first pass writes to all of them at once, and more
    // streams than that outrun the processor's write buffers and address cache (a 5M-row table
    // sorts almost twice as fast with 64 buckets of 10 MB as with 160 of 4 MB).
    constexpr size_t kBucketBytes = size_t{4} << 20;
    constexpr size_t kMostBuckets = 64;
    const size_t buckets = std::clamp<size_t>(arena_.heldBytes() / kBucketBytes, 1,
                                              std::min(kMostBuckets, std::max<size_t>(n, 1)));
    std::vector<uint32_t> placeOf(rows_.size(), 0); // former row -> new place
    for (size_t i = 0; i < n; ++i) {
        placeOf[static_cast<size_t>(order[i])] = static_cast<uint32_t>(i + 1);
    }
    const auto bucketOf = [&](size_t place) { return (place - 1) * buckets / n; };
    std::vector<RowArena> bucketArenas(buckets);
    std::vector<RowCells> rows(rows_.size());
    RowBuilder builder;
    for (size_t r = 1; r <= n; ++r) {
        const size_t place = placeOf[r];
        builder.clear();
        rewrite(static_cast<int>(place), rows_[r], builder);
        bucketArenas[bucketOf(place)].replace(rows[place], builder);
        if (formerRows == FormerRows::Dropped) {
            // Read down their blocks, the former rows give each block back as it is passed.
            arena_.release(rows_[r]);
        }
    }
    RowArena arena;
    rows[0] = arena.store(rows_[0]);
    constexpr size_t kAhead = 16;
    for (size_t place = 1; place <= n; ++place) {
        if (place + kAhead <= n) {
            __builtin_prefetch(rows[place + kAhead].storage());
        }
        RowCells& held = rows[place];
        RowCells placed = arena.store(held);
        bucketArenas[bucketOf(place)].release(held);
        held = std::move(placed);
    }
    arena_ = std::move(arena);
    rows_ = std::move(rows);
}

void TableGrid::keepRows(const std::vector<int>& kept,
                         const std::function<void(int, const RowCells&, RowBuilder&)>& rewrite) {
    RowArena arena;
    std::vector<RowCells> rows;
    ReserveOnLargePages(rows, kept.size() + 1);
    rows.resize(kept.size() + 1);
    rows[0] = arena.store(rows_[0]);
    RowBuilder builder;
    // The rows kept mostly lie in the order they are listed: reading a few rows ahead hides the
    // gaps the dropped rows leave.
    constexpr size_t kAhead = 16;
    for (size_t i = 0; i < kept.size(); ++i) {
        if (i + kAhead < kept.size()) {
            __builtin_prefetch(rows_[static_cast<size_t>(kept[i + kAhead])].storage());
        }
        const auto r = static_cast<size_t>(kept[i]);
        assert(r >= 1 && r < rows_.size());
        builder.clear();
        rewrite(static_cast<int>(i + 1), rows_[r], builder);
        arena.replace(rows[i + 1], builder);
    }
    const auto count = static_cast<int>(rows.size());
    assert(count <= rowCount_);
    if (count <= fixedRows_) {
        setFixedRows(count - 1);
    }
    arena_ = std::move(arena);
    rows_ = std::move(rows);
    if (count < rowCount_) {
        rowsBelow_.clear(); // every one lies at or past the former count
    }
    rowCount_ = count;
    clampCurrentCell();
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
    // When most rows go, the rows kept are laid out again from scratch, which costs less than
    // giving back the room of each row that goes.
    const auto removals =
        static_cast<size_t>(std::count(remove.begin() + static_cast<std::ptrdiff_t>(first),
                                       remove.begin() + static_cast<std::ptrdiff_t>(count), true));
    const bool layOutAgain = removals * 2 > rows_.size();
    if (!anyTextOutsideColumns(first)) {
        for (size_t r = first; r < rows_.size(); ++r) {
            if (r >= count || !remove[r]) {
                rows_[kept++] = std::move(rows_[r]);
            } else if (layOutAgain) {
                rows_[r] = RowCells{}; // a view needs nothing more; a row of its own is freed
            } else {
                arena_.release(rows_[r]);
            }
        }
    } else {
        // Only the extent's part moves; what lies beyond the last column stays on its row. Rows
        // move up, so a row is read before anything is written over it.
        for (size_t r = first; r < rows_.size(); ++r) {
            if (r >= count || !remove[r]) {
                RowBuilder& builder = scratchBuilder();
                const RowCells& head = rows_[r];
                const RowCells& tail = rows_[kept];
                const size_t cells = std::max(std::min(head.size(), columns), tail.size());
                for (size_t c = 0; c < cells; ++c) {
                    builder.add(c < columns ? head.cell(c) : tail.cell(c));
                }
                arena_.replace(rows_[kept], builder);
                ++kept;
            }
        }
        for (size_t r = kept; r < rows_.size(); ++r) {
            arena_.release(rows_[r]);
        }
    }
    const size_t deletions = rows_.size() - kept;
    rows_.resize(kept);
    rowsBelow_.erase(rowsBelow_.lower_bound(static_cast<int>(kept)), rowsBelow_.end());
    if (layOutAgain) {
        arena_.compact(rows_);
    } else {
        arena_.compactIfWasteful(rows_);
    }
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
    // Row r takes the extent's part of row r - 1 and keeps what it held beyond the last column;
    // going up from the bottom, each row is read before it is written over.
    auto spliceDown = [&](size_t r) {
        RowBuilder& builder = scratchBuilder();
        const RowCells& head = rows_[r - 1];
        const RowCells& tail = rows_[r];
        const size_t cells = std::max(std::min(head.size(), columns), tail.size());
        for (size_t c = 0; c < cells; ++c) {
            builder.add(c < columns ? head.cell(c) : tail.cell(c));
        }
        arena_.replace(rows_[r], builder);
    };
    if (!anyTextOutsideColumns(1)) {
        // Only the last row can hold text (written below the old extent): it takes the row above
        // through the splice; every other row just moves down.
        const size_t last = rows_.size() - 1;
        if (last >= 2) {
            if (!rows_[last].empty()) {
                spliceDown(last);
            } else {
                rows_[last] = std::move(rows_[last - 1]);
            }
            for (size_t r = last - 1; r >= 2; --r) {
                arena_.release(rows_[r]);
                rows_[r] = std::move(rows_[r - 1]);
            }
        }
        // Row 0 stays whole; row 1 takes its cells of the extent.
        RowBuilder& builder = scratchBuilder();
        for (size_t c = 0; c < std::min(columns, rows_[0].size()); ++c) {
            builder.add(rows_[0].cell(c));
        }
        arena_.replace(rows_[1], builder);
        return;
    }
    for (size_t r = rows_.size() - 1; r >= 1; --r) {
        spliceDown(r);
    }
}

void TableGrid::clearAllText() {
    for (auto& r : rows_) {
        r = RowCells{};
    }
    arena_.clear();
    rowsBelow_.clear();
}
