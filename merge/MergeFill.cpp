// SPDX-License-Identifier: GPL-3.0-or-later
// The merge's results laid out as tables: the window's fill from the planned tables (copying or
// moving rows), the unmerged tables read through sort orders, and the merged row a merge by
// hand appends. Which rows each result holds, in which order, under which number and with which
// cells is ResultRowSource's alone, as for the file writer, and every result row is laid out by
// the one routine below: the fills differ only in how the tables are read (as stored when
// already sorted, through the sort orders otherwise) and in whether a row's sources are dropped
// once it is laid out.
#include "merge/MergeRun.h"

#include "merge/ResultRows.h"
#include "table/PartsOnThreads.h"
#include "table/SortGridByColumn.h"

#include <algorithm>
#include <cassert>
#include <span>
#include <type_traits>

namespace {

void resetResultGrid(TableGrid& grid) {
    for (int r = 0; r < grid.rowCount(); ++r) {
        grid.setRow(r, RowCells{});
    }
    grid.setColCount(1);
    grid.setRowCount(1);
}

} // namespace

void AppendMergedRow(TableGrid& merged, const TableGrid& table1, int table1Row,
                     const std::vector<FieldItem>& items1, const TableGrid& table2, int table2Row,
                     const std::vector<FieldItem>& items2) {
    merged.setRowCount(merged.rowCount() + 1);
    const int m = merged.rowCount() - 1;
    DecimalText number;
    static thread_local RowBuilder builder;
    builder.clear();
    builder.add(number(m));
    // Rows are read through the grids: a row past a grid's last one reads as empty.
    ForEachMergedCell(
        items1, items2, [&](int column) { return table1.cell(column, table1Row); },
        [&](int column) { return table2.cell(column, table2Row); },
        [&](std::string_view text) { builder.add(text); });
    if (merged.row(m).empty()) {
        merged.setRow(m, builder);
        return;
    }
    const auto written = static_cast<size_t>(1 + TickedCount(items1) + TickedCount(items2));
    merged.setRow(m, RowCells::splice(builder.build(), written, merged.row(m)));
}

namespace {

/// Lays out the rows of a result as row i + 1 of `out`: its number, then its cells as the source
/// gives them (only the columns kept, when given); done(i) is called once row i is laid out. The
/// extent is the source's.
template <typename Done>
void layOutBuiltRows(TableGrid& out, const ResultRowSource& rows, const std::vector<bool>* kept,
                     const Done& done) {
    const size_t count = rows.rowCount();
    if (count != 0) {
        out.setColCount(rows.columns());
        out.reserveRows(count + 1);
        out.setRowCount(static_cast<int>(count) + 1);
    }
    static thread_local RowBuilder builder;
    DecimalText number;
    const auto add = [&](std::string_view text) { builder.add(text); };
    rows.walk(0, count, [&](size_t i) {
        builder.clear();
        builder.add(rows.number(i, number));
        rows.addCells(i, add, kept);
        out.setRow(static_cast<int>(i) + 1, builder);
        done(i);
    });
}

/// Sets the fixed header row of a table with data rows, and fits its widths.
void finishResultGrid(TableGrid& grid, const TextMeasure& measure) {
    if (grid.rowCount() >= 2) {
        grid.setFixedRows(1);
    }
    FitColumnWidths(grid, measure);
}

/// The one fill behind both public forms; Table is `const TableGrid` to leave the tables as
/// they are and `TableGrid` to use them up.
template <typename Table>
void fillResults(const MergePlan& plan, Table& table1, Table& table2,
                 const std::vector<FieldItem>& items1, const std::vector<FieldItem>& items2,
                 const MergeResults& out, const TextMeasure& measure) {
    assert(plan.partnerOf.size() == static_cast<size_t>(std::max(table1.rowCount(), 1)));
    for (const TableGrid* result : {&out.merged, &out.unmerged1, &out.unmerged2}) {
        assert(result != &table1 && result != &table2);
        (void)result;
    }
    assert(&out.merged != &out.unmerged1 && &out.merged != &out.unmerged2 &&
           &out.unmerged1 != &out.unmerged2);
    resetResultGrid(out.merged);
    resetResultGrid(out.unmerged1);
    resetResultGrid(out.unmerged2);

    // The tables are read as they are stored: sorted already, or merged in the order they stand.
    const SortedRows stored1(table1);
    const SortedRows stored2(table2);
    const auto source = [&](MergeResult which) {
        return ResultRowSource(which, plan, stored1, stored2, items1, items2);
    };

    ForEachMergedHeaderCell(items1, items2, [&](std::string_view name) {
        out.merged.setColCount(out.merged.colCount() + 1);
        out.merged.setCell(out.merged.colCount() - 1, 0, name);
    });
    // A table being used up drops a row's sources as soon as the row is laid out, so that the
    // results take the place of the tables instead of adding to them.
    const auto dropRow = []([[maybe_unused]] Table& table, [[maybe_unused]] int row) {
        if constexpr (!std::is_const_v<Table>) {
            (void)table.takeRow(row);
        }
    };
    const ResultRowSource merged = source(MergeResult::Merged);
    layOutBuiltRows(out.merged, merged, nullptr, [&](size_t i) {
        dropRow(table1, merged.tableRow(i));
        dropRow(table2, merged.partnerRow(i));
    });
    const ResultRowSource unmerged1 = source(MergeResult::Unmerged1);
    layOutBuiltRows(out.unmerged1, unmerged1, nullptr,
                    [&](size_t i) { dropRow(table1, unmerged1.tableRow(i)); });
    const ResultRowSource unmerged2 = source(MergeResult::Unmerged2);
    layOutBuiltRows(out.unmerged2, unmerged2, nullptr,
                    [&](size_t i) { dropRow(table2, unmerged2.tableRow(i)); });

    if (out.merged.colCount() >= 2) {
        out.merged.setFixedCols(1);
    }
    CopyGridRow(out.unmerged1, 0, table1, 0);
    CopyGridRow(out.unmerged2, 0, table2, 0);
    finishResultGrid(out.merged, measure);
    finishResultGrid(out.unmerged1, measure);
    finishResultGrid(out.unmerged2, measure);
}

/// Lays out one unmerged table read through its sort order, each row in the form the sort
/// writes it back in and numbered as the sorted table numbers it. With `only`, the data rows
/// hold the cells of those columns alone.
void fillUnmerged(TableGrid& out, const ResultRowSource& rows, const TextMeasure& measure,
                  const std::vector<int>* only) {
    resetResultGrid(out);
    // Columns laid out: all of the extent, or those asked for (the others left empty).
    std::vector<bool> kept;
    if (only != nullptr) {
        for (const int c : *only) {
            assert(c >= 1);
            kept.resize(std::max(kept.size(), static_cast<size_t>(c) + 1), false);
            kept[static_cast<size_t>(c)] = true;
        }
    }
    layOutBuiltRows(out, rows, only != nullptr ? &kept : nullptr, [](size_t /*row*/) {});
    CopyGridRow(out, 0, rows.table().grid(), 0);
    finishResultGrid(out, measure);
}

} // namespace

void FillUnmergedResults(const MergePlan& plan, const MergeInputs& inputs, const SortOrders& orders,
                         TableGrid& unmerged1, TableGrid& unmerged2, const TextMeasure& measure,
                         const UnmergedColumns* only, int threads) {
    assert(&unmerged1 != &unmerged2);
    assert(&unmerged1 != &inputs.table1 && &unmerged1 != &inputs.table2);
    assert(&unmerged2 != &inputs.table1 && &unmerged2 != &inputs.table2);
    const SortedRows sorted1(inputs.table1, &orders.table1);
    const SortedRows sorted2(inputs.table2, &orders.table2);
    const auto fill = [&](size_t table) {
        const bool first = table == 0;
        const ResultRowSource rows(first ? MergeResult::Unmerged1 : MergeResult::Unmerged2, plan,
                                   sorted1, sorted2, inputs.items1, inputs.items2);
        const std::vector<int>* kept = nullptr;
        if (only != nullptr) {
            kept = first ? &only->table1 : &only->table2;
        }
        fillUnmerged(first ? unmerged1 : unmerged2, rows, measure, kept);
    };
    if (threads >= 2) {
        RunPartsOnThreads(2, fill);
    } else {
        fill(0);
        fill(1);
    }
}

void FillMergeResults(const MergePlan& plan, const MergeInputs& inputs, const MergeResults& results,
                      const TextMeasure& measure) {
    fillResults(plan, inputs.table1, inputs.table2, inputs.items1, inputs.items2, results, measure);
}

void FillMergeResultsMovingRows(const MergePlan& plan, TableGrid& table1, TableGrid& table2,
                                const std::vector<FieldItem>& items1,
                                const std::vector<FieldItem>& items2, const MergeResults& results,
                                const TextMeasure& measure) {
    fillResults(plan, table1, table2, items1, items2, results, measure);
}

MergeSummary RunMerge(const MergeInputs& inputs, const MergeResults& results,
                      const ResolveAmbiguity& resolve, const TextMeasure& measure) {
    const MergePlan plan = PlanMerge(inputs, {.resolve = resolve});
    FillMergeResults(plan, inputs, results, measure);
    return plan.summary;
}
