// SPDX-License-Identifier: GPL-3.0-or-later
// The three workbook readers behind Workbook.h, each filling WorkbookRows with one sheet.
#pragma once

#include "files/Workbook.h"
#include "files/WorkbookRows.h"
#include "files/ZipArchive.h"

#include <string>
#include <vector>

/// What a sheet is, as the workbook lists it.
struct SheetEntry {
    std::string name;   // UTF-8
    bool cells = true;  // false: a chart or a dialog, without cells
    std::string target; // where its content lies, for the reader
};

/// The index of the chosen sheet among entries. Throws JumelixError for a sheet that does not
/// exist or holds no cells.
[[nodiscard]] size_t ChooseSheet(const std::vector<SheetEntry>& entries, const SheetChoice& choice);

[[nodiscard]] std::vector<SheetEntry> XlsxSheets(const ZipArchive& archive);
/// Returns the sheet's name.
std::string ReadXlsxSheet(const ZipArchive& archive, const SheetChoice& choice, WorkbookRows& rows);

[[nodiscard]] std::vector<SheetEntry> OdsSheets(const ZipArchive& archive);
std::string ReadOdsSheet(const ZipArchive& archive, const SheetChoice& choice, WorkbookRows& rows);

[[nodiscard]] std::vector<SheetEntry> XlsSheets(const std::string& path);
std::string ReadXlsSheet(const std::string& path, const SheetChoice& choice, WorkbookRows& rows);
