// SPDX-License-Identifier: GPL-3.0-or-later
#include "table/SortGridByColumn.h"
#include "support/ReferenceSort.h"
#include "support/TestFiles.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <random>
#include <unicode/locid.h>

namespace {

class SortGridByColumnTest : public testing::Test {
protected:
    void SetUp() override {
        UErrorCode status = U_ZERO_ERROR;
        saved_ = icu::Locale::getDefault();
        icu::Locale::setDefault(icu::Locale("fr_FR"), status);
    }
    void TearDown() override {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(saved_, status);
    }

private:
    icu::Locale saved_;
};

/// A table whose column 1 holds the keys and column 2 a tag naming the original row.
TableGrid keyedTable(const std::vector<std::string>& keys) {
    Rows rows{{"0", "Key", "Tag"}};
    for (size_t i = 0; i < keys.size(); ++i) {
        std::string tag = "r";
        tag += std::to_string(i + 1);
        rows.push_back({std::to_string(i + 1), keys[i], tag});
    }
    return GridOf(rows);
}

std::vector<std::string> column(const TableGrid& grid, int c) {
    std::vector<std::string> values;
    for (int r = 1; r < grid.rowCount(); ++r) {
        values.emplace_back(grid.cell(c, r));
    }
    return values;
}

TEST_F(SortGridByColumnTest, CaseNeverDecides) {
    TableGrid grid = keyedTable({"B", "a", "C"});
    SortGridByColumn(grid, 1);
    EXPECT_EQ(column(grid, 1), (std::vector<std::string>{"a", "B", "C"}));
    EXPECT_EQ(column(grid, 0), (std::vector<std::string>{"1", "2", "3"}));
}

TEST_F(SortGridByColumnTest, EqualKeysFollowTheirRowNumberReadAsText) {
    TableGrid grid = keyedTable(std::vector<std::string>(12, "Dupont"));
    SortGridByColumn(grid, 1);
    EXPECT_EQ(column(grid, 2), (std::vector<std::string>{"r1", "r10", "r11", "r12", "r2", "r3",
                                                         "r4", "r5", "r6", "r7", "r8", "r9"}));
    EXPECT_EQ(column(grid, 0).back(), "12");
    // The numbers are new texts now, so a second sort moves rows again.
    SortGridByColumn(grid, 1);
    EXPECT_EQ(column(grid, 2), (std::vector<std::string>{"r1", "r7", "r8", "r9", "r10", "r11",
                                                         "r12", "r2", "r3", "r4", "r5", "r6"}));
}

TEST_F(SortGridByColumnTest, AccentsOnlyWeighWhenEverythingElseIsEqual) {
    std::vector<std::string> keys(12, "Zola");
    keys[2] = "Elise";
    keys[11] = "\xC9lise"; // Élise
    TableGrid grid = keyedTable(keys);
    SortGridByColumn(grid, 1);
    EXPECT_EQ(column(grid, 2)[0], "r12");
    EXPECT_EQ(column(grid, 2)[1], "r3");
}

TEST_F(SortGridByColumnTest, ColumnZeroOrdersByNumberAsText) {
    TableGrid grid = keyedTable(std::vector<std::string>(21, "x"));
    SortGridByColumn(grid, 0);
    const auto tags = column(grid, 2);
    EXPECT_EQ(std::vector<std::string>(tags.begin(), tags.begin() + 13),
              (std::vector<std::string>{"r1", "r10", "r11", "r12", "r13", "r14", "r15", "r16",
                                        "r17", "r18", "r19", "r2", "r20"}));
    EXPECT_EQ(column(grid, 0)[12], "13");
}

TEST_F(SortGridByColumnTest, SignsComeBeforeDigitsAndLetters) {
    TableGrid grid = keyedTable({"Dupont", "", "Dup", "7", "b"});
    SortGridByColumn(grid, 1);
    EXPECT_EQ(column(grid, 2), (std::vector<std::string>{"r2", "r4", "r5", "r3", "r1"}));
}

TEST_F(SortGridByColumnTest, EmptyDataCellsBecomeASpaceAndTheHeaderKeepsItsEmptyCells) {
    TableGrid grid = GridOf({{"0", "", "H"}, {"1", "b", ""}, {"2", "a", ""}});
    SortGridByColumn(grid, 1);
    EXPECT_EQ(RowsOf(grid), (Rows{{"0", "", "H"}, {"1", "a", " "}, {"2", "b", " "}}));
}

TEST_F(SortGridByColumnTest, SmallTables) {
    TableGrid headerOnly = GridOf({{"0", "", "H"}});
    SortGridByColumn(headerOnly, 1);
    EXPECT_EQ(RowsOf(headerOnly), (Rows{{"0", "", "H"}}));
    TableGrid oneRow = GridOf({{"0", "A", "B"}, {"9", "", "x"}});
    SortGridByColumn(oneRow, 2);
    EXPECT_EQ(RowsOf(oneRow), (Rows{{"0", "A", "B"}, {"1", " ", "x"}}));
}

TEST_F(SortGridByColumnTest, AnAtSignInTheKeyLeavesTheCellsWhole) {
    TableGrid grid = keyedTable({"zoe@ecole.fr", "alice@ecole.fr", "marc@ac.fr"});
    SortGridByColumn(grid, 1);
    EXPECT_EQ(column(grid, 1),
              (std::vector<std::string>{"alice@ecole.fr", "marc@ac.fr", "zoe@ecole.fr"}));
    EXPECT_EQ(column(grid, 2), (std::vector<std::string>{"r2", "r3", "r1"}));
    EXPECT_EQ(column(grid, 0), (std::vector<std::string>{"1", "2", "3"}));
}

TEST_F(SortGridByColumnTest, SortingChangesNothingButTheCells) {
    TableGrid grid = keyedTable({"b", "a"});
    grid.setColWidth(1, 50);
    grid.setFixedRows(1);
    SortGridByColumn(grid, 1);
    EXPECT_EQ(grid.colCount(), 3);
    EXPECT_EQ(grid.rowCount(), 3);
    EXPECT_EQ(grid.fixedRows(), 1);
    EXPECT_EQ(grid.colWidth(1), 50);
}

// Under LC_ALL=C ICU's default locale is en_US_POSIX, which orders ASCII by code point; the
// sort must still ignore case there.
TEST_F(SortGridByColumnTest, PosixLocaleStillIgnoresCase) {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale("en_US_POSIX"), status);
    TableGrid grid = keyedTable({"B", "a", "@x", "1"});
    SortGridByColumn(grid, 1);
    EXPECT_EQ(column(grid, 1), (std::vector<std::string>{"@x", "1", "a", "B"}));
}

// Collating each distinct key once must order rows exactly as collating every row's whole
// composite text does: in the French locale and in the one ICU gives LC_ALL=C, with the rows
// numbered 1..n as after a load, with other distinct numbers (rows copied from another table)
// and with numbers repeated.
TEST_F(SortGridByColumnTest, QuickOrderEqualsTheWholeTextOrder) {
    const std::vector<std::string> pieces = {
        "a", "A", "\xE9", "\xC9", "e",  "E", "-", "'",  " ",    "_",   "1",   "9",
        "0", "z", "\xE7", "\x9C", "oe", ".", "",  "\t", "\xA0", "Dup", "ont", "\x01"};
    enum class Numbers { OneToN, Distinct, Repeated };
    std::mt19937 random(11);
    for (const char* locale : {"fr_FR", "en_US_POSIX"}) {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(icu::Locale(locale), status);
        for (int round = 0; round < 300; ++round) {
            const int rows = 1 + static_cast<int>(random() % (round % 5 == 0 ? 150 : 30));
            const auto numbers = static_cast<Numbers>(round % 3);
            Rows cells{{"0", "K", "V"}};
            for (int r = 1; r <= rows; ++r) {
                std::string key;
                for (unsigned k = random() % 4; k > 0; --k) {
                    key += pieces[random() % pieces.size()];
                }
                const int number = numbers == Numbers::OneToN ? r
                                   : numbers == Numbers::Distinct
                                       ? r * 7 + 1000
                                       : 1 + static_cast<int>(random() % 5);
                cells.push_back({std::to_string(number), key, std::to_string(random() % 3)});
            }
            if (numbers == Numbers::Distinct) {
                std::shuffle(cells.begin() + 1, cells.end(), random);
            }
            const TableGrid grid = GridOf(cells);
            for (const int column : {0, 1, 2}) {
                ASSERT_EQ(SortOrderOfRows(grid, column), SortOrderOfRowsByWholeText(grid, column))
                    << locale << " round " << round << " column " << column;
            }
        }
    }
}

// The quick order keeps a copy of each distinct key, in blocks of 64 KiB: keys that fill blocks
// many times over, keys longer than a block, and keys that differ only in their last letters,
// each seen again after many others were copied.
TEST_F(SortGridByColumnTest, QuickOrderOfLongRepeatedKeys) {
    std::mt19937 random(3);
    std::vector<std::string> distinct;
    for (int k = 0; k < 120; ++k) {
        const size_t length = k % 40 == 0 ? 70000 + random() % 70000 : 200 + random() % 3000;
        std::string key(length, 'm');
        for (char& c : key) {
            c = static_cast<char>('a' + random() % 3);
        }
        distinct.push_back(key);
        key.back() = key.back() == 'z' ? 'y' : 'z'; // a twin differing in its last letter
        distinct.push_back(key);
    }
    Rows cells{{"0", "K"}};
    for (int r = 1; r <= 600; ++r) {
        cells.push_back({std::to_string(r), distinct[random() % distinct.size()]});
    }
    const TableGrid grid = GridOf(cells);
    ASSERT_EQ(SortOrderOfRows(grid, 1), SortOrderOfRowsByWholeText(grid, 1));
}

// Sorting twice by the same column: the second sort meets rows numbered 1..n that the first one
// laid out anew, empty keys turned into spaces.
TEST_F(SortGridByColumnTest, ASecondSortSeesTheRowsOfTheFirst) {
    std::vector<std::string> keys;
    for (int i = 0; i < 120; ++i) {
        keys.push_back(i % 7 == 0 ? "" : std::string(1, static_cast<char>('a' + i % 5)));
    }
    TableGrid grid = keyedTable(keys);
    std::vector<std::string> numbers;
    for (int r = 1; r <= 120; ++r) {
        numbers.push_back(std::to_string(r));
    }
    for (int pass = 0; pass < 2; ++pass) {
        const std::vector<std::string> tags = column(grid, 2);
        std::vector<std::string> expected;
        for (const int r : SortOrderOfRowsByWholeText(grid, 1)) {
            expected.push_back(tags[static_cast<size_t>(r - 1)]);
        }
        SortGridByColumn(grid, 1);
        EXPECT_EQ(column(grid, 2), expected) << "pass " << pass;
        EXPECT_EQ(column(grid, 0), numbers) << "pass " << pass;
    }
}

// A table already in order (or nearly) is laid out in one pass down its rows: each row still
// gets its number and its spaces, whatever becomes of the former rows.
TEST_F(SortGridByColumnTest, ATableAlreadyInOrderIsRewrittenAsWell) {
    Rows inOrder{{"0", "Key", "Tag", "Empty"}};
    Rows expected{inOrder[0]};
    for (int r = 1; r <= 3000; ++r) {
        char key[16];
        std::snprintf(key, sizeof key, "k%05d", r);
        const std::string tag = r % 2 == 0 ? "" : "t" + std::to_string(r);
        inOrder.push_back({std::to_string(r), key, tag, ""});
        expected.push_back({std::to_string(r), key, tag.empty() ? " " : tag, " "});
    }
    // Two rows swapped: one step back in an order that otherwise follows the rows.
    Rows rows = inOrder;
    std::swap(rows[100], rows[101]);
    for (const auto formerRows : {TableGrid::FormerRows::Kept, TableGrid::FormerRows::Dropped}) {
        TableGrid grid = GridOf(rows);
        SortGridByColumn(grid, 1, formerRows);
        EXPECT_EQ(RowsOf(grid), expected);
    }
}

// A table of many megabytes is laid out anew through several buckets of new places: every row
// lands in its place with its cells rewritten, whether the former rows are kept until the end
// or dropped as they are copied. Empty cells fall at the start, the middle and the end of rows,
// one row is long enough for a block of its own and one holds text beyond the last column.
TEST_F(SortGridByColumnTest, ALargeTableLandsRowByRowWhateverBecomesOfTheFormerRows) {
    constexpr int kRows = 150000;
    std::mt19937 random(7);
    Rows rows{{"0", "Key", "Tag", "A", "B", "C"}};
    for (int r = 1; r <= kRows; ++r) {
        const unsigned draw = random();
        std::string key =
            std::string(1, static_cast<char>('a' + draw % 26)) + std::to_string(draw % 1000);
        std::string filler(20 + draw % 40, static_cast<char>('k' + draw % 7));
        rows.push_back({std::to_string(r), draw % 11 == 0 ? "" : key, "t" + std::to_string(r),
                        draw % 5 == 0 ? "" : filler, draw % 3 == 0 ? "" : "b", filler});
    }
    rows[kRows / 2][5] = std::string(300000, 'L');
    TableGrid kept = GridOf(rows);
    kept.setCell(9, 1234, "beyond");

    Rows expected{rows[0]};
    const std::vector<int> order = SortOrderOfRows(kept, 1);
    ASSERT_EQ(order.size(), static_cast<size_t>(kRows));
    for (size_t i = 0; i < order.size(); ++i) {
        std::vector<std::string> row = rows[static_cast<size_t>(order[i])];
        row[0] = std::to_string(i + 1);
        for (size_t c = 1; c < row.size(); ++c) {
            if (row[c].empty()) {
                row[c] = " ";
            }
        }
        expected.push_back(row);
    }

    TableGrid dropped = kept;
    SortGridByColumn(kept, 1, TableGrid::FormerRows::Kept);
    SortGridByColumn(dropped, 1, TableGrid::FormerRows::Dropped);
    for (const TableGrid* grid : {&kept, &dropped}) {
        ASSERT_EQ(grid->rowCount(), kRows + 1);
        for (int r = 0; r <= kRows; ++r) {
            const auto& want = expected[static_cast<size_t>(r)];
            ASSERT_EQ(grid->row(r).size(), want.size()) << "row " << r;
            for (size_t c = 0; c < want.size(); ++c) {
                ASSERT_EQ(grid->cell(static_cast<int>(c), r), want[c]) << "row " << r;
            }
        }
    }
}

} // namespace
