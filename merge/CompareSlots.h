// SPDX-License-Identifier: GPL-3.0-or-later
// The four compared-field slots: which column of each table each slot compares, the header
// text shown for it, and the double-click rule that fills them.
#pragma once

#include "merge/MergeRun.h"

#include <string>

/// The table a slot's side compares.
enum class Side { Table1, Table2 };

/// The entry of a side in an array kept per side (the slot grid's columns, the names).
[[nodiscard]] constexpr size_t SideIndex(Side side) {
    return side == Side::Table1 ? 0 : 1;
}

struct CompareSlots {
    /// Shown text of each slot and side: [SlotIndex(slot)][SideIndex(side)].
    std::array<std::array<std::string, 2>, 4> names;
    SlotColumns table1Fields{};
    SlotColumns table2Fields{};

    [[nodiscard]] SlotColumns& fieldsOf(Side side) {
        return side == Side::Table1 ? table1Fields : table2Fields;
    }
    /// The shown text of one side of a slot (1 to 4).
    [[nodiscard]] std::string& nameOf(int slot, Side side) {
        return names[SlotIndex(slot)][SideIndex(side)];
    }
    /// The column one side of a slot (1 to 4) compares; 0 = none.
    [[nodiscard]] int& columnOf(int slot, Side side) { return fieldsOf(side)[SlotIndex(slot)]; }
};

/// A double-click on column `column` (0 or more) of a side's table: column 0 goes to slot 1,
/// otherwise the first of slots 1-3 whose shown text on this side is empty, else slot 4. The
/// slot takes the column's header text and index; slot 1 sorts the table by the column.
/// Returns the slot filled (1 to 4).
int ChooseCompareField(CompareSlots& slots, Side side, TableGrid& table, int column);
/// A clear button: one side of one slot (1 to 4) loses its text and index.
void ClearCompareField(CompareSlots& slots, Side side, int slot);
/// After a side's table was loaded again: a slot whose column now heads with another text
/// follows the first column headed with its text; with none, the slot is cleared. Free slots (no
/// text, index 0) stay free. Returns whether a slot was cleared.
bool FollowReloadedTable(CompareSlots& slots, Side side, const TableGrid& table);
/// Whether "Démarrer" may now be enabled.
[[nodiscard]] bool StartAllowed(bool tableLoaded, const CompareSlots& slots);
