// SPDX-License-Identifier: GPL-3.0-or-later
// A table leaves Jumelix as a semicolon-separated file or as tab-separated clipboard text:
// every row of the extent, columns 1 to the last (the row number is never written).
#pragma once

#include "files/ExportRows.h"
#include "files/SafeSave.h"
#include "table/TableGrid.h"

#include <span>
#include <string>

/// The bytes of the semicolon-separated file: CR LF after every row; nothing for one column.
[[nodiscard]] std::string FormatGridAsCsv(const TableGrid& grid);
/// The clipboard text: fields joined by TAB, CR LF after every row (also with one column).
[[nodiscard]] std::string FormatGridForClipboard(const TableGrid& grid);

/// Produces the semicolon-separated form into a sink, a megabyte at a time.
void WriteGridAsCsv(const TableGrid& grid, ByteSink& sink);
/// Produces the clipboard form into a sink.
void WriteGridAsClipboardText(const TableGrid& grid, ByteSink& sink);

/// The semicolon-separated form of a table given a row at a time, for a table that is never laid
/// out whole: the same bytes WriteGridAsCsv gives for a grid of `columns` columns holding these
/// rows. finish() hands the last piece to the sink.
class CsvRowWriter {
public:
    CsvRowWriter(ByteSink& sink, int columns);
    /// Writes a row from the cells of its columns 1..; columns it does not give are empty.
    void write(std::span<const std::string_view> cells);
    void finish();

private:
    ExportRowWriter writer_;
    size_t fields_;
};

/// Saves the grid at path in the semicolon-separated form, through the safe save (SafeSave.h).
/// Throws JumelixError naming the cause.
void SaveGridAsCsv(const TableGrid& grid, const std::string& path);
/// Saves the clipboard form at path, through the same safe save.
void SaveGridAsClipboardText(const TableGrid& grid, const std::string& path);
