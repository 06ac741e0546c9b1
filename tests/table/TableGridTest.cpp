// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/JumelixError.h"
#include "support/TestFiles.h"
#include "table/GridOperations.h"

#include <gtest/gtest.h>
#include <random>

namespace {

/// The grid's counts, fixed rows and current cell are the expected grid's, and so is every cell
/// of the first rows and columns, text stored beyond the extent included.
void expectSameGrid(const TableGrid& grid, const TableGrid& expected, int rows, int columns) {
    // The row count is asserted, so a mismatch ends the comparison at once; the fixed row and
    // current cell checks only record their failures and let the cell loop run.
    ASSERT_EQ(grid.rowCount(), expected.rowCount());
    EXPECT_EQ(grid.fixedRows(), expected.fixedRows());
    EXPECT_EQ(grid.currentRow(), expected.currentRow());
    EXPECT_EQ(grid.currentCol(), expected.currentCol());
    // The bounds come from the caller, not from either grid, so callers pass more rows and columns
    // than the extent (rows + 2, columns + 2) to compare text stored past it as well.
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            // Cells are addressed column first, so the message reads as column, row; the first
            // differing cell stops the check.
            ASSERT_EQ(grid.cell(c, r), expected.cell(c, r)) << "cell " << c << ", " << r;
        }
    }
}

TEST(TableGridStorage, TextWrittenOutsideTheExtentShowsOnceTheExtentGrowsOverIt) {
    TableGrid grid;
    // A default grid is one cell, so column 1 lies past the extent: the text is stored but the
    // column count stays 1.
    grid.setCell(1, 0, "field");
    EXPECT_EQ(grid.colCount(), 1);
    // RowsOf shows only the extent, so the stored text is not listed, yet cell() still reads it on
    // the next line.
    EXPECT_EQ(RowsOf(grid), (Rows{{""}}));
    EXPECT_EQ(grid.cell(1, 0), "field");
    grid.setCell(0, 3, "below");
    // Widening to two columns brings the stored "field" into view without writing it again; the
    // same happens for row 3 once the row count reaches 4.
    grid.setColCount(2);
    EXPECT_EQ(RowsOf(grid), (Rows{{"", "field"}}));
    grid.setRowCount(4);
    EXPECT_EQ(grid.cell(0, 3), "below");
}

TEST(TableGridStorage, ShrinkingDropsTextAndGrowingAgainShowsEmptyCells) {
    TableGrid grid = GridOf({{"0", "a"},
                             {"1", "b"},
                             {"2", "c"},
                             {"3", "d"},
                             {"4", "e"},
                             {"5", "f"},
                             {"6", "g"},
                             {"7", "h"},
                             {"8", "i"},
                             {"9", "j"}});
    // Column 5 is past the two-column extent, but row 7 is dropped by the shrink below, so this
    // text is discarded with it.
    grid.setCell(5, 7, "outside");
    grid.setRowCount(5);
    // Growing back to ten rows shows rows 5 to 9 empty, not their former text.
    grid.setRowCount(10);
    for (int r = 5; r < 10; ++r) {
        EXPECT_EQ(grid.cell(0, r), "");
        EXPECT_EQ(grid.cell(1, r), "");
    }
    EXPECT_EQ(grid.cell(5, 7), "");
    // Dropping column 1 erases its text on every row, while column 0 keeps its values on the rows
    // that survived, as "4" on row 4 shows.
    grid.setColCount(1);
    grid.setColCount(2);
    EXPECT_EQ(grid.cell(1, 0), "");
    EXPECT_EQ(grid.cell(0, 4), "4");
}

TEST(TableGridStorage, CountsBelowOneBecomeOne) {
    TableGrid grid = GridOf({{"a", "b"}, {"c", "d"}});
    // Zero and negative counts are both raised to 1, and the text of cell (0, 0) survives the
    // shrink.
    grid.setColCount(0);
    grid.setRowCount(-5);
    EXPECT_EQ(grid.colCount(), 1);
    EXPECT_EQ(grid.rowCount(), 1);
    EXPECT_EQ(grid.cell(0, 0), "a");
}

TEST(TableGridRefusals, BadRequestsAreRefusedWithTheirMessagesAndChangeNothing) {
    TableGrid grid;
    // On a one-cell grid a fixed count must stay below the row or column count, so 1 is refused
    // with its own message and the fixed count stays 0.
    EXPECT_EQ(ErrorOf([&] { grid.setFixedRows(1); }),
              "Le nombre de lignes fixes doit \u00eatre inf\u00e9rieur au nombre de lignes");
    EXPECT_EQ(grid.fixedRows(), 0);
    EXPECT_EQ(ErrorOf([&] { grid.setFixedCols(1); }),
              "Le nombre de colonnes fixes doit \u00eatre inf\u00e9rieur au nombre de colonnes");
    // Negative fixed counts and a column width past the extent get the out-of-range message;
    // negative cell indices get a different message that carries the index.
    EXPECT_EQ(ErrorOf([&] { grid.setFixedRows(-1); }), "Indice de grille hors limites");
    EXPECT_EQ(ErrorOf([&] { grid.setFixedCols(-2); }), "Indice de grille hors limites");
    EXPECT_EQ(ErrorOf([&] { grid.setColWidth(1, 10); }), "Indice de grille hors limites");
    EXPECT_EQ(ErrorOf([&] { (void)grid.cell(-1, 0); }), "Indice de liste hors limites (-1)");
    EXPECT_EQ(ErrorOf([&] { grid.setCell(0, -3, "x"); }), "Indice de liste hors limites (-3)");
    // After all the refusals the grid is still one empty cell.
    EXPECT_EQ(RowsOf(grid), (Rows{{""}}));
}

TEST(TableGridFixed, NewFixedCountMovesTheCurrentCellAndTheSameCountDoesNot) {
    TableGrid grid = GridOf({{"a", "b", "c"}, {"d", "e", "f"}, {"g", "h", "i"}});
    grid.setCurrentCell(2, 2);
    // Setting the fixed count it already has leaves the current cell at row 2.
    grid.setFixedRows(0);
    EXPECT_EQ(grid.currentRow(), 2);
    // A new fixed row count moves the current cell to the first non-fixed row, column 0; a new
    // fixed column count then moves only the column, to 1.
    grid.setFixedRows(1);
    EXPECT_EQ(grid.currentCol(), 0);
    EXPECT_EQ(grid.currentRow(), 1);
    grid.setFixedCols(1);
    EXPECT_EQ(grid.currentCol(), 1);
    EXPECT_EQ(grid.currentRow(), 1);
    // With one row left, a fixed row would no longer be below the row count, so it is dropped to
    // 0; the same holds for columns below.
    grid.setRowCount(1);
    EXPECT_EQ(grid.fixedRows(), 0);
    EXPECT_EQ(grid.currentRow(), 0);
    grid.setColCount(1);
    EXPECT_EQ(grid.fixedCols(), 0);
    EXPECT_EQ(grid.currentCol(), 0);
}

TEST(TableGridCurrent, ShrinkingPastTheCurrentCellMovesItToTheLastRowAndColumn) {
    TableGrid grid = GridOf({{"a", "b", "c"}, {"d", "e", "f"}, {"g", "h", "i"}});
    grid.setCurrentCell(2, 2);
    // The current column 2 no longer exists in two columns, so it moves to the last one, 1, and
    // the row is left alone.
    grid.setColCount(2);
    EXPECT_EQ(grid.currentCol(), 1);
    EXPECT_EQ(grid.currentRow(), 2);
    grid.setRowCount(2);
    EXPECT_EQ(grid.currentRow(), 1);
}

TEST(DeleteGridRow, RowsBelowMoveUpAndKeepTheirOldNumbers) {
    TableGrid grid =
        GridOf({{"0", "h"}, {"1", "a"}, {"2", "b"}, {"3", "c"}, {"4", "d"}, {"5", "e"}});
    // Row 3 is removed and the rows below move up with column 0 unchanged: deletion does not
    // renumber.
    DeleteGridRow(grid, 3);
    EXPECT_EQ(RowsOf(grid), (Rows{{"0", "h"}, {"1", "a"}, {"2", "b"}, {"4", "d"}, {"5", "e"}}));
    // The vacated last index reads empty, so no text is left behind past the new extent.
    EXPECT_EQ(grid.cell(0, 5), "");
}

TEST(DeleteGridRow, DeletingTheCurrentLastRowMakesTheRowAboveCurrent) {
    TableGrid grid = GridOf({{"0"}, {"1"}, {"2"}});
    grid.setCurrentCell(0, 2);
    // The current row was the deleted last row, so it moves to the new last row, 1.
    DeleteGridRow(grid, 2);
    EXPECT_EQ(grid.rowCount(), 2);
    EXPECT_EQ(grid.currentRow(), 1);
}

TEST(DeleteGridRow, TheOnlyDataRowUnderAFixedHeaderLeavesNoFixedRow) {
    TableGrid grid = GridOf({{"h"}, {"d"}});
    grid.setFixedRows(1);
    // Only the header remains, and a fixed count of 1 would not be below a row count of 1, so it
    // falls to 0.
    DeleteGridRow(grid, 1);
    EXPECT_EQ(grid.rowCount(), 1);
    EXPECT_EQ(grid.fixedRows(), 0);
    EXPECT_EQ(grid.currentRow(), 0);
}

TEST(DeleteGridRow, OneRowGridAndRowsPastTheEndChangeNothing) {
    TableGrid one = GridOf({{"x", "y"}});
    // The only row of a grid is never deleted, and an index equal to the row count (2 below) is
    // ignored.
    DeleteGridRow(one, 0);
    EXPECT_EQ(RowsOf(one), (Rows{{"x", "y"}}));
    TableGrid two = GridOf({{"a"}, {"b"}});
    DeleteGridRow(two, 2);
    EXPECT_EQ(RowsOf(two), (Rows{{"a"}, {"b"}}));
}

TEST(DeleteGridRow, TextStoredPastTheLastColumnStaysOnItsRowIndex) {
    TableGrid grid = GridOf({{"0"}, {"1"}, {"2"}, {"3"}});
    grid.setCell(1, 2, "two");
    grid.setCell(1, 3, "three");
    // Column 1 is past the one-column extent, so its text does not move up with the rows: "two"
    // stays on row 2 and row 1 reads empty instead of receiving it.
    DeleteGridRow(grid, 1);
    EXPECT_EQ(RowsOf(grid), (Rows{{"0"}, {"2"}, {"3"}}));
    EXPECT_EQ(grid.cell(1, 2), "two");
    EXPECT_EQ(grid.cell(1, 1), "");
}

/// A grid of `rows` x `columns` whose cells in the first `filled` columns and two rows past the
/// extent hold "row:column" at random (text stored outside the extent included), cell (0, 1)
/// `firstCell` when that is not empty; random fixed rows and a random current cell.
TableGrid randomGrid(std::mt19937& random, int rows, int columns, int filled,
                     const std::string& firstCell) {
    TableGrid grid;
    grid.setColCount(columns);
    grid.setRowCount(rows);
    // Two rows past the extent are filled as well, and callers may pass filled above columns to
    // fill columns past it; each cell gets text with odds of about two in three.
    for (int r = 0; r < rows + 2; ++r) {
        for (int c = 0; c < filled; ++c) {
            if (random() % 3 != 0) {
                // Only cell (0, 1) can get the caller's text, and only when it is chosen by the
                // draw.
                const bool first = r == 1 && c == 0 && !firstCell.empty();
                grid.setCell(c, r, first ? firstCell : std::to_string(r) + ":" + std::to_string(c));
            }
        }
    }
    // The fixed count is drawn from 0 to rows - 1, so it is always below the row count and never
    // refused.
    if (rows > 1 && random() % 2 == 0) {
        grid.setFixedRows(static_cast<int>(random() % static_cast<unsigned>(rows)));
    }
    // The current cell is set after the fixed rows because a new fixed count moves the current
    // cell and would otherwise undo the draw.
    grid.setCurrentCell(static_cast<int>(random() % static_cast<unsigned>(columns)),
                        static_cast<int>(random() % static_cast<unsigned>(rows)));
    return grid;
}

// Deleting a row the plain way: every row below copied one up, then one row less.
void deleteByCopying(TableGrid& grid, int row) {
    // CopyGridRow takes the target first, so row r receives row r + 1; within one grid it copies
    // only the extent's columns, which keeps text past the extent on its row index.
    for (int r = row; r + 1 < grid.rowCount(); ++r) {
        CopyGridRow(grid, r, grid, r + 1);
    }
    // Shrinking the count then drops the last row and adjusts fixed rows and current cell as a
    // deletion does.
    grid.setRowCount(grid.rowCount() - 1);
}

// The bulk removal must be indistinguishable from deleting the rows one at a time.
TEST(DeleteGridRows, BulkRemovalEqualsDeletingOneAtATime) {
    // A fixed seed makes every round reproducible from its trace number.
    std::mt19937 random(42);
    for (int round = 0; round < 300; ++round) {
        const int rows = 1 + static_cast<int>(random() % 9);
        const int columns = 1 + static_cast<int>(random() % 3);
        // Filling columns + 2 puts text in two columns past the extent, which the bulk removal
        // must leave on their row indices.
        TableGrid grid = randomGrid(random, rows, columns, columns + 2, "");
        std::vector<bool> remove(static_cast<size_t>(rows), false);
        // Row 0 is never marked, so the header always survives.
        for (int r = 1; r < rows; ++r) {
            remove[static_cast<size_t>(r)] = random() % 2 == 0;
        }
        TableGrid oneByOne = grid;
        // Deleting from the bottom up keeps the indices of the rows still to delete unchanged.
        for (int r = rows - 1; r >= 1; --r) {
            if (remove[static_cast<size_t>(r)]) {
                deleteByCopying(oneByOne, r);
            }
        }
        grid.deleteRows(remove);
        SCOPED_TRACE("round " + std::to_string(round));
        expectSameGrid(grid, oneByOne, rows + 2, columns + 2);
    }
}

// Keeping rows while rewriting them leaves the grid as deleting the others one at a time and
// then rewriting the rows left: counts, fixed rows, current cell and the text below the extent
// follow the deletions, and a row too long for a block is laid out on its own.
TEST(KeepGridRows, EqualsDeletingTheOthersThenRewritingTheRowsLeft) {
    std::mt19937 random(15);
    // The long text goes into cell (0, 1) when drawn, making that row too long for a block so it
    // must be laid out on its own.
    const std::string longText(600000, 'L');
    for (int round = 0; round < 300; ++round) {
        const int rows = 1 + static_cast<int>(random() % 9);
        const int columns = 1 + static_cast<int>(random() % 3);
        TableGrid grid = randomGrid(random, rows, columns, columns, longText);
        std::vector<int> kept;
        TableGrid expected = grid;
        // Rows are visited from the bottom so each deletion leaves the lower indices valid;
        // inserting at the front keeps kept in ascending order.
        for (int r = rows - 1; r >= 1; --r) {
            if (random() % 2 == 0) {
                kept.insert(kept.begin(), r);
            } else {
                deleteByCopying(expected, r);
            }
        }
        // The rewrite moves each row's first cell to the end and adds its former row number.
        const auto rewritten = [&](const RowCells& row, int former) {
            std::vector<std::string> cells;
            // With two columns, row {"5", "x"} becomes {"x", "5", "was 5"}, one cell more than the
            // extent, so the last one lands past it.
            for (size_t c = 1; c < static_cast<size_t>(columns); ++c) {
                cells.emplace_back(row.cell(c));
            }
            cells.emplace_back(row.cell(0));
            cells.push_back("was " + std::to_string(former));
            return cells;
        };
        for (size_t i = 0; i < kept.size(); ++i) {
            const auto cells = rewritten(grid.row(kept[i]), kept[i]);
            for (size_t c = 0; c < cells.size(); ++c) {
                // The i-th kept row ends up on row i + 1, right below the header.
                expected.setCell(static_cast<int>(c), static_cast<int>(i + 1), cells[c]);
            }
        }
        int calls = 0;
        grid.keepRows(kept, [&](int place, const RowCells& row, RowBuilder& out) {
            // Places are 1-based and must arrive in order; a failed assertion only returns from
            // this lambda.
            ASSERT_EQ(place, ++calls);
            // The rewrite reads the row the callback was given, and kept[place - 1] supplies its
            // former number.
            for (const auto& cell : rewritten(row, kept[static_cast<size_t>(place - 1)])) {
                out.add(cell);
            }
        });
        SCOPED_TRACE("round " + std::to_string(round));
        expectSameGrid(grid, expected, rows + 2, columns + 2);
    }
}

// A table of several blocks' worth of rows: deleting most of them compacts the survivors over
// the dropped rows' room, across block boundaries, with long rows (kept apart) among them and
// rows rewritten longer and shorter in between.
TEST(TableGridStorage, ManyRowsSurviveDeletionsRewritesAndCompaction) {
    std::mt19937 random(7);
    // Every 9973rd row carries the long text in column 2, four rows in all, among short rows of
    // random length.
    const std::string longText(300000, 'L');
    // Appended rows follow the grid's single starting row, so the header is row 0 and is filled in
    // after the loop.
    Rows expected{{"", "A", "B"}};
    TableGrid grid;
    grid.setColCount(3);
    for (int r = 1; r <= 40000; ++r) {
        std::vector<std::string> cells{std::to_string(r),
                                       std::string(random() % 40, 'a') + std::to_string(r),
                                       r % 9973 == 0 ? longText : std::string(random() % 3, 'b')};
        expected.push_back(cells);
        grid.appendRow(RowCells::fromCells({cells[0], cells[1], cells[2]}));
    }
    grid.setCell(1, 0, "A");
    grid.setCell(2, 0, "B");
    for (int round = 0; round < 3; ++round) {
        std::vector<bool> remove(expected.size(), false);
        Rows kept{expected[0]};
        for (size_t r = 1; r < expected.size(); ++r) {
            // About three rows in four are removed each round, never the header.
            remove[r] = random() % 4 != 0;
            if (!remove[r]) {
                kept.push_back(expected[r]);
            }
        }
        grid.deleteRows(remove);
        expected = kept;
        // Every third surviving row has column 1 rewritten, alternately to 50 characters and to
        // empty, so rows grow and shrink in place.
        for (size_t r = 1; r < expected.size(); r += 3) {
            expected[r][1] = r % 2 == 0 ? std::string(50, 'x') : "";
            grid.setCell(1, static_cast<int>(r), expected[r][1]);
        }
        ASSERT_EQ(RowsOf(grid), expected) << "round " << round;
    }
}

// A row taken out of a grid reads the grid's storage; it must stay readable while it is stored
// elsewhere, and the source must go on working after it.
TEST(TableGridStorage, ATakenRowCanBeStoredInAnotherGrid) {
    TableGrid source = GridOf({{"0", "A"}, {"1", "un"}, {"2", "deux"}, {"3", "trois"}});
    TableGrid target;
    // The target starts with one empty row, so row 2 lands on row 1 and row 1 on row 2.
    for (const int r : {2, 1}) {
        RowCells taken = source.takeRow(r);
        target.appendRow(taken);
    }
    // The target keeps one column, so only column 0 is listed; the taken text in column 1 is
    // stored past the extent and still readable.
    EXPECT_EQ(RowsOf(target), (Rows{{""}, {"2"}, {"1"}}));
    EXPECT_EQ(target.row(1).cell(1), "deux");
    // Taking a row leaves it empty in the source; afterwards the source still accepts writes.
    EXPECT_TRUE(source.row(1).empty());
    source.setCell(1, 1, "encore");
    EXPECT_EQ(RowsOf(source), (Rows{{"0", "A"}, {"", "encore"}, {"", ""}, {"3", "trois"}}));
}

// A line laid straight into the grid's blocks must read exactly as the same line read into a
// row of its own: trailing empty fields dropped, the number in column 0, the separators counted.
TEST(TableGridStorage, ALineLaidIntoTheGridReadsAsARowOfItsOwn) {
    struct Case {
        const char* name;
        std::string number;
        std::string line;
        char separator;
    };
    const std::vector<Case> cases = {
        {"fields", "3", "Dupont;Jean;6A", ';'},
        {"trailing empty fields", "4", "Dupont;;;", ';'},
        {"empty line", "5", "", ';'},
        {"separators only", "6", ";;", ';'},
        {"no separator found", "7", "Dupont,Jean", 0},
        {"empty number and line", "", "", ';'},
        {"empty inner fields", "8", ";a;;b", ';'},
        {"a line longer than a block's quarter", "9", std::string(300000, 'x') + ";y", ';'},
    };
    TableGrid grid;
    for (const auto& c : cases) {
        // Both counts start at 99 so the checks prove that each call writes its count.
        size_t expectedSeparators = 99;
        const RowCells expected =
            RowCells::fromLine(c.number, c.line, c.separator, expectedSeparators);
        size_t separators = 99;
        // The same case is laid in twice, appended as a new row and written over row 0, and each
        // must give the cells of the standalone row.
        grid.appendLine(c.number, c.line, c.separator, separators);
        EXPECT_EQ(separators, expectedSeparators) << c.name;
        EXPECT_EQ(grid.row(grid.rowCount() - 1).cells(), expected.cells()) << c.name;
        grid.setLine(0, c.number, c.line, c.separator, separators);
        EXPECT_EQ(grid.row(0).cells(), expected.cells()) << c.name;
    }
    // Cases are appended in order after row 0, so row 1 is the first case and row 7 the seventh.
    EXPECT_EQ(grid.row(1).cells(), (std::vector<std::string_view>{"3", "Dupont", "Jean", "6A"}));
    // Trailing empty fields are dropped, while the empty inner fields of row 7 are kept.
    EXPECT_EQ(grid.row(2).cells(), (std::vector<std::string_view>{"4", "Dupont"}));
    // An empty number with an empty line gives a row with no cells at all.
    EXPECT_EQ(grid.row(6).cells(), std::vector<std::string_view>{});
    EXPECT_EQ(grid.row(7).cells(), (std::vector<std::string_view>{"8", "", "a", "", "b"}));
}

TEST(TableGridStorage, ACopyHoldsItsOwnCells) {
    TableGrid grid = GridOf({{"0", "A"}, {"1", "un"}});
    grid.setCell(4, 7, "dehors");
    const TableGrid copy = grid;
    grid.setCell(1, 1, "changed");
    // Changing and clearing the original after the copy leaves the copy's cells untouched,
    // including the text stored at (4, 7) past its extent.
    grid.clearAllText();
    EXPECT_EQ(RowsOf(copy), (Rows{{"0", "A"}, {"1", "un"}}));
    EXPECT_EQ(copy.cell(4, 7), "dehors");
}

TEST(InsertGridRowAtTop, EveryRowMovesDownAndRowZeroKeepsItsCells) {
    TableGrid grid = GridOf({{"0", "a", "b"}});
    InsertGridRowAtTop(grid);
    // Row 0 stays in place and a copy of it becomes row 1, pushing every other row down.
    EXPECT_EQ(RowsOf(grid), (Rows{{"0", "a", "b"}, {"0", "a", "b"}}));
    TableGrid three = GridOf({{"h"}, {"1"}, {"2"}});
    three.setCell(1, 1, "kept on row 1");
    InsertGridRowAtTop(three);
    EXPECT_EQ(RowsOf(three), (Rows{{"h"}, {"h"}, {"1"}, {"2"}}));
    // Text past the extent stays on its row index instead of moving down with the rows.
    EXPECT_EQ(three.cell(1, 1), "kept on row 1");
    EXPECT_EQ(three.cell(1, 2), "");
}

TEST(AppendGridRow, IntoAnEmptiedGridTheRowBecomesRowOneUnderAnEmptyHeader) {
    const TableGrid source = GridOf({{"0", "N", "P", "C"}, {"7", "a", "b", "c"}});
    TableGrid target = GridOf({{"x", "y"}, {"z"}});
    EmptyGrid(target);
    // EmptyGrid leaves one column, so appending a four-column row widens the grid and the header
    // gets empty cells.
    AppendGridRow(target, source, 1);
    EXPECT_EQ(RowsOf(target), (Rows{{"", "", "", ""}, {"7", "a", "b", "c"}}));
}

TEST(AppendGridRow, ANarrowerSourceDropsTheTargetsExtraColumnsEverywhere) {
    const TableGrid source = GridOf({{"0", "a", "b"}});
    TableGrid target = GridOf({{"1", "2", "3", "4", "5"}});
    // The target takes the source's three columns, losing its own columns 3 and 4 on every row.
    AppendGridRow(target, source, 0);
    EXPECT_EQ(RowsOf(target), (Rows{{"1", "2", "3"}, {"0", "a", "b"}}));
    target.setColCount(5);
    // Widening again shows those columns empty: their text was discarded, not hidden.
    EXPECT_EQ(target.cell(3, 0), "");
    EXPECT_EQ(target.cell(4, 0), "");
}

TEST(CopyGridRow, CopiesAsManyColumnsAsTheNarrowerGridHas) {
    const TableGrid wide = GridOf({{"a", "b", "", "d", "e"}});
    TableGrid narrow = GridOf({{"x", "y", "z"}});
    // The copy covers the narrower grid's three columns: five to three overwrites all of them, and
    // three to five leaves "d" and "e" in place.
    CopyGridRow(narrow, 0, wide, 0);
    EXPECT_EQ(RowsOf(narrow), (Rows{{"a", "b", ""}}));
    const TableGrid three = GridOf({{"1", "2", "3"}});
    TableGrid five = GridOf({{"a", "b", "c", "d", "e"}});
    CopyGridRow(five, 0, three, 0);
    EXPECT_EQ(RowsOf(five), (Rows{{"1", "2", "3", "d", "e"}}));
}

TEST(FitColumnWidths, SevenPixelsMoreThanTheWidestCellOfTheExtent) {
    TableGrid grid = GridOf({{"header", ""}, {"1", "abc"}});
    grid.setCell(1, 5, "very long text below the extent");
    // With one pixel per byte, "header" is 6 wide, giving 13; "abc" gives 3 + 7 = 10, and the text
    // on row 5 past the extent is ignored.
    FitColumnWidths(grid, OnePixelPerByte);
    EXPECT_EQ(grid.colWidth(0), 13);
    EXPECT_EQ(grid.colWidth(1), 10);
    EmptyGrid(grid);
    FitColumnWidths(grid, OnePixelPerByte);
    // An emptied grid has one empty cell, so its width is 0 + 7.
    EXPECT_EQ(grid.colWidth(0), 7);
}

TEST(EmptyGrid, LeavesNoTextOneCellNoFixedAndColumnZerosWidth) {
    TableGrid grid = GridOf({{"a", "b"}, {"c", "d"}, {"e", "f"}});
    grid.setFixedRows(1);
    grid.setFixedCols(1);
    grid.setColWidth(0, 99);
    grid.setCell(4, 9, "far");
    EmptyGrid(grid);
    EXPECT_EQ(grid.colCount(), 1);
    EXPECT_EQ(grid.rowCount(), 1);
    EXPECT_EQ(grid.fixedRows(), 0);
    EXPECT_EQ(grid.fixedCols(), 0);
    EXPECT_EQ(grid.currentCol(), 0);
    EXPECT_EQ(grid.currentRow(), 0);
    // Column widths survive EmptyGrid, while the text stored far past the extent is discarded, as
    // the regrown grid shows.
    EXPECT_EQ(grid.colWidth(0), 99);
    EXPECT_EQ(grid.cell(0, 0), "");
    grid.setColCount(5);
    grid.setRowCount(10);
    EXPECT_EQ(grid.cell(4, 9), "");
}

TEST(RenumberRows, DataRowsAreNumberedFromOneAndTheHeaderIsLeftAlone) {
    TableGrid grid = GridOf({{"0"}, {"7"}, {"3"}, {""}});
    // Data rows get 1, 2, 3 whatever they held, the empty one included; row 0 keeps its "0".
    RenumberRows(grid);
    EXPECT_EQ(RowsOf(grid), (Rows{{"0"}, {"1"}, {"2"}, {"3"}}));
}

TEST(MoveColumn, CellsAndWidthMoveWithTheColumnAndTheCurrentCellFollowsIt) {
    TableGrid grid = GridOf({{"", "A", "B", "C"}, {"1", "a", "b", "c"}});
    grid.setColWidth(1, 11);
    grid.setCurrentCell(1, 1);
    // Moving column 1 to 3 shifts columns 2 and 3 left; its width of 11 and the current column go
    // with it.
    grid.moveColumn(1, 3);
    EXPECT_EQ(RowsOf(grid), (Rows{{"", "B", "C", "A"}, {"1", "b", "c", "a"}}));
    EXPECT_EQ(grid.colWidth(3), 11);
    EXPECT_EQ(grid.currentCol(), 3);
    grid.moveColumn(3, 1);
    EXPECT_EQ(RowsOf(grid), (Rows{{"", "A", "B", "C"}, {"1", "a", "b", "c"}}));
}

TEST(WithFinalFullStop, AddsAFullStopOnlyAfterACharacterAboveIt) {
    // A final letter or digit gets a full stop; a closing parenthesis, an existing stop or an
    // empty string is left as it is.
    EXPECT_EQ(WithFinalFullStop("Fichier introuvable"), "Fichier introuvable.");
    EXPECT_EQ(WithFinalFullStop("Erreur E/S 28"), "Erreur E/S 28.");
    EXPECT_EQ(WithFinalFullStop("Indice de liste hors limites (-1)"),
              "Indice de liste hors limites (-1)");
    EXPECT_EQ(WithFinalFullStop("D\u00e9j\u00e0."), "D\u00e9j\u00e0.");
    EXPECT_EQ(WithFinalFullStop(""), "");
}

} // namespace
