#include "merge/CompareSlots.h"

#include "table/SortGridByColumn.h"

#include <cassert>

int ChooseCompareField(CompareSlots& slots, int side, TableGrid& table, int column) {
    assert(side == 0 || side == 1);
    assert(column >= 0);
    int slot = 4;
    if (column == 0) {
        slot = 1;
    } else {
        for (int s = 1; s <= 3; ++s) {
            if (slots.names[static_cast<size_t>(s - 1)][static_cast<size_t>(side)].empty()) {
                slot = s;
                break;
            }
        }
    }
    slots.names[static_cast<size_t>(slot - 1)][static_cast<size_t>(side)] =
        std::string(table.cell(column, 0));
    slots.fieldsOf(side)[static_cast<size_t>(slot - 1)] = column;
    if (slot == 1) {
        SortGridByColumn(table, column);
    }
    return slot;
}

void ClearCompareField(CompareSlots& slots, int side, int slot) {
    assert(side == 0 || side == 1);
    assert(slot >= 1 && slot <= 4);
    slots.names[static_cast<size_t>(slot - 1)][static_cast<size_t>(side)].clear();
    slots.fieldsOf(side)[static_cast<size_t>(slot - 1)] = 0;
}

bool FollowReloadedTable(CompareSlots& slots, int side, const TableGrid& table) {
    bool cleared = false;
    for (int slot = 1; slot <= 4; ++slot) {
        std::string& name = slots.names[static_cast<size_t>(slot - 1)][static_cast<size_t>(side)];
        int& column = slots.fieldsOf(side)[static_cast<size_t>(slot - 1)];
        const bool isFree = name.empty() && column == 0;
        const bool stillHeadsItsColumn = column < table.colCount() && table.cell(column, 0) == name;
        if (isFree || stillHeadsItsColumn) {
            continue;
        }
        int follows = 0;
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
    return tableLoaded && !slots.names[0][0].empty() && !slots.names[0][1].empty();
}
