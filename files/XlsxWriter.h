// SPDX-License-Identifier: GPL-3.0-or-later
// A table written as an .xlsx workbook for the people who open results in a spreadsheet: every
// cell as text (leading zeros, dates and codes keep their exact characters), the header row bold
// and frozen, the columns as wide as the grid shows them.
#pragma once

#include "platform/ByteSink.h"
#include "table/GridOperations.h"

#include <string>
#include <string_view>

/// Whether an output path names an .xlsx workbook (its extension, in any case).
[[nodiscard]] bool IsXlsxPath(std::string_view path);

/// Writes columns 1.. of every row of grid as a one-sheet workbook into sink. Widths come from
/// measure when given (pixels of a text), else from the grid's column widths. The workbook is
/// made by libxlsxwriter in its constant-memory mode in a scratch file of the system's temporary
/// folder, removed once copied. Throws JumelixError.
void WriteGridAsXlsx(const TableGrid& grid, ByteSink& sink, const TextMeasure& measure = {});

/// Saves grid as a workbook at path through the safe save. Throws JumelixError.
void SaveGridAsXlsx(const TableGrid& grid, const std::string& path,
                    const TextMeasure& measure = {});
