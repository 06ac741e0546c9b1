// SPDX-License-Identifier: GPL-3.0-or-later
// The counts of a merge run as one line of French text, shared by the window's status strip and
// the command line's summary so both say the same.
#pragma once

#include "merge/MergeRun.h"

#include <string>

/// "fusionnées : M, non fusionnées table 1 : L, non fusionnées table 2 : R, ambiguës : A"
/// (UTF-8), where A counts the table-1 rows whose candidates were put to the user.
[[nodiscard]] std::string MergeSummaryText(const MergeSummary& summary);

/// The counts the result tables show now: their data rows, so a manual merge after the run is
/// counted; the ambiguous rows are those of the run, which a manual merge does not change.
[[nodiscard]] MergeSummary CountResultRows(const TableGrid& merged, const TableGrid& unmerged1,
                                           const TableGrid& unmerged2, int ambiguousRows);
