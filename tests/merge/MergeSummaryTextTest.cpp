// SPDX-License-Identifier: GPL-3.0-or-later
// The counts of a run as the status strip and the command line say them: each count read from
// its own result table, under its own name, in a fixed order.
#include "merge/MergeSummaryText.h"
#include "support/TestFiles.h"
#include "table/TableGrid.h"

#include <gtest/gtest.h>

namespace {

/// A result table: a header row, then this many data rows.
TableGrid resultTable(int dataRows) {
    Rows rows{{"", "Nom"}};
    for (int r = 1; r <= dataRows; ++r) {
        rows.push_back({std::to_string(r), "n" + std::to_string(r)});
    }
    return GridOf(rows);
}

TEST(MergeSummaryText, EachCountStandsUnderItsOwnName) {
    // Four different counts: a count said under another's name, or two swapped, shows.
    const MergeSummary summary{7, 3, 12, 1};
    EXPECT_EQ(MergeSummaryText(summary), "fusionn\u00e9es : 7, non fusionn\u00e9es table 1 : 3, "
                                         "non fusionn\u00e9es table 2 : 12, ambigu\u00ebs : 1");
}

TEST(MergeSummaryText, CountsAreTheDataRowsOfEachResultTable) {
    const struct {
        const char* name;
        int merged, unmerged1, unmerged2, ambiguous;
    } cases[] = {
        {"nothing merged, nothing left", 0, 0, 0, 0},
        {"every table holds rows", 2, 5, 1, 3},
        {"only table 2 left over", 0, 0, 4, 0},
        {"a large merge", 120000, 17, 9, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const MergeSummary counts = CountResultRows(resultTable(c.merged), resultTable(c.unmerged1),
                                                    resultTable(c.unmerged2), c.ambiguous);
        EXPECT_EQ(counts.mergedRows, c.merged);
        EXPECT_EQ(counts.unmergedRows1, c.unmerged1);
        EXPECT_EQ(counts.unmergedRows2, c.unmerged2);
        EXPECT_EQ(counts.ambiguousRows, c.ambiguous);
    }
}

TEST(MergeSummaryText, ATableNeverFilledCountsNoRow) {
    // A grid never written keeps its one row: the header's place, not a data row.
    const TableGrid empty;
    const MergeSummary counts = CountResultRows(empty, empty, empty, 0);
    EXPECT_EQ(MergeSummaryText(counts), "fusionn\u00e9es : 0, non fusionn\u00e9es table 1 : 0, "
                                        "non fusionn\u00e9es table 2 : 0, ambigu\u00ebs : 0");
}

} // namespace
