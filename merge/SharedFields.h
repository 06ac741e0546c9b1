// SPDX-License-Identifier: GPL-3.0-or-later
// The fields two tables share beyond the compared ones: a birth date on each side, a class or
// group whose values both sides use, an identifier. Found by what the columns hold (their
// headers only break ties), used by the suggestions alone: the exact merge never reads them.
#pragma once

#include "table/TableGrid.h"

#include <string>
#include <vector>

/// What a shared field holds, which decides how two of its values are compared.
enum class SharedKind {
    Date,  ///< calendar days, read in any of the usual forms
    Group, ///< a class or group: few values, most of them found on both sides
    Code,  ///< an identifier: nearly one value per row
};

/// A column of each table that holds the same thing.
struct SharedField {
    int column1 = 0;
    int column2 = 0;
    SharedKind kind = SharedKind::Group;

    bool operator==(const SharedField&) const = default;
};

/// What a column's values look like, as far as they tell its kind.
[[nodiscard]] SharedKind KindOfColumns(const TableGrid& grid1, int column1, const TableGrid& grid2,
                                       int column2);

/// The fields the two tables (row 0 their headers) share, at most one of each kind, the columns
/// of `taken1` and `taken2` (the compared ones) and column 0 left out. A column whose values are
/// all the same tells nothing and is never paired.
[[nodiscard]] std::vector<SharedField> FindSharedFields(const TableGrid& grid1,
                                                        const TableGrid& grid2,
                                                        const std::vector<int>& taken1,
                                                        const std::vector<int>& taken2);

/// "Né(e) le = DATE NAISS, Classe = DIVISION": the headers of each pair, in Windows-1252.
[[nodiscard]] std::string SharedFieldsText(const std::vector<SharedField>& fields,
                                           const TableGrid& grid1, const TableGrid& grid2);
