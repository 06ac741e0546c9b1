// SPDX-License-Identifier: GPL-3.0-or-later
// The sort's order in its defining form, for tests: every row's whole composite text collated,
// which the quick ways of the sort must always agree with.
#pragma once

#include "table/TableGrid.h"

#include <vector>

/// The order of rows 1.. (original row indices) by the composite text key + "@" + the row's
/// cells each followed by CR LF, compared whole by the collator of the user's locale (the root
/// one under C/POSIX) with case ignored and accents weighing last; equal texts keep their order.
[[nodiscard]] std::vector<int> SortOrderOfRowsByWholeText(const TableGrid& grid, int column);
