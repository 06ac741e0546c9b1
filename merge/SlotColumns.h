// SPDX-License-Identifier: GPL-3.0-or-later
// The four compared-field slots as column numbers, with the rules every user of them shares: a
// slot's number (1 to 4, as the window shows them) and its entry, and which slots are in use.
#pragma once

#include <array>
#include <cassert>
#include <cstddef>
#include <vector>

/// Column index chosen for each of the four compared-field slots; 0 = none.
using SlotColumns = std::array<int, 4>;

/// The number of compared-field slots.
constexpr int kSlotCount = 4;

/// The entry of slot `slot` (1 to 4) in a SlotColumns or any other array kept per slot.
[[nodiscard]] constexpr size_t SlotIndex(int slot) {
    assert(slot >= 1 && slot <= kSlotCount);
    return static_cast<size_t>(slot - 1);
}

/// A slot in use: its number and the column it compares in each table.
struct SlotInUse {
    int slot;
    int column1;
    int column2;
};

/// The slots in use, ascending: a slot compares only when its column is set in both tables.
[[nodiscard]] inline std::vector<SlotInUse> UsedSlots(const SlotColumns& table1Fields,
                                                      const SlotColumns& table2Fields) {
    std::vector<SlotInUse> used;
    for (int slot = 1; slot <= kSlotCount; ++slot) {
        const size_t at = SlotIndex(slot);
        if (table1Fields[at] != 0 && table2Fields[at] != 0) {
            used.push_back({slot, table1Fields[at], table2Fields[at]});
        }
    }
    return used;
}
