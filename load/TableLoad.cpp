// SPDX-License-Identifier: GPL-3.0-or-later
#include "load/TableLoad.h"

#include "files/ByteSource.h"
#include "files/DelimitedReader.h"
#include "files/Workbook.h"
#include "platform/JumelixError.h"

#include <array>
#include <cerrno>
#include <filesystem>
#include <system_error>
#include <utility>

namespace {

// The fields of a user list, which comes without a header line.
const std::array<const char*, 6> kUserListHeader = {"Classe", "Nom",       "Pr\xE9nom", // Prénom
                                                    "Numero", "id_Magret", "serveur"};

/// The full path of a file named relative to the working folder: the marks of the two special
/// kinds of file may stand in a folder above it.
std::string fullPath(const std::string& path) {
    std::error_code error;
    const auto full = std::filesystem::absolute(path, error);
    return error ? path : full.string();
}

} // namespace

bool LoadHooksApply(const std::string& path) {
    const std::string full = fullPath(path);
    return full.find(kUserListMark) != std::string::npos ||
           full.find(kEntExportMark) != std::string::npos;
}

std::vector<std::string> FieldNames(const TableGrid& grid) {
    std::vector<std::string> names;
    for (int c = 1; c < grid.colCount(); ++c) {
        names.emplace_back(grid.cell(c, 0));
    }
    return names;
}

std::vector<std::string> LoadTableFromFile(TableGrid& grid, const std::string& path,
                                           LoadFeedback& feedback, const AskEntSettings& askEnt,
                                           const TextMeasure& measure, TextEncoding encoding,
                                           const SheetRequest& sheet) {
    // A name typed wrong or a folder picked by mistake costs nothing of the table loaded. The
    // file is opened once: a named pipe's writer then meets the reader that reads it.
    return LoadTableFromFile(grid, OpenTableFile(path), path, feedback, askEnt, measure, encoding,
                             sheet);
}

TableFileType TableFileTypeAt(const std::string& path) {
    const OpenTableFile file(path);
    if (file.kind() != InputKind::Regular) {
        return TableFileType::Text;
    }
    FileByteSource source(file.fd(), file.size());
    return FileTypeOf(source);
}

std::vector<std::string> ListTableSheets(const std::string& path) {
    const OpenTableFile file(path);
    if (file.kind() != InputKind::Regular) {
        return {};
    }
    FileByteSource source(file.fd(), file.size());
    const TableFileType kind = FileTypeOf(source);
    return IsWorkbook(kind) ? ListSheets(path, source, kind) : std::vector<std::string>{};
}

std::vector<std::string> LoadTableFromFile(TableGrid& grid, OpenTableFile file,
                                           const std::string& path, LoadFeedback& feedback,
                                           const AskEntSettings& askEnt, const TextMeasure& measure,
                                           TextEncoding encoding, const SheetRequest& sheet) {
    // Workbooks and files that hold no table are told by their bytes; a stream is text.
    TableFileType kind = TableFileType::Text;
    if (file.kind() == InputKind::Regular) {
        FileByteSource source(file.fd(), file.size());
        kind = FileTypeOf(source);
        if (kind == TableFileType::Other) {
            throw JumelixError(NotATableMessage(source));
        }
        if (IsWorkbook(kind)) {
            EmptyGrid(grid);
            std::string name =
                LoadWorkbook(grid, path, source, kind, sheet.choice, feedback, measure);
            if (sheet.chosenName != nullptr) {
                *sheet.chosenName = std::move(name);
            }
        }
    }
    if (!IsWorkbook(kind)) {
        EmptyGrid(grid);
        LoadDelimitedFile(grid, std::move(file), feedback, measure, encoding);
        if (sheet.chosenName != nullptr) {
            sheet.chosenName->clear();
        }
    }
    // The read is over: its bar goes before a question or a filter pass can sit under it.
    feedback.progressHide();
    const std::string full = fullPath(path);
    if (full.find(kUserListMark) != std::string::npos) {
        InsertGridRowAtTop(grid);
        for (size_t k = 0; k < kUserListHeader.size(); ++k) {
            // Names past the last column stay stored outside the table, unseen.
            grid.setCell(static_cast<int>(k + 1), 0, kUserListHeader[k]);
        }
    }
    if (full.find(kEntExportMark) != std::string::npos) {
        if (const auto settings = askEnt ? askEnt() : std::nullopt) {
            FilterEntTable(grid, *settings, feedback);
        }
    }
    feedback.progressHide();
    auto names = FieldNames(grid);
    RenumberRows(grid);
    FitColumnWidths(grid, measure);
    return names;
}

std::vector<std::string> AddGenericHeader(TableGrid& grid, const TextMeasure& measure) {
    InsertGridRowAtTop(grid);
    for (int k = 1; k < grid.colCount(); ++k) {
        grid.setCell(k, 0, "champ_" + std::to_string(k));
    }
    RenumberRows(grid);
    FitColumnWidths(grid, measure);
    return FieldNames(grid);
}
