// The merge's results laid out as tables: the window's fill from the planned tables (copying or
// moving rows), the unmerged tables read through sort orders, and the merged row a merge by
// hand appends. Which rows each result holds, in which order, under which number and with which
// cells is ResultRowSource's alone, as for the file writer; the fills differ only in how a row
// reaches its grid. Built rows (every merged row, and unmerged rows read through sort orders,
// whose cells the sort would rewrite) are laid out by one routine. An unmerged row of a table
// already sorted is its stored row as it stands, so its block is copied whole, or handed over
// without a copy when the table is being used up; building it again cell by cell would cost the
// fill that copy's speed, which is why that placement keeps a loop of its own.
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

/// AppendGridRow for a source row nobody needs any more: the row's block changes owner instead
/// of being copied.
void appendMovedRow(TableGrid& target, TableGrid& source, int sourceRow) {
    target.setColCount(source.colCount());
    RowCells row = source.takeRow(sourceRow);
    row.truncate(static_cast<size_t>(source.colCount()));
    target.setRowCount(target.rowCount() + 1);
    const int last = target.rowCount() - 1;
    if (target.row(last).empty()) {
        target.setRow(last, std::move(row));
    } else {
        target.setRow(
            last, RowCells::splice(row, static_cast<size_t>(source.colCount()), target.row(last)));
    }
}

/// Puts a source row at the end of an unmerged table: copied from a table that stays, moved out
/// of one that is being used up.
void placeUnmergedRow(TableGrid& target, const TableGrid& source, int row) {
    AppendGridRow(target, source, row);
}
void placeUnmergedRow(TableGrid& target, TableGrid& source, int row) {
    appendMovedRow(target, source, row);
}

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
        builder.add(number(rows.number(i)));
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

/// The one fill behind both public forms; Table is `const TableGrid` to copy rows and
/// `TableGrid` to move them.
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

    // The tables are already sorted: their rows are read as they are stored.
    const SortedRows stored1(table1);
    const SortedRows stored2(table2);
    const auto source = [&](MergeResult which) {
        return ResultRowSource(which, plan, stored1, stored2, items1, items2);
    };

    ForEachMergedHeaderCell(items1, items2, [&](std::string_view name) {
        out.merged.setColCount(out.merged.colCount() + 1);
        out.merged.setCell(out.merged.colCount() - 1, 0, name);
    });
    const ResultRowSource merged = source(MergeResult::Merged);
    layOutBuiltRows(out.merged, merged, nullptr, [&]([[maybe_unused]] size_t i) {
        // A table being used up drops a merged row's sources as soon as the row is built.
        if constexpr (!std::is_const_v<Table>) {
            (void)table1.takeRow(merged.tableRow(i));
            (void)table2.takeRow(merged.partnerRow(i));
        }
    });
    for (TableGrid* unmerged : {&out.unmerged1, &out.unmerged2}) {
        const ResultRowSource rows =
            source(unmerged == &out.unmerged1 ? MergeResult::Unmerged1 : MergeResult::Unmerged2);
        Table& table = unmerged == &out.unmerged1 ? table1 : table2;
        unmerged->reserveRows(rows.rowCount() + 1);
        rows.walk(0, rows.rowCount(),
                  [&](size_t i) { placeUnmergedRow(*unmerged, table, rows.tableRow(i)); });
    }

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
