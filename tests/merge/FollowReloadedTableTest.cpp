// SPDX-License-Identifier: GPL-3.0-or-later
#include "merge/CompareSlots.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

namespace {

// Slots chosen on a first table 2 ("NOM" in column 1, "PRENOM" in 2, "Classe" in 3), then the
// table reloaded from another file.
struct ReloadCase {
    std::string name;
    std::vector<std::string> newHeader; // the reloaded table's row 0, column 0 first
    SlotColumns expectedColumns;
    std::array<std::string, 4> expectedNames;
    bool cleared;
};

class SlotsAfterReload : public testing::TestWithParam<ReloadCase> {};

TEST_P(SlotsAfterReload, SlotsFollowTheirHeaderOrAreCleared) {
    TableGrid first = GridOf({{"0", "NOM", "PRENOM", "Classe"}, {"1", "a", "b", "c"}});
    CompareSlots slots;
    ChooseCompareField(slots, Side::Table1, first, 2); // the other side stays as chosen
    ChooseCompareField(slots, Side::Table2, first, 1);
    ChooseCompareField(slots, Side::Table2, first, 2);
    ChooseCompareField(slots, Side::Table2, first, 3);
    const CompareSlots before = slots;

    std::vector<std::string> dataRow(GetParam().newHeader.size(), "x");
    dataRow[0] = "1";
    const TableGrid reloaded = GridOf({GetParam().newHeader, dataRow});
    EXPECT_EQ(FollowReloadedTable(slots, Side::Table2, reloaded), GetParam().cleared);

    EXPECT_EQ(slots.table2Fields, GetParam().expectedColumns);
    for (size_t s = 0; s < 4; ++s) {
        EXPECT_EQ(slots.names[s][1], GetParam().expectedNames[s]) << "slot " << s + 1;
    }
    EXPECT_EQ(slots.table1Fields, before.table1Fields);
    EXPECT_EQ(slots.names[0][0], before.names[0][0]);
    EXPECT_EQ(StartAllowed(true, slots), !slots.names[0][1].empty());
}

INSTANTIATE_TEST_SUITE_P(
    CompareSlots, SlotsAfterReload,
    testing::Values(
        ReloadCase{"SameHeaderKeepsEverySlot",
                   {"0", "NOM", "PRENOM", "Classe"},
                   {1, 2, 3, 0},
                   {"NOM", "PRENOM", "Classe", ""},
                   false},
        ReloadCase{"MovedColumnsAreFollowed",
                   {"0", "RNE", "Classe", "NOM", "PRENOM"},
                   {3, 4, 2, 0},
                   {"NOM", "PRENOM", "Classe", ""},
                   false},
        // The first column of that name is taken, as a double-click on the left-most would.
        ReloadCase{"TwoColumnsOfTheNameTheFirstIsTaken",
                   {"0", "PRENOM", "NOM", "NOM", "Classe"},
                   {2, 1, 4, 0},
                   {"NOM", "PRENOM", "Classe", ""},
                   false},
        ReloadCase{"AHeaderGoneClearsItsSlotOnly",
                   {"0", "RNE", "PRENOM", "Classe"},
                   {0, 2, 3, 0},
                   {"", "PRENOM", "Classe", ""},
                   true},
        // Fewer columns: the index past the last column no longer names anything.
        ReloadCase{
            "FewerColumnsClearWhatIsGone", {"0", "NOM"}, {1, 0, 0, 0}, {"NOM", "", "", ""}, true},
        // Header text compared byte for byte: another case is another field.
        ReloadCase{"CaseMatters",
                   {"0", "Nom", "PRENOM", "Classe"},
                   {0, 2, 3, 0},
                   {"", "PRENOM", "Classe", ""},
                   true}),
    [](const auto& info) { return info.param.name; });

TEST(FollowReloadedTableColumnZero, TheRowNumberColumnStaysChosenAcrossLoads) {
    TableGrid first = GridOf({{"0", "NOM"}, {"1", "a"}});
    CompareSlots slots;
    ChooseCompareField(slots, Side::Table1, first, 0);
    const TableGrid reloaded = GridOf({{"0", "RNE", "UID"}, {"1", "r", "u"}});
    EXPECT_FALSE(FollowReloadedTable(slots, Side::Table1, reloaded));
    EXPECT_EQ(slots.names[0][0], "0");
    EXPECT_EQ(slots.table1Fields[0], 0);
}

} // namespace
