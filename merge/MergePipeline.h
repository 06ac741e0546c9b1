// SPDX-License-Identifier: GPL-3.0-or-later
// A merge from two sources to its results on two cores: both tables loaded side by side, then
// sorted, planned and either written straight to their outputs or laid out as tables. The
// caller says how a table is loaded and where each result goes; the hand-offs between the
// threads stay here.
#pragma once

#include "merge/MergeRun.h"
#include "table/PartsOnThreads.h"

#include <exception>
#include <functional>
#include <vector>

/// What a merge compares and keeps, settled once both tables are loaded.
struct MergeSettings {
    SlotColumns table1Fields{};
    SlotColumns table2Fields{};
    std::vector<FieldItem> items1;
    std::vector<FieldItem> items2;
    KeyOptions options;
    ResolveAmbiguity resolve;
};

/// The caller's part of a merge pipeline.
struct MergeSteps {
    /// Load table 1 and table 2 into the grids given; they run side by side.
    std::function<void(TableGrid&)> load1;
    std::function<void(TableGrid&)> load2;
    /// Called on the calling thread once both loads have ended, with what each threw (null for
    /// a load that finished): it reports what the loads held back, then throws what should end
    /// the run. Unset, table 1's failure is thrown before table 2's.
    std::function<void(const SideBySideFailures&)> loadsEnded;
    /// The merge's settings from the loaded tables (row 0 their headers).
    std::function<MergeSettings(const TableGrid& table1, const TableGrid& table2)> settle;
    /// Told as each phase ends ("read", "sort", "plan", "fill", "write"); may be unset.
    std::function<void(const char* phase)> phaseEnded;
};

/// Writes one result to a sink, as WriteMergeResultAsCsv writes it.
using ResultWriter = std::function<void(MergeResult which, ByteSink& sink)>;

/// The run whose results are only saved: each result is written straight from the tables, read
/// in their sorted order where they lie, so neither the tables nor the results are laid out.
/// Table 2's keys are grouped on one core while the other finds both tables' sort orders; then
/// both look table 1's keys up. With `leftovers` set, the two unmerged tables are then laid out
/// in `unmerged1` and `unmerged2` with the compared columns alone and handed to it (the
/// suggestions read nothing else). Finally `save` is called once with a writer of the results.
/// The tables are the caller's, so that they can outlive the run.
MergeSummary MergeAndSave(
    TableGrid& table1, TableGrid& table2, const MergeSteps& steps, TableGrid& unmerged1,
    TableGrid& unmerged2,
    const std::function<void(const TableGrid& unmerged1, const TableGrid& unmerged2)>& leftovers,
    const std::function<void(const ResultWriter& write)>& save);

/// The run whose results are laid out whole: both tables sorted in place side by side by their
/// first slot's column, planned, then their rows moved into the results; only the tables'
/// header rows are left. A failure may leave the tables partly moved.
MergeSummary MergeAndLayOut(TableGrid& table1, TableGrid& table2, const MergeSteps& steps,
                            const MergeResults& results);
