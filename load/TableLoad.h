// SPDX-License-Identifier: GPL-3.0-or-later
// Loading a table the way the window does: read the file, give a user list its header row,
// filter an ENT export, then number the rows and fit the widths. Also "Ajouter entête".
#pragma once

#include "ent/EntFilter.h"
#include "files/DelimitedReader.h"
#include "files/LoadFeedback.h"
#include "files/TextDecoding.h"
#include "files/Workbook.h"
#include "table/GridOperations.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

/// Asked when the path names an ENT export: the filter settings, or none to load unfiltered.
using AskEntSettings = std::function<std::optional<EntFilterSettings>()>;

/// Path marks of the two special kinds of file (exact, case-sensitive, anywhere in the full
/// path, so a relative name is judged with the folders above it).
inline constexpr const char* kUserListMark = "usersNT.txt";
inline constexpr const char* kEntExportMark = "ENT-Identifiants";

/// Whether the path marks a file that a load changes after reading it (a user list or an ENT
/// export).
[[nodiscard]] bool LoadHooksApply(const std::string& path);

/// Which sheet of a workbook a load reads, and where it tells the sheet's name (UTF-8; left
/// empty for a text file). Ignored for a text file.
struct SheetRequest {
    SheetChoice choice;
    std::string* chosenName = nullptr;
};

/// Empties the grid, reads the file (a workbook's chosen sheet; a text in the encoding given, or
/// the one its bytes show) and applies both hooks, renumbers the rows and fits the widths;
/// returns the header texts of columns 1.. for the field list. A file that cannot be opened (or
/// is a folder), or that is neither text nor a workbook, throws before the grid is touched; a
/// failure while reading leaves the grid emptied.
std::vector<std::string> LoadTableFromFile(TableGrid& grid, const std::string& path,
                                           LoadFeedback& feedback, const AskEntSettings& askEnt,
                                           const TextMeasure& measure,
                                           TextEncoding encoding = TextEncoding::Auto,
                                           const SheetRequest& sheet = {});
/// The same from the file at path already open: a caller that must not lose what it shows opens
/// the file first, so a name typed wrong or a folder throws before anything else is done.
std::vector<std::string> LoadTableFromFile(TableGrid& grid, OpenTableFile file,
                                           const std::string& path, LoadFeedback& feedback,
                                           const AskEntSettings& askEnt, const TextMeasure& measure,
                                           TextEncoding encoding = TextEncoding::Auto,
                                           const SheetRequest& sheet = {});

/// The kind of the file at path from its bytes (a stream counts as text). Throws JumelixError
/// when it cannot be opened.
[[nodiscard]] TableFileType TableFileTypeAt(const std::string& path);

/// The sheets of the workbook at path, in order (UTF-8), for the user to choose one; empty for a
/// text file. Throws JumelixError for a file that cannot be opened or a damaged workbook.
[[nodiscard]] std::vector<std::string> ListTableSheets(const std::string& path);

/// "Ajouter entête": the header row becomes data row 1 and the header reads champ_1, champ_2,
/// ...; returns the new field names.
std::vector<std::string> AddGenericHeader(TableGrid& grid, const TextMeasure& measure);

/// The header texts of columns 1 to the last, in order: the items of a field list.
[[nodiscard]] std::vector<std::string> FieldNames(const TableGrid& grid);
