// SPDX-License-Identifier: GPL-3.0-or-later
#include "merge/ManualMerge.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

namespace {

// The grids left after a run. Column 0 keeps the row numbers, and row 0 is a fixed header. The
// ticks take Nom from table 1 and Badge from table 2.
struct AfterRun {
    TableGrid merged = GridOf({{"", "Nom", "Badge"}, {"1", "Dupont", "B2"}});
    TableGrid left =
        GridOf({{"0", "Nom", "Ville"}, {"2", "Martin", "Lyon"}, {"5", "Roux", "Nice"}});
    TableGrid right = GridOf({{"0", "NOM", "Badge"}, {"1", "MARTIN", "B1"}, {"4", "ROUX", "B4"}});
    std::vector<FieldItem> items1{{"Nom", true}, {"Ville", false}};
    std::vector<FieldItem> items2{{"NOM", false}, {"Badge", true}};
    AfterRun() {
        merged.setFixedRows(1);
        left.setFixedRows(1);
        right.setFixedRows(1);
    }
};

TEST(ManualMerge, PairsTopWithTopUntilOneSideRunsOut) {
    AfterRun s;
    // An extra right row lets the right side outlast the left one.
    s.right.appendRow(RowCells::fromCells({"6", "GIRARD", "B6"}));
    EXPECT_TRUE(MergeSelectedRows(s.merged, s.left, s.left.currentRow(), s.right,
                                  s.right.currentRow(), s.items1, s.items2));
    EXPECT_TRUE(MergeSelectedRows(s.merged, s.left, s.left.currentRow(), s.right,
                                  s.right.currentRow(), s.items1, s.items2));
    // The merged rows are numbered on from 1, with Nom taken from the left side and Badge from the
    // right, as the ticks say.
    EXPECT_EQ(RowsOf(s.merged), (Rows{{"", "Nom", "Badge"},
                                      {"1", "Dupont", "B2"},
                                      {"2", "Martin", "B1"},
                                      {"3", "Roux", "B4"}}));
    EXPECT_EQ(RowsOf(s.left), (Rows{{"0", "Nom", "Ville"}}));
    // Once only the header is left, the fixed rows drop to 0 and the current row goes back to 0.
    EXPECT_EQ(s.left.fixedRows(), 0);
    EXPECT_EQ(s.left.currentRow(), 0);
    EXPECT_EQ(RowsOf(s.right), (Rows{{"0", "NOM", "Badge"}, {"6", "GIRARD", "B6"}}));
    // With no data row left on the left side, the call returns false and merged keeps its 4 rows.
    EXPECT_FALSE(MergeSelectedRows(s.merged, s.left, s.left.currentRow(), s.right,
                                   s.right.currentRow(), s.items1, s.items2));
    EXPECT_EQ(s.merged.rowCount(), 4);
}

TEST(ManualMerge, TheLastRowSelectedMakesTheRowAboveSelected) {
    AfterRun s;
    // Column 0 of row 2 is selected, which is Roux, the last row.
    s.left.setCurrentCell(0, 2);
    MergeSelectedRows(s.merged, s.left, s.left.currentRow(), s.right, 1, s.items1, s.items2);
    EXPECT_EQ(s.left.currentRow(), 1);
    EXPECT_EQ(s.merged.cell(1, 2), "Roux");
}

TEST(ManualMerge, TicksOfTheMomentDecideAndExtraValuesLandPastTheLastColumn) {
    AfterRun s;
    s.items1[1].ticked = true; // one field more than at the run
    MergeSelectedRows(s.merged, s.left, 1, s.right, 1, s.items1, s.items2);
    EXPECT_EQ(RowsOf(s.merged),
              (Rows{{"", "Nom", "Badge"}, {"1", "Dupont", "B2"}, {"2", "Martin", "Lyon"}}));
    EXPECT_EQ(s.merged.cell(3, 2), "B1");
    EXPECT_EQ(s.merged.colCount(), 3);
}

TEST(ManualMerge, NoTickedFieldStillMergesAndNumbers) {
    AfterRun s;
    s.items1[0].ticked = false;
    s.items2[1].ticked = false;
    MergeSelectedRows(s.merged, s.left, 1, s.right, 1, s.items1, s.items2);
    // With no field ticked, only the row number is filled, yet both source rows are still removed.
    EXPECT_EQ(RowsOf(s.merged).back(), (std::vector<std::string>{"2", "", ""}));
    EXPECT_EQ(s.left.rowCount(), 2);
    EXPECT_EQ(s.right.rowCount(), 2);
}

TEST(ManualMerge, HeaderOnlyMergedTableGetsRowOne) {
    AfterRun s;
    // A merged grid holding only its header gets row number 1.
    s.merged = GridOf({{"", "Nom", "Badge"}});
    MergeSelectedRows(s.merged, s.left, 1, s.right, 1, s.items1, s.items2);
    EXPECT_EQ(RowsOf(s.merged), (Rows{{"", "Nom", "Badge"}, {"1", "Martin", "B1"}}));
}

TEST(ManualMerge, AColumnTheUnmergedGridLacksReadsEmpty) {
    AfterRun s;
    // D is the fourth item and so stands for column 4, which the three-column left grid lacks. The
    // merged Nom cell is therefore empty.
    std::vector<FieldItem> reloaded{{"A", false}, {"B", false}, {"C", false}, {"D", true}};
    MergeSelectedRows(s.merged, s.left, 1, s.right, 1, reloaded, s.items2);
    EXPECT_EQ(RowsOf(s.merged).back(), (std::vector<std::string>{"2", "", "B1"}));
}

} // namespace
