#include "load/TableLoad.h"

#include "files/DelimitedReader.h"

#include <array>
#include <filesystem>
#include <system_error>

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

std::vector<std::string> FieldNames(const TableGrid& grid) {
    std::vector<std::string> names;
    for (int c = 1; c < grid.colCount(); ++c) {
        names.emplace_back(grid.cell(c, 0));
    }
    return names;
}

std::vector<std::string> LoadTableFromFile(TableGrid& grid, const std::string& path,
                                           LoadFeedback& feedback, const AskEntSettings& askEnt,
                                           const TextMeasure& measure, TextEncoding encoding) {
    EmptyGrid(grid);
    LoadDelimitedFile(grid, path, feedback, measure, encoding);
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
