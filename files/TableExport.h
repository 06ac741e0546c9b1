// A table leaves Jumelix as a semicolon-separated file or as tab-separated clipboard text:
// every row of the extent, columns 1 to the last (the row number is never written).
#pragma once

#include "files/SafeSave.h"
#include "table/TableGrid.h"

#include <string>

/// The bytes of the semicolon-separated file: CR LF after every row; nothing for one column.
[[nodiscard]] std::string FormatGridAsCsv(const TableGrid& grid);
/// The clipboard text: fields joined by TAB, CR LF after every row (also with one column).
[[nodiscard]] std::string FormatGridForClipboard(const TableGrid& grid);

/// Produces the semicolon-separated form into a sink, a megabyte at a time.
void WriteGridAsCsv(const TableGrid& grid, ByteSink& sink);
/// Produces the clipboard form into a sink.
void WriteGridAsClipboardText(const TableGrid& grid, ByteSink& sink);

/// Saves the grid at path in the semicolon-separated form, through the safe save (SafeSave.h).
/// Throws JumelixError naming the cause.
void SaveGridAsCsv(const TableGrid& grid, const std::string& path);
/// Saves the clipboard form at path, through the same safe save.
void SaveGridAsClipboardText(const TableGrid& grid, const std::string& path);
