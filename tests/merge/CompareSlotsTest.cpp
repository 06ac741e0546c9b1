// SPDX-License-Identifier: GPL-3.0-or-later
#include "merge/CompareSlots.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

namespace {

// Column 3 has an empty header, and the rows are out of order on both Nom and Classe.
TableGrid table() {
    return GridOf({{"0", "Nom", "Pr\xE9nom", "", "Classe"},
                   {"1", "b", "x", "", "6A"},
                   {"2", "a", "y", "", "5B"}});
}

// Choosing a column sorts that table by it: t1 gets "a" before "b", and t2 gets "5B" before "6A".
// Start needs slot 1 set on both sides, and also needs its first argument to be true.
TEST(CompareSlots, SlotOneSortsItsTableAndBothSidesEnableStart) {
    TableGrid t1 = table();
    TableGrid t2 = table();
    CompareSlots slots;
    EXPECT_EQ(ChooseCompareField(slots, Side::Table1, t1, 1), 1);
    EXPECT_EQ(t1.cell(1, 1), "a");
    EXPECT_FALSE(StartAllowed(true, slots));
    EXPECT_EQ(ChooseCompareField(slots, Side::Table2, t2, 4), 1);
    EXPECT_EQ(t2.cell(4, 1), "5B");
    EXPECT_TRUE(StartAllowed(true, slots));
    EXPECT_FALSE(StartAllowed(false, slots));
    EXPECT_EQ(slots.names[0][0], "Nom");
    EXPECT_EQ(slots.table2Fields[0], 4);
}

// Each choice takes the first free slot, even for a column already chosen. With all four slots
// full, a fifth choice overwrites slot 4. Choices into later slots leave the row order as the
// second choice left it. Clearing slot 2 zeroes it, so the next choice refills it.
TEST(CompareSlots, FillingOrderClearingAndTheFifthChoice) {
    TableGrid t1 = table();
    CompareSlots slots;
    EXPECT_EQ(ChooseCompareField(slots, Side::Table1, t1, 1), 1);
    EXPECT_EQ(ChooseCompareField(slots, Side::Table1, t1, 1), 2);
    const std::string afterSecond = RowsOf(t1)[1][1];
    EXPECT_EQ(ChooseCompareField(slots, Side::Table1, t1, 2), 3);
    EXPECT_EQ(ChooseCompareField(slots, Side::Table1, t1, 4), 4);
    EXPECT_EQ(ChooseCompareField(slots, Side::Table1, t1, 2), 4);
    EXPECT_EQ(slots.table1Fields, (SlotColumns{1, 1, 2, 2}));
    EXPECT_EQ(RowsOf(t1)[1][1], afterSecond);
    ClearCompareField(slots, Side::Table1, 2);
    EXPECT_EQ(slots.table1Fields[1], 0);
    EXPECT_EQ(ChooseCompareField(slots, Side::Table1, t1, 4), 2);
}

// Column 0 goes to slot 1 and replaces the earlier choice there, recording its header "0" as the
// name.
TEST(CompareSlots, ColumnZeroAlwaysTakesSlotOneWithItsHeaderText) {
    TableGrid t1 = table();
    CompareSlots slots;
    ChooseCompareField(slots, Side::Table1, t1, 1);
    EXPECT_EQ(ChooseCompareField(slots, Side::Table1, t1, 0), 1);
    EXPECT_EQ(slots.names[0][0], "0");
    EXPECT_EQ(slots.table1Fields[0], 0);
}

// The column with an empty header is stored in slot 2, but its empty name lets the next choice
// overwrite that slot.
TEST(CompareSlots, AnEmptyHeaderLeavesTheSlotLookingFree) {
    TableGrid t1 = table();
    CompareSlots slots;
    ChooseCompareField(slots, Side::Table1, t1, 1);
    EXPECT_EQ(ChooseCompareField(slots, Side::Table1, t1, 3), 2);
    EXPECT_EQ(slots.table1Fields[1], 3);
    EXPECT_EQ(ChooseCompareField(slots, Side::Table1, t1, 4), 2);
    EXPECT_EQ(slots.table1Fields[1], 4);
}

TEST(CompareSlots, ANeverLoadedGridGivesAnEmptySlotOne) {
    TableGrid empty;
    CompareSlots slots;
    // A never-loaded grid gives slot 1 an empty name, which is not enough to allow the start.
    EXPECT_EQ(ChooseCompareField(slots, Side::Table1, empty, 0), 1);
    EXPECT_EQ(slots.names[0][0], "");
    EXPECT_FALSE(StartAllowed(true, slots));
}

/// A slot compares only when both tables name a column for it; its number counts from 1.
TEST(CompareSlots, UsedSlotsAreThoseSetOnBothSides) {
    // In the tables, 0 means a slot is unset. Used slots come back in slot order, with numbers
    // from 1.
    struct Case {
        SlotColumns table1;
        SlotColumns table2;
        std::vector<std::array<int, 3>> used; // slot, column 1, column 2
    };
    const std::vector<Case> cases = {
        {{0, 0, 0, 0}, {0, 0, 0, 0}, {}},
        {{3, 0, 0, 0}, {5, 0, 0, 0}, {{1, 3, 5}}},
        {{3, 2, 0, 0}, {5, 0, 0, 0}, {{1, 3, 5}}},            // one side only: not compared
        {{0, 2, 0, 7}, {0, 4, 1, 7}, {{2, 2, 4}, {4, 7, 7}}}, // gaps keep their numbers
        {{1, 2, 3, 4}, {4, 3, 2, 1}, {{1, 1, 4}, {2, 2, 3}, {3, 3, 2}, {4, 4, 1}}},
    };
    for (const Case& c : cases) {
        std::vector<std::array<int, 3>> used;
        for (const SlotInUse& slot : UsedSlots(c.table1, c.table2)) {
            used.push_back({slot.slot, slot.column1, slot.column2});
        }
        EXPECT_EQ(used, c.used);
    }
}

} // namespace
