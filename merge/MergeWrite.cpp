// A merge result written in the semicolon-separated form straight from the inputs, read through
// the sort orders: a table that is only saved is never laid out.
#include "merge/MergeRun.h"

#include "files/TableExport.h"
#include "merge/ResultRows.h"
#include "table/PartsOnThreads.h"
#include "table/SortGridByColumn.h"

#include <algorithm>
#include <span>
#include <string>
#include <vector>

namespace {

/// The cells of one output row, columns 1.., as views into the tables.
class RowCellsOut {
public:
    void clear() { cells_.clear(); }
    void add(std::string_view text) { cells_.push_back(text); }
    /// Columns from..to-1 of a row.
    void add(const SortedRows& rows, int r, int from, int to) {
        const RowCells& source = rows.source(r);
        for (int c = from; c < to; ++c) {
            cells_.push_back(rows.cell(source, c, r));
        }
    }
    [[nodiscard]] std::span<const std::string_view> cells() const { return cells_; }

private:
    std::vector<std::string_view> cells_;
};

/// One result's rows as the file shows them, a stretch at a time: the stretches are numbered
/// along the result's rows, so that they can be formatted apart and written in turn. Only read
/// once made, so the threads that format stretches share it.
class ResultRows {
public:
    ResultRows(MergeResult which, const MergePlan& plan, const MergeInputs& in,
               const SortOrders& orders)
        : which_(which), plan_(plan), in_(in), rows_(which, plan),
          table1_(in.table1, &orders.table1), table2_(in.table2, &orders.table2) {}

    [[nodiscard]] int columns() const {
        if (which_ == MergeResult::Merged) {
            return 1 + TickedCount(in_.items1) + TickedCount(in_.items2);
        }
        // A table without rows keeps its single column: nothing is written.
        return rows_.rows().empty() ? 1 : table().colCount();
    }
    /// The number of rows: stretches cover [0, rowCount()).
    [[nodiscard]] size_t rowCount() const { return rows_.rows().size(); }
    void writeHeader(RowCellsOut& row, CsvRowWriter& out) const {
        row.clear();
        if (which_ == MergeResult::Merged) {
            ForEachMergedHeaderCell(in_.items1, in_.items2,
                                    [&](std::string_view name) { row.add(name); });
        } else {
            row.add(table(), 0, 1, table().colCount());
        }
        out.write(row.cells());
    }
    /// Writes the result's rows [from, to), building each in `row`.
    void writeStretch(size_t from, size_t to, RowCellsOut& row, CsvRowWriter& out) const;

private:
    [[nodiscard]] const SortedRows& table() const {
        return which_ == MergeResult::Unmerged2 ? table2_ : table1_;
    }

    MergeResult which_;
    const MergePlan& plan_;
    const MergeInputs& in_;
    PlannedRows rows_;
    SortedRows table1_;
    SortedRows table2_;
};

void ResultRows::writeStretch(size_t from, size_t to, RowCellsOut& row, CsvRowWriter& out) const {
    const SortedRows& table1 = table1_;
    const SortedRows& table2 = table2_;
    const std::span<const int> rows = rows_.rows();
    const std::vector<int>& partnerOf = plan_.partnerOf;
    // Rows are read where they lie, out of memory order: the place of a row's cells is fetched
    // well ahead, the cells themselves once that place has arrived. (The fetches stay in the
    // loops' own bodies: moved into a helper, the compiler drops them.)
    constexpr size_t kPlaceAhead = 16;
    constexpr size_t kCellsAhead = 8;
    static const char kNothing[64] = {};
    auto placeOf = [](const SortedRows& table, int r) {
        return r > 0 ? table.sourceEntry(r) : static_cast<const void*>(kNothing);
    };
    auto cellsOf = [](const SortedRows& table, int r) {
        return r > 0 ? static_cast<const char*>(table.source(r).storage()) : kNothing;
    };
    auto rowAhead = [&](size_t i, size_t distance) {
        return i + distance < to ? rows[i + distance] : 0;
    };
    if (which_ == MergeResult::Merged) {
        auto partnerAhead = [&](size_t i, size_t distance) {
            const int ahead = rowAhead(i, distance);
            return ahead > 0 ? partnerOf[static_cast<size_t>(ahead)] : 0;
        };
        for (size_t i = from; i < to; ++i) {
            __builtin_prefetch(placeOf(table1, rowAhead(i, kPlaceAhead)));
            __builtin_prefetch(placeOf(table2, partnerAhead(i, kPlaceAhead)));
            const char* cells1 = cellsOf(table1, rowAhead(i, kCellsAhead));
            __builtin_prefetch(cells1);
            __builtin_prefetch(cells1 + 64);
            const char* cells2 = cellsOf(table2, partnerAhead(i, kCellsAhead));
            __builtin_prefetch(cells2);
            __builtin_prefetch(cells2 + 64);
            const int r1 = rows[i];
            const int r2 = partnerOf[static_cast<size_t>(r1)];
            const RowCells& source1 = table1.source(r1);
            const RowCells& source2 = table2.source(r2);
            row.clear();
            ForEachMergedCell(
                in_.items1, in_.items2,
                [&](int column) { return table1.cell(source1, column, r1); },
                [&](int column) { return table2.cell(source2, column, r2); },
                [&](std::string_view text) { row.add(text); });
            out.write(row.cells());
        }
        return;
    }
    const SortedRows& table = this->table();
    const int columns = table.colCount();
    for (size_t i = from; i < to; ++i) {
        __builtin_prefetch(placeOf(table, rowAhead(i, kPlaceAhead)));
        const char* cells = cellsOf(table, rowAhead(i, kCellsAhead));
        __builtin_prefetch(cells);
        __builtin_prefetch(cells + 64);
        row.clear();
        row.add(table, rows[i], 1, columns);
        out.write(row.cells());
    }
}

/// Rows of a result formatted in one stretch: about a megabyte of text, few enough stretches to
/// keep the threads' hand-overs rare.
constexpr size_t kStretchRows = 8192;

/// A stretch formatted by one thread, with the room it builds rows in.
struct Stretch {
    std::string text;
    RowCellsOut row;
};

} // namespace

void WriteMergeResultAsCsv(MergeResult which, const MergePlan& plan, const MergeInputs& in,
                           const SortOrders& orders, ByteSink& sink, int threads) {
    const ResultRows rows(which, plan, in, orders);
    const int columns = rows.columns();
    const size_t count = rows.rowCount();
    {
        RowCellsOut row;
        CsvRowWriter out(sink, columns);
        rows.writeHeader(row, out);
        if (threads <= 1) {
            rows.writeStretch(0, count, row, out);
        }
        out.finish();
    }
    if (threads <= 1) {
        return;
    }
    // Each thread formats stretches with rows of its own; the calling thread writes them in
    // turn, so the bytes are those of one walk down the result.
    const size_t stretches = (count + kStretchRows - 1) / kStretchRows;
    MakeInOrderOnThreads<Stretch>(
        stretches, static_cast<size_t>(threads), 4 * static_cast<size_t>(threads),
        [&](size_t k, Stretch& stretch) {
            stretch.text.clear();
            TextSink appending(stretch.text);
            CsvRowWriter out(appending, columns);
            rows.writeStretch(k * kStretchRows, std::min(count, (k + 1) * kStretchRows),
                              stretch.row, out);
            out.finish();
        },
        [&](const Stretch& stretch) {
            if (!stretch.text.empty()) {
                sink.write(stretch.text);
            }
        });
}
