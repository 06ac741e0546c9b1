// SPDX-License-Identifier: GPL-3.0-or-later
// .ods: content.xml streamed; rows and cells repeated by count are expanded, the empty ones only
// counted, so that the million empty rows a sheet ends with cost nothing.
#include "files/CellText.h"
#include "files/WorkbookReaders.h"
#include "files/XmlStream.h"
#include "platform/JumelixError.h"

#include <cstdlib>

namespace {

const std::string kContent = "content.xml";
const std::string kManifest = "META-INF/manifest.xml";

unsigned long long repeatOf(const XmlAttributes& attributes, std::string_view name) {
    const char* count = attributes.get(name);
    const unsigned long long repeat = count != nullptr ? std::strtoull(count, nullptr, 10) : 1;
    return repeat == 0 ? 1 : repeat;
}

/// A manifest that lists encryption data: the parts are encrypted with a password.
struct Manifest : XmlHandler {
    bool encrypted = false;
    void start(std::string_view name, const XmlAttributes&) override {
        encrypted = encrypted || name == "encryption-data";
    }
    void end(std::string_view) override {}
    void text(std::string_view) override {}
};

void refuseEncrypted(const ZipArchive& archive) {
    if (archive.has(kManifest)) {
        Manifest manifest;
        ParseXmlEntry(archive, kManifest, manifest);
        if (manifest.encrypted) {
            throw ProtectedWorkbook();
        }
    }
}

/// Lists the tables of the spreadsheet, passing over their content.
struct TableList : XmlHandler {
    std::vector<SheetEntry> sheets;
    void start(std::string_view name, const XmlAttributes& attributes) override {
        if (name == "table") {
            const char* tableName = attributes.get("name");
            sheets.push_back({tableName != nullptr ? tableName : "", true, ""});
        }
    }
    void end(std::string_view) override {}
    void text(std::string_view) override {}
};

/// Thrown once the chosen table has been read: the rest of the document is not needed.
struct TableRead {};

class TableStream : public XmlHandler {
public:
    TableStream(size_t tableIndex, WorkbookRows& rows) : tableIndex_(tableIndex), rows_(rows) {}

    /// The name of the table read.
    std::string name;

    void start(std::string_view name, const XmlAttributes& attributes) override {
        if (name == "table") {
            inTable_ = tables_++ == tableIndex_;
            if (inTable_) {
                const char* tableName = attributes.get("name");
                this->name = tableName != nullptr ? tableName : "";
            }
            return;
        }
        if (!inTable_) {
            return;
        }
        if (name == "table-row") {
            rowRepeat_ = repeatOf(attributes, "number-rows-repeated");
            column_ = 0;
            cells_.clear();
        } else if (name == "table-cell" || name == "covered-table-cell") {
            startCell(attributes);
        } else if (name == "annotation") {
            ++annotation_; // a comment is no part of the cell's text
        } else if (annotation_ == 0 && inCell_) {
            if (name == "p") {
                if (paragraphs_++ > 0) {
                    text_ += '\n';
                }
            } else if (name == "s") {
                text_.append(repeatOf(attributes, "c"), ' ');
            } else if (name == "tab") {
                text_ += '\t';
            } else if (name == "line-break") {
                text_ += '\n';
            }
        }
    }
    void end(std::string_view name) override {
        if (!inTable_) {
            return;
        }
        if (name == "table") {
            throw TableRead();
        }
        if (name == "annotation") {
            --annotation_;
        } else if (name == "table-cell" || name == "covered-table-cell") {
            endCell();
        } else if (name == "table-row") {
            endRow();
        }
    }
    void text(std::string_view utf8) override {
        if (inCell_ && annotation_ == 0 && paragraphs_ > 0) {
            text_.append(utf8);
        }
    }

private:
    void startCell(const XmlAttributes& attributes) {
        inCell_ = true;
        paragraphs_ = 0;
        text_.clear();
        shown_.clear();
        plain_ = false;
        cellRepeat_ = repeatOf(attributes, "number-columns-repeated");
        const char* typeText = attributes.get("value-type");
        const std::string_view type = typeText != nullptr ? typeText : "";
        const char* value = attributes.get("value");
        // A number in the General format is shown from its value, in French whatever the locale
        // the file was saved in; dates, times, percentages and amounts as the saved text shows
        // them (their own format), a date without that text from its value.
        if (type == "float" && value != nullptr && StoredNumber(value)) {
            shown_ = GeneralNumberText(*StoredNumber(value));
            plain_ = true;
        } else if (type == "boolean") {
            if (const char* boolean = attributes.get("boolean-value")) {
                shown_ = BooleanText(std::string_view(boolean) == "true");
                plain_ = true;
            }
        } else if (type == "date") {
            if (const char* date = attributes.get("date-value")) {
                dateValue_ = IsoDateText(date);
            }
        }
    }
    void endCell() {
        inCell_ = false;
        if (text_.empty() && !dateValue_.empty()) {
            text_ = dateValue_;
        }
        dateValue_.clear();
        const std::string& shown = plain_ ? shown_ : text_;
        if (shown.empty()) {
            column_ += cellRepeat_;
            return;
        }
        for (unsigned long long k = 0; k < cellRepeat_; ++k) {
            ++column_;
            if (column_ > kLastSheetColumn) {
                throw JumelixError("r\u00e9f\u00e9rence de cellule au-del\u00e0 de la "
                                   "derni\u00e8re colonne (" +
                                   std::to_string(kLastSheetColumn) + ")");
            }
            cells_.push_back({column_, plain_, shown});
        }
    }
    void endRow() {
        if (cells_.empty()) {
            row_ += rowRepeat_; // empty rows are only counted
            return;
        }
        for (unsigned long long k = 0; k < rowRepeat_; ++k) {
            for (const Cell& cell : cells_) {
                if (cell.plain) {
                    rows_.plainCell(cell.column, cell.text);
                } else {
                    rows_.cell(cell.column, cell.text);
                }
            }
            rows_.endRow(++row_);
        }
    }

    struct Cell {
        unsigned long long column;
        bool plain;
        std::string text;
    };

    size_t tableIndex_;
    WorkbookRows& rows_;
    size_t tables_ = 0;
    bool inTable_ = false;
    unsigned long long row_ = 0;
    unsigned long long rowRepeat_ = 1;
    unsigned long long column_ = 0;
    unsigned long long cellRepeat_ = 1;
    std::vector<Cell> cells_;
    bool inCell_ = false;
    int annotation_ = 0;
    int paragraphs_ = 0;
    std::string text_;
    std::string shown_;
    std::string dateValue_;
    bool plain_ = false;
};

} // namespace

std::vector<SheetEntry> OdsSheets(const ZipArchive& archive) {
    refuseEncrypted(archive);
    TableList list;
    ParseXmlEntry(archive, kContent, list);
    return list.sheets;
}

std::string ReadOdsSheet(const ZipArchive& archive, const SheetChoice& choice, WorkbookRows& rows) {
    // The first sheet needs no list: the content is then read once.
    size_t index = 0;
    if (choice.isFirst()) {
        refuseEncrypted(archive);
    } else {
        index = ChooseSheet(OdsSheets(archive), choice);
    }
    TableStream stream(index, rows);
    try {
        ParseXmlEntry(archive, kContent, stream);
    } catch (const TableRead&) {
        // The chosen table ended: what follows is other sheets.
    }
    return stream.name;
}
