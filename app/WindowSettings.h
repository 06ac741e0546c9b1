// SPDX-License-Identifier: GPL-3.0-or-later
// What the window remembers from one run to the next, in one settings file: the files and
// folders last used, and, for each pair of table layouts met before, the compared fields, the
// ticked fields and the three comparison options chosen for it.
#pragma once

#include "merge/CompareSlots.h"
#include "merge/SlotColumns.h"
#include "table/TableGrid.h"

#include <QString>

#include <array>
#include <optional>
#include <vector>

/// The file the settings live in (an INI file in the user's configuration folder).
[[nodiscard]] QString WindowSettingsFile();

/// The path of the table last loaded on this side, or empty.
[[nodiscard]] QString LastTableFile(Side side);
void RememberTableFile(Side side, const QString& path);
/// The folder a table was last saved in, or empty.
[[nodiscard]] QString LastSaveFolder();
void RememberSaveFolder(const QString& folder);

/// A pair of table layouts: the two header lines, as one key (a digest, so the settings file
/// holds no field name of a school's tables in its keys).
[[nodiscard]] QString LayoutPairKey(const TableGrid& table1, const TableGrid& table2);

/// The choices made on one pair of layouts.
struct LayoutChoices {
    /// Per slot (1 to 4, at SlotIndex) and side (at SideIndex): the column chosen, or none when
    /// that side of the slot was free.
    std::array<std::array<std::optional<int>, 2>, kSlotCount> columns{};
    /// The ticked items of each field list, by position.
    std::vector<int> ticked1;
    std::vector<int> ticked2;
    /// "supprimer espace", "Remplacer caractères spéciaux", "arrêt 1er espace".
    std::array<bool, 3> options{true, true, false};

    bool operator==(const LayoutChoices&) const = default;
};

/// The choices last kept for this pair of layouts, if any.
[[nodiscard]] std::optional<LayoutChoices> RememberedChoices(const QString& layoutKey);
void RememberChoices(const QString& layoutKey, const LayoutChoices& choices);

/// Forgets everything the window remembers ("Réinitialiser les réglages").
void ForgetWindowSettings();
