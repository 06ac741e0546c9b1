// SPDX-License-Identifier: GPL-3.0-or-later
// The fields a command line names, found in the tables once their headers are read: by header
// text or by column number.
#pragma once

#include "merge/MergeRun.h"
#include "table/TableGrid.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

/// The column (1 to the last) of table `table` that `name` designates: its header text typed in
/// UTF-8, else #N. Throws UsageError.
int ResolveField(const TableGrid& grid, const std::string& name, int table);

/// The columns of table 1 and table 2 a --key pair designates, cut at the one "=" that leaves a
/// known field on each side. Throws UsageError (no such cut, or more than one).
std::pair<int, int> ResolveKeyPair(const TableGrid& table1, const TableGrid& table2,
                                   const std::string& pair);

/// A table's field list, the fields named in `ticked` ticked (every field without a list).
/// Throws UsageError.
std::vector<FieldItem> TickedFieldItems(const TableGrid& grid,
                                        const std::optional<std::vector<std::string>>& ticked,
                                        int table);
