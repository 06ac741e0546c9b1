// SPDX-License-Identifier: GPL-3.0-or-later
#include "merge/CompareSlots.h"

#include "table/SortGridByColumn.h"

#include <cassert>

int ChooseCompareField(CompareSlots& slots, Side side, TableGrid& table, int column) {
    assert(column >= 0);
    // Stays 4 when slots 1 to 3 all have text on this side, so slot 4 is overwritten each time
    // after that.
    int slot = kSlotCount;
    // Column 0 always goes to slot 1 and replaces whatever slot 1 held.
    if (column == 0) {
        slot = 1;
    } else {
        for (int s = 1; s < kSlotCount; ++s) {
            if (slots.nameOf(s, side).empty()) {
                slot = s;
                break;
            }
        }
    }
    slots.nameOf(slot, side) = std::string(table.cell(column, 0));
    slots.columnOf(slot, side) = column;
    // Slot 1 is the sort key: the table is reordered by its column as soon as it is chosen.
    if (slot == 1) {
        SortGridByColumn(table, column);
    }
    return slot;
}

void ClearCompareField(CompareSlots& slots, Side side, int slot) {
    slots.nameOf(slot, side).clear();
    slots.columnOf(slot, side) = 0;
}

bool FollowReloadedTable(CompareSlots& slots, Side side, const TableGrid& table) {
    bool cleared = false;
    for (int slot = 1; slot <= kSlotCount; ++slot) {
        std::string& name = slots.nameOf(slot, side);
        int& column = slots.columnOf(slot, side);
        const bool isFree = name.empty() && column == 0;
        // The bound test comes first, so a column past the reloaded table's end is never read.
        const bool stillHeadsItsColumn = column < table.colCount() && table.cell(column, 0) == name;
        if (isFree || stillHeadsItsColumn) {
            continue;
        }
        int follows = 0;
        // The search starts at column 1, so a name that now heads only column 0 is not followed.
        // The first match wins.
        for (int c = 1; c < table.colCount() && follows == 0; ++c) {
            if (table.cell(c, 0) == name) {
                follows = c;
            }
        }
        if (follows != 0) {
            column = follows;
        } else {
            ClearCompareField(slots, side, slot);
            cleared = true;
        }
    }
    return cleared;
}

bool StartAllowed(bool tableLoaded, const CompareSlots& slots) {
    const std::string& first1 = slots.names[SlotIndex(1)][SideIndex(Side::Table1)];
    const std::string& first2 = slots.names[SlotIndex(1)][SideIndex(Side::Table2)];
    // Only slot 1 must be filled on both sides; the other slots may stay empty.
    return tableLoaded && !first1.empty() && !first2.empty();
}
