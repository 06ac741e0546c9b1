#include "merge/CompareSlots.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

namespace {

TableGrid table() {
    return GridOf({{"0", "Nom", "Pr\xE9nom", "", "Classe"},
                   {"1", "b", "x", "", "6A"},
                   {"2", "a", "y", "", "5B"}});
}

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

TEST(CompareSlots, ColumnZeroAlwaysTakesSlotOneWithItsHeaderText) {
    TableGrid t1 = table();
    CompareSlots slots;
    ChooseCompareField(slots, Side::Table1, t1, 1);
    EXPECT_EQ(ChooseCompareField(slots, Side::Table1, t1, 0), 1);
    EXPECT_EQ(slots.names[0][0], "0");
    EXPECT_EQ(slots.table1Fields[0], 0);
}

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
    EXPECT_EQ(ChooseCompareField(slots, Side::Table1, empty, 0), 1);
    EXPECT_EQ(slots.names[0][0], "");
    EXPECT_FALSE(StartAllowed(true, slots));
}

} // namespace
