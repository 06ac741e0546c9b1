// SPDX-License-Identifier: GPL-3.0-or-later
#include "table/DistinctRows.h"

#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

Rows withNumbers(const Rows& cells) {
    Rows rows{{"0", "Nom", "Classe", "Pr\xE9nom"}}; // Prénom
    for (size_t i = 0; i < cells.size(); ++i) {
        rows.push_back({std::to_string(i + 1)});
        rows.back().insert(rows.back().end(), cells[i].begin(), cells[i].end());
    }
    return rows;
}

// Rows share a number exactly when their cells in the chosen columns are the same, whatever the
// other columns hold and however the same letters are cut between the cells.
TEST(DistinctRows, NumbersRowsByTheirChosenCellsInOrderOfFirstSight) {
    const std::vector<std::string> pieces{"", "a", "b", "ab", "ba", "aab", std::string(1, '\0')};
    std::mt19937 random(5);
    Rows cells;
    for (int i = 0; i < 3000; ++i) {
        cells.push_back({pieces[random() % pieces.size()], std::to_string(random() % 1000),
                         pieces[random() % pieces.size()]});
    }
    const TableGrid grid = GridOf(withNumbers(cells));
    const std::vector<int> columns{1, 3};
    const DistinctRows distinct(grid, columns);

    std::map<std::pair<std::string, std::string>, uint32_t> seen;
    std::vector<int> firstRows;
    ASSERT_EQ(distinct.ofRow().size(), cells.size());
    for (size_t i = 0; i < cells.size(); ++i) {
        const auto [it, added] =
            seen.try_emplace({cells[i][0], cells[i][2]}, static_cast<uint32_t>(seen.size()));
        if (added) {
            firstRows.push_back(static_cast<int>(i + 1));
        }
        ASSERT_EQ(distinct.ofRow()[i], it->second) << "row " << i + 1;
    }
    EXPECT_EQ(distinct.firstRows(), firstRows);
    EXPECT_EQ(seen.size(), pieces.size() * pieces.size());
}

TEST(DistinctRows, AHeaderAloneNumbersNothing) {
    const TableGrid grid = GridOf(withNumbers({}));
    const std::vector<int> columns{1, 3};
    const DistinctRows distinct(grid, columns);
    EXPECT_TRUE(distinct.ofRow().empty());
    EXPECT_TRUE(distinct.firstRows().empty());
}

/// The unseeded hash the suggestions once numbered their rows by: FNV-1a over each cell and a
/// mark after it, then a fold of the high bits.
uint64_t formerRowHash(const std::vector<std::string>& cells) {
    uint64_t h = 0xCBF29CE484222325ULL;
    for (const std::string& cell : cells) {
        for (const char c : cell) {
            h = (h ^ static_cast<unsigned char>(c)) * 0x100000001B3ULL;
        }
        h = (h ^ 0x1FF) * 0x100000001B3ULL;
    }
    return h ^ (h >> 29);
}

// Rows written so that the former hash sends them all into the first 64 slots of the table:
// there, each new row walked past every row before it, and numbering the rows took a time
// growing as their square. Placed by the run's keyed hash, they spread as any rows do.
TEST(DistinctRows, RowsCraftedAgainstAnUnseededHashWalkOnlyAFewSlots) {
    constexpr size_t kRows = 1100;
    constexpr uint64_t kSlots = 4096; // the table's size for 1,100 rows
    constexpr uint64_t kCorner = 64;
    std::mt19937 random(11);
    const auto letters = [&](size_t length) {
        std::string text(length, 'A');
        for (char& letter : text) {
            letter = static_cast<char>('A' + random() % 26);
        }
        return text;
    };
    Rows cells;
    while (cells.size() < kRows) {
        std::vector<std::string> row{letters(8), "6e", letters(6)};
        if ((formerRowHash({row[0], row[2]}) & (kSlots - 1)) < kCorner) {
            cells.push_back(std::move(row));
        }
    }
    const TableGrid grid = GridOf(withNumbers(cells));
    const std::vector<int> columns{1, 3};
    const DistinctRows distinct(grid, columns);
    ASSERT_EQ(distinct.firstRows().size(), kRows);
    // 1,100 rows over 4,096 slots: the longest walk is rarely above 15 slots, and 64 would be a
    // one-in-billions event; crowded into the corner, the last rows walk past a thousand.
    EXPECT_LE(distinct.longestProbe(), 64U);
}

} // namespace
