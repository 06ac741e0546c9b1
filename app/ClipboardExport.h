// SPDX-License-Identifier: GPL-3.0-or-later
// Putting a table on the system clipboard: Unicode text for every program, and the raw
// Windows-1252 bytes for those that read them.
#pragma once

#include "table/TableGrid.h"

/// The form under which the clipboard also carries the table's own bytes.
inline constexpr const char* kCp1252TextMime = "text/plain;charset=windows-1252";

/// Replaces the clipboard's content with the grid's tab-separated text.
void CopyGridToClipboard(const TableGrid& grid);
