// The merge's results laid out as tables: the window's fill from the planned tables (copying or
// moving rows), the unmerged tables read through sort orders, and the merged row a merge by
// hand appends.
#include "merge/MergeRun.h"

#include "merge/ResultRows.h"
#include "table/PartsOnThreads.h"
#include "table/SortGridByColumn.h"

#include <algorithm>
#include <cassert>
#include <span>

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

/// A merged row's sources: kept in a table that stays, dropped from one that is being used up.
void releaseMergedRow(const TableGrid& /*source*/, int /*row*/) {}
void releaseMergedRow(TableGrid& source, int row) {
    (void)source.takeRow(row);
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

    ForEachMergedHeaderCell(items1, items2, [&](std::string_view name) {
        out.merged.setColCount(out.merged.colCount() + 1);
        out.merged.setCell(out.merged.colCount() - 1, 0, name);
    });

    out.merged.reserveRows(static_cast<size_t>(plan.summary.mergedRows) + 1);
    out.unmerged1.reserveRows(static_cast<size_t>(plan.summary.unmergedRows1) + 1);
    out.unmerged2.reserveRows(plan.leftovers2.size() + 1);
    // Each result's rows in its order, each fetched a few rows ahead: rows lie wherever the sort
    // left them.
    const auto walk = [](std::span<const int> rows, const TableGrid& table, const auto& place) {
        constexpr size_t kAhead = 8;
        for (size_t i = 0; i < rows.size(); ++i) {
            if (i + kAhead < rows.size()) {
                __builtin_prefetch(table.row(rows[i + kAhead]).storage());
            }
            place(rows[i]);
        }
    };
    walk(PlannedRows(MergeResult::Merged, plan).rows(), table1, [&](int r1) {
        const int r2 = plan.partnerOf[static_cast<size_t>(r1)];
        AppendMergedRow(out.merged, table1, r1, items1, table2, r2, items2);
        releaseMergedRow(table1, r1);
        releaseMergedRow(table2, r2);
    });
    walk(PlannedRows(MergeResult::Unmerged1, plan).rows(), table1,
         [&](int r1) { placeUnmergedRow(out.unmerged1, table1, r1); });
    walk(PlannedRows(MergeResult::Unmerged2, plan).rows(), table2,
         [&](int r2) { placeUnmergedRow(out.unmerged2, table2, r2); });

    if (out.merged.rowCount() >= 2) {
        out.merged.setFixedRows(1);
    }
    if (out.merged.colCount() >= 2) {
        out.merged.setFixedCols(1);
    }
    for (TableGrid* unmerged : {&out.unmerged1, &out.unmerged2}) {
        if (unmerged->rowCount() >= 2) {
            unmerged->setFixedRows(1);
        }
    }
    CopyGridRow(out.unmerged1, 0, table1, 0);
    CopyGridRow(out.unmerged2, 0, table2, 0);
    FitColumnWidths(out.merged, measure);
    FitColumnWidths(out.unmerged1, measure);
    FitColumnWidths(out.unmerged2, measure);
}

} // namespace

namespace {

/// Lays out one unmerged table from the rows listed (data rows of the sorted table, in order):
/// each in the form the sort writes it back in, numbered as the sorted table numbers it. With
/// `only`, the data rows hold the cells of those columns alone.
void fillUnmerged(TableGrid& out, const SortedRows& table, std::span<const int> rows,
                  const TextMeasure& measure, const std::vector<int>* only) {
    resetResultGrid(out);
    const int columns = table.colCount();
    // Columns laid out: all of the extent, or those asked for (the others left empty).
    std::vector<bool> kept;
    if (only != nullptr) {
        for (const int c : *only) {
            assert(c >= 1);
            kept.resize(std::max(kept.size(), static_cast<size_t>(c) + 1), false);
            kept[static_cast<size_t>(c)] = true;
        }
    }
    if (!rows.empty()) {
        out.setColCount(columns);
        out.reserveRows(rows.size() + 1);
        out.setRowCount(static_cast<int>(rows.size()) + 1);
    }
    RowBuilder builder;
    DecimalText number;
    constexpr size_t kAhead = 8; // rows lie wherever they were read into
    for (size_t i = 0; i < rows.size(); ++i) {
        if (i + kAhead < rows.size()) {
            __builtin_prefetch(table.source(rows[i + kAhead]).storage());
        }
        const int r = rows[i];
        const RowCells& source = table.source(r);
        builder.clear();
        builder.add(number(r));
        if (only != nullptr) {
            for (size_t c = 1; c < kept.size(); ++c) {
                builder.add(kept[c] ? table.cell(source, static_cast<int>(c), r)
                                    : std::string_view());
            }
            out.setRow(static_cast<int>(i) + 1, builder);
            continue;
        }
        // Runs of filled cells are copied whole; an empty cell reads as the sort writes it.
        for (int c = 1; c < columns;) {
            int filled = c;
            while (filled < columns && !source.cell(static_cast<size_t>(filled)).empty()) {
                ++filled;
            }
            builder.addCells(source, static_cast<size_t>(c), static_cast<size_t>(filled));
            if (filled < columns) {
                builder.add(table.cell(source, filled, r));
                ++filled;
            }
            c = filled;
        }
        out.setRow(static_cast<int>(i) + 1, builder);
    }
    if (out.rowCount() >= 2) {
        out.setFixedRows(1);
    }
    CopyGridRow(out, 0, table.grid(), 0);
    FitColumnWidths(out, measure);
}

} // namespace

void FillUnmergedResults(const MergePlan& plan, const MergeInputs& inputs, const SortOrders& orders,
                         TableGrid& unmerged1, TableGrid& unmerged2, const TextMeasure& measure,
                         const UnmergedColumns* only, int threads) {
    assert(&unmerged1 != &unmerged2);
    assert(&unmerged1 != &inputs.table1 && &unmerged1 != &inputs.table2);
    assert(&unmerged2 != &inputs.table1 && &unmerged2 != &inputs.table2);
    const auto fill = [&](size_t table) {
        if (table == 0) {
            fillUnmerged(unmerged1, SortedRows(inputs.table1, &orders.table1),
                         PlannedRows(MergeResult::Unmerged1, plan).rows(), measure,
                         only != nullptr ? &only->table1 : nullptr);
        } else {
            fillUnmerged(unmerged2, SortedRows(inputs.table2, &orders.table2),
                         PlannedRows(MergeResult::Unmerged2, plan).rows(), measure,
                         only != nullptr ? &only->table2 : nullptr);
        }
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
