// SPDX-License-Identifier: GPL-3.0-or-later
#include "merge/MergeSummaryText.h"

#include "table/TableGrid.h"

std::string MergeSummaryText(const MergeSummary& summary) {
    return "fusionn\u00e9es : " + std::to_string(summary.mergedRows) +
           ", non fusionn\u00e9es table 1 : " + std::to_string(summary.unmergedRows1) +
           ", non fusionn\u00e9es table 2 : " + std::to_string(summary.unmergedRows2) +
           ", ambigu\u00ebs : " + std::to_string(summary.ambiguousRows);
}

// Each count is the table's rows less its header row, so each result table must hold at least that
// header row: an empty one would count -1.
MergeSummary CountResultRows(const TableGrid& merged, const TableGrid& unmerged1,
                             const TableGrid& unmerged2, int ambiguousRows) {
    // Row 0 of each result table is its header row.
    return MergeSummary{merged.rowCount() - 1, unmerged1.rowCount() - 1, unmerged2.rowCount() - 1,
                        ambiguousRows};
}
