// SPDX-License-Identifier: GPL-3.0-or-later
// .xls: the old binary workbook read through FreeXL, which gives texts in UTF-8 and dates as
// ISO texts.
#include "files/CellText.h"
#include "files/WorkbookReaders.h"
#include "platform/JumelixError.h"

#include <freexl.h>

#include <memory>

namespace {

struct XlsClose {
    // unique_ptr calls this only for a non-null handle, so a failed open that leaves handle null
    // closes nothing.
    void operator()(const void* handle) const { freexl_close(handle); }
};
using XlsHandle = std::unique_ptr<const void, XlsClose>;

XlsHandle openXls(const std::string& path) {
    const void* handle = nullptr;
    const int result = freexl_open(path.c_str(), &handle);
    // Wrapped before the result is checked, so every throw below closes the handle.
    XlsHandle owned(handle);
    // A lack of memory is reported as a table too large, not as damage.
    if (result == FREEXL_INSUFFICIENT_MEMORY) {
        throw JumelixError::tooLarge();
    }
    if (result != FREEXL_OK) {
        throw JumelixError("classeur .xls endommag\u00e9 ou d'un autre type (FreeXL : erreur " +
                           std::to_string(result) + ")");
    }
    unsigned int password = 0;
    if (freexl_get_info(handle, FREEXL_BIFF_PASSWORD, &password) == FREEXL_OK &&
        password == FREEXL_BIFF_OBFUSCATED) {
        throw ProtectedWorkbook();
    }
    return owned;
}

std::vector<SheetEntry> sheetsOf(const void* handle) {
    unsigned int count = 0;
    // A failed count reads as 0 and gives an empty list. For a load, refuseWithoutSheets turns
    // that into an error.
    if (freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK) {
        count = 0;
    }
    std::vector<SheetEntry> sheets;
    for (unsigned int i = 0; i < count; ++i) {
        const char* name = nullptr;
        // A name that cannot be read becomes "", but the entry is kept so each index still matches
        // FreeXL's sheet index.
        if (freexl_get_worksheet_name(handle, static_cast<unsigned short>(i), &name) != FREEXL_OK) {
            name = nullptr;
        }
        // Every entry has cells set to true, so ChooseSheet's chart refusal never fires for .xls.
        sheets.push_back({name != nullptr ? name : "", true, ""});
    }
    return sheets;
}

/// A workbook of macros or charts only lists no sheet of cells.
void refuseWithoutSheets(const std::vector<SheetEntry>& sheets) {
    if (sheets.empty()) {
        throw JumelixError("le classeur ne contient aucune feuille de cellules (macros ou "
                           "graphiques seulement)");
    }
}

} // namespace

std::vector<SheetEntry> XlsSheets(const std::string& path) {
    const XlsHandle handle = openXls(path);
    // Lists the sheets without refusing an empty list, unlike a load.
    return sheetsOf(handle.get());
}

std::string ReadXlsSheet(const std::string& path, const SheetChoice& choice, WorkbookRows& rows) {
    const XlsHandle handle = openXls(path);
    const std::vector<SheetEntry> sheets = sheetsOf(handle.get());
    refuseWithoutSheets(sheets);
    const size_t index = ChooseSheet(sheets, choice);
    // The index among sheets is FreeXL's sheet number, because sheetsOf keeps one entry per sheet
    // in order.
    if (freexl_select_active_worksheet(handle.get(), static_cast<unsigned short>(index)) !=
        FREEXL_OK) {
        throw JumelixError("classeur .xls endommag\u00e9 (feuille illisible)");
    }
    unsigned int rowCount = 0;
    unsigned short columnCount = 0;
    if (freexl_worksheet_dimensions(handle.get(), &rowCount, &columnCount) != FREEXL_OK) {
        throw JumelixError("classeur .xls endommag\u00e9 (dimensions illisibles)");
    }
    // A rowCount of 0 leaves the progress maximum as it was.
    rows.expectRows(rowCount);
    // Every row up to rowCount is ended, even an empty one. WorkbookRows holds empty rows back, so
    // trailing ones never reach the grid.
    for (unsigned int r = 0; r < rowCount; ++r) {
        for (unsigned short c = 0; c < columnCount; ++c) {
            FreeXL_CellValue value;
            // A cell FreeXL cannot read is left empty; reading goes on.
            if (freexl_get_cell_value(handle.get(), r, c, &value) != FREEXL_OK) {
                continue;
            }
            // FreeXL counts columns from 0, WorkbookRows from 1.
            const unsigned long long column = c + 1ULL;
            switch (value.type) {
            case FREEXL_CELL_INT:
                rows.plainCell(column, std::to_string(value.value.int_value));
                break;
            case FREEXL_CELL_DOUBLE:
                rows.plainCell(column, GeneralNumberText(value.value.double_value));
                break;
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT:
                if (value.value.text_value != nullptr) {
                    // Goes through cell, so the UTF-8 is converted and any ";" or line break is
                    // replaced.
                    rows.cell(column, value.value.text_value);
                }
                break;
            case FREEXL_CELL_DATE:
            // Dates and date-times are put in ISO form, while a time is shown as FreeXL gives it.
            case FREEXL_CELL_DATETIME:
                if (value.value.text_value != nullptr) {
                    rows.plainCell(column, IsoDateText(value.value.text_value));
                }
                break;
            case FREEXL_CELL_TIME:
                if (value.value.text_value != nullptr) {
                    rows.plainCell(column, value.value.text_value);
                }
                break;
            // Any other type leaves the cell empty.
            default:
                break;
            }
        }
        rows.endRow(r + 1ULL);
    }
    return sheets[index].name;
}
