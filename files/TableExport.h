// A table leaves Jumelix as a semicolon-separated file or as tab-separated clipboard text:
// every row of the extent, columns 1 to the last (the row number is never written).
#pragma once

#include "table/TableGrid.h"

#include <cstdio>
#include <string>

/// The bytes of the semicolon-separated file: CR LF after every row; nothing for one column.
[[nodiscard]] std::string FormatGridAsCsv(const TableGrid& grid);
/// The clipboard text: fields joined by TAB, CR LF after every row (also with one column).
[[nodiscard]] std::string FormatGridForClipboard(const TableGrid& grid);

/// Saves the grid at path. A regular file (or a new one) is replaced only once the new content
/// is complete, so a failed save leaves the former file as it was; a device or a pipe is
/// written directly. Throws JumelixError naming the cause.
void SaveGridAsCsv(const TableGrid& grid, const std::string& path);
/// Writes the semicolon-separated form to an open descriptor (standard output).
void WriteGridAsCsv(const TableGrid& grid, int fd);
/// Writes the clipboard form to an open descriptor.
void WriteGridAsClipboardText(const TableGrid& grid, int fd);
