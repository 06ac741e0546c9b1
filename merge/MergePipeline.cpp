// SPDX-License-Identifier: GPL-3.0-or-later
#include "merge/MergePipeline.h"

#include "merge/MergeLookups.h"
#include "table/PartsOnThreads.h"
#include "table/RowCells.h"
#include "table/SortGridByColumn.h"

#include <condition_variable>
#include <mutex>
#include <optional>

namespace {

void phaseEnded(const MergeSteps& steps, const char* phase) {
    if (steps.phaseEnded) {
        steps.phaseEnded(phase);
    }
}

/// Both tables loaded side by side, each on a core of its own (they are independent until they
/// meet), and the settings that follow from them.
MergeSettings loadBoth(TableGrid& table1, TableGrid& table2, const MergeSteps& steps) {
    const SideBySideFailures failures =
        RunSideBySide([&] { steps.load1(table1); }, [&] { steps.load2(table2); });
    if (steps.loadsEnded) {
        steps.loadsEnded(failures);
    }
    failures.rethrow();
    phaseEnded(steps, "read");
    return steps.settle(table1, table2);
}

/// The inputs of a run over the two tables; they hold the tables by reference.
MergeInputs inputsOf(const TableGrid& table1, const TableGrid& table2,
                     const MergeSettings& settings) {
    return MergeInputs{
        table1,          table2,          settings.table1Fields, settings.table2Fields,
        settings.items1, settings.items2, settings.options};
}

/// The columns the suggestions read: those of the slots in use.
UnmergedColumns comparedColumns(const MergeSettings& settings) {
    UnmergedColumns compared;
    for (const SlotInUse& used : UsedSlots(settings.table1Fields, settings.table2Fields)) {
        compared.table1.push_back(used.column1);
        compared.table2.push_back(used.column2);
    }
    return compared;
}

} // namespace

MergeSummary MergeAndSave(
    TableGrid& table1, TableGrid& table2, const MergeSteps& steps, TableGrid& unmerged1,
    TableGrid& unmerged2,
    const std::function<void(const TableGrid& unmerged1, const TableGrid& unmerged2)>& leftovers,
    const std::function<void(const ResultWriter& write)>& save) {
    const MergeSettings settings = loadBoth(table1, table2, steps);
    // The inputs read only the tables' headers until planned: a sort leaves them standing.
    const MergeInputs inputs = inputsOf(table1, table2, settings);
    std::vector<int> order1;
    std::vector<int> order2;
    std::optional<MergeLookups> lookups;
    std::mutex groupsMutex;
    std::condition_variable groupsChanged;
    bool groupsDone = false;
    const auto groupsOver = [&] {
        const std::lock_guard lock(groupsMutex);
        groupsDone = true;
        groupsChanged.notify_all();
    };
    // The grouping comes first: where the two cannot run side by side, it is all done before the
    // sorts, which then find nothing left to look up.
    RunSideBySide(
        [&] {
            try {
                lookups.emplace(inputs, Table2Groups(inputs));
            } catch (...) {
                groupsOver();
                throw;
            }
            groupsOver();
            lookups->help();
        },
        [&] {
            order1 = SortOrderOfRows(table1, settings.table1Fields[0]);
            order2 = SortOrderOfRows(table2, settings.table2Fields[0]);
            std::unique_lock lock(groupsMutex);
            groupsChanged.wait(lock, [&] { return groupsDone; });
            lock.unlock();
            if (lookups) {
                lookups->help();
            }
        })
        .rethrow();
    // What the two loads and sorts freed goes back before the plan asks for more.
    RowArena::giveFreedMemoryBack();
    phaseEnded(steps, "sort");
    const SortOrders orders{order1, order2};
    const MergePlan plan =
        PlanMerge(inputs, {.resolve = settings.resolve, .orders = &orders, .lookups = &*lookups});
    // Table 2's groups serve the plan alone: they go before the leftovers and the suggestions
    // ask for memory of their own.
    lookups.reset();
    phaseEnded(steps, "plan");
    if (leftovers) {
        const UnmergedColumns compared = comparedColumns(settings);
        FillUnmergedResults(plan, inputs, orders, unmerged1, unmerged2, TextMeasure(), &compared,
                            2);
        phaseEnded(steps, "fill");
        leftovers(unmerged1, unmerged2);
    }
    save([&](MergeResult which, ByteSink& sink) {
        WriteMergeResultAsCsv(which, plan, inputs, orders, sink, 2);
    });
    phaseEnded(steps, "write");
    return plan.summary;
}

MergeSummary MergeAndLayOut(TableGrid& table1, TableGrid& table2, const MergeSteps& steps,
                            const MergeResults& results) {
    const MergeSettings settings = loadBoth(table1, table2, steps);
    // The first pair sorts each table by its field, as the first double-clicks do. A failure
    // ends the run: the rows may go as they are copied.
    constexpr auto kDropped = TableGrid::FormerRows::Dropped;
    RunSideBySide([&] { SortGridByColumn(table1, settings.table1Fields[0], kDropped); },
                  [&] { SortGridByColumn(table2, settings.table2Fields[0], kDropped); })
        .rethrow();
    // The blocks the sort emptied would sit idle while the merge plans with ordinary memory.
    RowArena::giveKeptBlocksBack();
    phaseEnded(steps, "sort");
    const MergeInputs inputs = inputsOf(table1, table2, settings);
    const MergePlan plan = PlanMerge(inputs, {.resolve = settings.resolve});
    phaseEnded(steps, "plan");
    FillMergeResultsMovingRows(plan, table1, table2, settings.items1, settings.items2, results,
                               TextMeasure());
    phaseEnded(steps, "fill");
    return plan.summary;
}
