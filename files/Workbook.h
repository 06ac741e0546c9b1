// SPDX-License-Identifier: GPL-3.0-or-later
// Workbooks (.xlsx, .ods, .xls) read into the grid the delimited reader fills: recognised by
// their bytes, one sheet chosen (the first by default), its cells shown as the spreadsheet shows
// them. Files that are neither text nor a workbook (an image, a PDF) are recognised too, to be
// refused rather than read as a table of garbage.
#pragma once

#include "files/ByteSource.h"
#include "files/LoadFeedback.h"
#include "table/GridOperations.h"

#include <string>
#include <string_view>
#include <vector>

enum class TableFileType { Text, Xlsx, Ods, Xls, Other };

/// The kind of a file from its bytes: the zip signature and the parts it lists, the OLE
/// signature, or the signature of a format that holds no table. Text for anything else.
[[nodiscard]] TableFileType FileTypeOf(ByteSource& source);
/// Whether the kind is one of the three workbooks.
[[nodiscard]] inline bool IsWorkbook(TableFileType kind) {
    return kind == TableFileType::Xlsx || kind == TableFileType::Ods || kind == TableFileType::Xls;
}

/// The sheet to read: by name, else by number from 1, else (both unset) the first.
struct SheetChoice {
    std::string name;
    int number = 0;
    [[nodiscard]] bool isFirst() const { return name.empty() && number == 0; }
};

/// The sheet choice a command line gives: a number when the text is only digits, else a name.
[[nodiscard]] SheetChoice SheetChoiceFromText(std::string_view text);

/// The names of a workbook's sheets in order, as a list to choose from (UTF-8). Throws
/// JumelixError as a load does for a damaged or protected workbook.
[[nodiscard]] std::vector<std::string> ListSheets(const std::string& path, ByteSource& source,
                                                  TableFileType kind);

/// Reads the chosen sheet of the workbook (whose bytes are source, named path) into grid, emptied
/// by the caller, as the delimited reader fills it; returns the sheet's name (UTF-8). Throws
/// JumelixError for a damaged, protected or hostile workbook, or a sheet that does not exist or
/// holds no cells; the grid is then left emptied.
std::string LoadWorkbook(TableGrid& grid, const std::string& path, ByteSource& source,
                         TableFileType kind, const SheetChoice& choice, LoadFeedback& feedback,
                         const TextMeasure& measure);

/// The message for a file of kind Other.
[[nodiscard]] std::string NotATableMessage(ByteSource& source);
