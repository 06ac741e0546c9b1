// The four compared-field slots: which column of each table each slot compares, the header
// text shown for it, and the double-click rule that fills them.
#pragma once

#include "merge/MergeRun.h"

#include <string>

struct CompareSlots {
    /// Shown text of each slot and side: [slot 0..3][side 0 = table 1, 1 = table 2].
    std::array<std::array<std::string, 2>, 4> names;
    SlotColumns table1Fields{};
    SlotColumns table2Fields{};

    [[nodiscard]] SlotColumns& fieldsOf(int side) {
        return side == 0 ? table1Fields : table2Fields;
    }
};

/// A double-click on column `column` (0 or more) of a table (side 0 or 1): column 0 goes to
/// slot 1, otherwise the first of slots 1-3 whose shown text on this side is empty, else slot
/// 4. The slot takes the column's header text and index; slot 1 sorts the table by the column.
/// Returns the slot filled (1 to 4).
int ChooseCompareField(CompareSlots& slots, int side, TableGrid& table, int column);
/// A clear button: one side (0 or 1) of one slot (1 to 4) loses its text and index.
void ClearCompareField(CompareSlots& slots, int side, int slot);
/// After a table of one side (0 or 1) was loaded again: a slot whose column now heads with
/// another text follows the first column headed with its text; with none, the slot is cleared.
/// Free slots (no text, index 0) stay free. Returns whether a slot was cleared.
bool FollowReloadedTable(CompareSlots& slots, int side, const TableGrid& table);
/// Whether "Démarrer" may now be enabled.
[[nodiscard]] bool StartAllowed(bool tableLoaded, const CompareSlots& slots);
