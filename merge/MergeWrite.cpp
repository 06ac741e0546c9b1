// SPDX-License-Identifier: GPL-3.0-or-later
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
        : table1_(in.table1, &orders.table1), table2_(in.table2, &orders.table2),
          source_(which, plan, table1_, table2_, in.items1, in.items2) {}

    [[nodiscard]] int columns() const { return source_.columns(); }
    /// The number of rows: stretches cover [0, rowCount()).
    [[nodiscard]] size_t rowCount() const { return source_.rowCount(); }
    void writeHeader(RowCellsOut& row, CsvRowWriter& out, const MergeInputs& in) const {
        row.clear();
        const auto add = [&](std::string_view name) { row.add(name); };
        if (source_.which() == MergeResult::Merged) {
            ForEachMergedHeaderCell(in.items1, in.items2, add);
        } else {
            const SortedRows& table = source_.table();
            for (int c = 1; c < table.colCount(); ++c) {
                add(table.cell(c, 0));
            }
        }
        out.write(row.cells());
    }
    /// Writes the result's rows [from, to), building each in `row`; the number column is not
    /// part of the file.
    void writeStretch(size_t from, size_t to, RowCellsOut& row, CsvRowWriter& out) const {
        source_.walk(from, to, [&](size_t i) {
            row.clear();
            source_.addCells(i, [&](std::string_view text) { row.add(text); });
            out.write(row.cells());
        });
    }

private:
    SortedRows table1_;
    SortedRows table2_;
    ResultRowSource source_;
};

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
        rows.writeHeader(row, out, in);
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
