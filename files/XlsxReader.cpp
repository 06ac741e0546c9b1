// SPDX-License-Identifier: GPL-3.0-or-later
// .xlsx: the workbook's sheet list and relations, the styles' date formats and the shared
// strings are read first (small, or needed whole); the sheet itself is streamed row by row.
#include "files/CellText.h"
#include "files/MemoryBudget.h"
#include "files/WorkbookReaders.h"
#include "files/XmlStream.h"
#include "platform/JumelixError.h"

#include <charconv>
#include <cstdlib>
#include <map>
#include <optional>

namespace {

// Parsed without a check that it exists, unlike the relations part and the styles and
// shared-strings parts.
const std::string kWorkbookPart = "xl/workbook.xml";
const std::string kWorkbookRelations = "xl/_rels/workbook.xml.rels";

/// A part named by a relation of the workbook: relative to xl/, or absolute from the root.
std::string partOf(std::string_view target) {
    // "worksheets/sheet1.xml" gives "xl/worksheets/sheet1.xml", and "/xl/styles.xml" gives
    // "xl/styles.xml".
    if (!target.empty() && target.front() == '/') {
        return std::string(target.substr(1));
    }
    return "xl/" + std::string(target);
}

struct WorkbookList : XmlHandler {
    std::vector<SheetEntry> sheets;
    // Parallel to sheets, index by index, with "" when a sheet has no id.
    std::vector<std::string> relationIds;
    bool base1904 = false;
    void start(std::string_view name, const XmlAttributes& attributes) override {
        if (name == "sheet") {
            const char* sheetName = attributes.get("name");
            const char* id = attributes.get("id");
            // cells starts as true; readWorkbook sets it from the relation's type.
            sheets.push_back({sheetName != nullptr ? sheetName : "", true, ""});
            relationIds.emplace_back(id != nullptr ? id : "");
        } else if (name == "workbookPr") {
            const char* date1904 = attributes.get("date1904");
            // Only "1" or "true" selects the 1904 date base.
            base1904 = date1904 != nullptr &&
                       (std::string_view(date1904) == "1" || std::string_view(date1904) == "true");
        }
    }
    void end(std::string_view) override {}
    void text(std::string_view) override {}
};

struct Relations : XmlHandler {
    // A later Relationship with the same Id replaces the earlier one.
    std::map<std::string, std::pair<std::string, std::string>> byId; // id: target, type
    void start(std::string_view name, const XmlAttributes& attributes) override {
        if (name == "Relationship") {
            const char* id = attributes.get("Id");
            const char* target = attributes.get("Target");
            const char* type = attributes.get("Type");
            // Relationships without an Id or a Target are dropped.
            if (id != nullptr && target != nullptr) {
                byId[id] = {target, type != nullptr ? type : ""};
            }
        }
    }
    void end(std::string_view) override {}
    void text(std::string_view) override {}
    [[nodiscard]] std::optional<std::string> targetOfType(std::string_view suffix) const {
        // Walks the map in id order and returns the first relation whose type ends with suffix.
        for (const auto& [id, relation] : byId) {
            if (relation.second.ends_with(suffix)) {
                return partOf(relation.first);
            }
        }
        return std::nullopt;
    }
};

// The two part names keep these defaults when no relation names such a part.
struct Workbook {
    std::vector<SheetEntry> sheets;
    bool base1904 = false;
    std::string sharedStrings = "xl/sharedStrings.xml";
    std::string styles = "xl/styles.xml";
};

Workbook readWorkbook(const ZipArchive& archive) {
    WorkbookList list;
    ParseXmlEntry(archive, kWorkbookPart, list);
    Relations relations;
    if (archive.has(kWorkbookRelations)) {
        ParseXmlEntry(archive, kWorkbookRelations, relations);
    }
    Workbook workbook;
    workbook.base1904 = list.base1904;
    for (size_t i = 0; i < list.sheets.size(); ++i) {
        SheetEntry sheet = list.sheets[i];
        const auto found = relations.byId.find(list.relationIds[i]);
        if (found != relations.byId.end()) {
            sheet.target = partOf(found->second.first);
            // cells is true only for a type ending "/worksheet", so a chart sheet's relation marks
            // it as without cells.
            sheet.cells = found->second.second.ends_with("/worksheet");
        } else {
            // Without a matching relation, the target is guessed from the position: the third
            // sheet becomes xl/worksheets/sheet3.xml, and cells stays true.
            sheet.target = "xl/worksheets/sheet" + std::to_string(i + 1) + ".xml";
        }
        workbook.sheets.push_back(sheet);
    }
    workbook.sharedStrings =
        relations.targetOfType("/sharedStrings").value_or(workbook.sharedStrings);
    workbook.styles = relations.targetOfType("/styles").value_or(workbook.styles);
    return workbook;
}

/// For each cell style, the date format it shows its number in; empty for the others.
struct DateStyles : XmlHandler {
    std::map<unsigned, std::string> customCodes;
    // One entry per xf of cellXfs, in order, so a cell's s attribute indexes it directly.
    std::vector<std::string> dateCodeOfStyle;
    // xf also occurs outside cellXfs, in cellStyleXfs; only the ones inside cellXfs are counted.
    int depthInCellXfs = 0;
    void start(std::string_view name, const XmlAttributes& attributes) override {
        // Custom codes are looked up as each xf is read, so only numFmt elements that come before
        // it are seen.
        if (name == "numFmt") {
            const char* id = attributes.get("numFmtId");
            const char* code = attributes.get("formatCode");
            if (id != nullptr && code != nullptr) {
                customCodes[static_cast<unsigned>(std::strtoul(id, nullptr, 10))] = code;
            }
        } else if (name == "cellXfs") {
            depthInCellXfs = 1;
        } else if (name == "xf" && depthInCellXfs == 1) {
            const char* id = attributes.get("numFmtId");
            const unsigned format =
                id != nullptr ? static_cast<unsigned>(std::strtoul(id, nullptr, 10)) : 0;
            std::string code;
            // A custom code takes precedence over the built-in code of the same id.
            if (const auto custom = customCodes.find(format); custom != customCodes.end()) {
                code = custom->second;
            } else {
                code = BuiltInFormatCode(format);
            }
            // Styles that are not dates push "" so that the indexes stay aligned with s.
            dateCodeOfStyle.push_back(IsDateFormat(code) ? code : std::string());
        }
    }
    void end(std::string_view name) override {
        if (name == "cellXfs") {
            depthInCellXfs = 0;
        }
    }
    void text(std::string_view) override {}
};

/// The shared strings, held whole: any cell may name any of them. Phonetic guides (rPh) are no
/// part of the text shown.
struct SharedStrings : XmlHandler {
    std::vector<std::string> strings;
    unsigned long long bytes = 0;
    bool inItem = false;
    bool inText = false;
    // Counts nested rPh elements; text is kept only while the count is 0.
    int phonetic = 0;
    void start(std::string_view name, const XmlAttributes&) override {
        if (name == "si") {
            // An entry is pushed for each si, even an empty one, because cells name a string by
            // its position.
            strings.emplace_back();
            inItem = true;
        } else if (name == "rPh") {
            ++phonetic;
        } else if (name == "t" && inItem && phonetic == 0) {
            inText = true;
        }
    }
    void end(std::string_view name) override {
        if (name == "si") {
            inItem = false;
            // Once each 65536 strings, when the count is a multiple of 0x10000, the text gathered
            // so far is doubled and compared with the memory available.
            if ((strings.size() & 0xFFFF) == 0 && bytes * 2 > AvailableMemoryBytes()) {
                throw JumelixError::tooLarge();
            }
        } else if (name == "rPh") {
            --phonetic;
        } else if (name == "t") {
            inText = false;
        }
    }
    void text(std::string_view utf8) override {
        if (inText) {
            // Text may arrive in several calls and from several t runs of one si; all of it is
            // joined into one string.
            strings.back().append(utf8);
            bytes += utf8.size();
        }
    }
};

/// "BC12" gives column 55 (from 1) and row 12; none when it is no cell reference.
std::optional<std::pair<unsigned long long, unsigned long long>>
cellReference(std::string_view ref) {
    unsigned long long column = 0;
    size_t i = 0;
    // Only uppercase letters are read as the column.
    for (; i < ref.size() && ref[i] >= 'A' && ref[i] <= 'Z'; ++i) {
        // For "BC", B gives 2, then C gives 2 × 26 + 3 = 55.
        column = column * 26 + static_cast<unsigned long long>(ref[i] - 'A' + 1);
        // Checked after each letter, so the column never grows far enough to overflow: "XFE1"
        // reaches 16385 and throws.
        if (column > kLastSheetColumn) {
            throw JumelixError("r\u00e9f\u00e9rence de cellule " + std::string(ref.substr(0, 16)) +
                               " au-del\u00e0 de la derni\u00e8re colonne (" +
                               std::to_string(kLastSheetColumn) + ")");
        }
    }
    unsigned long long row = 0;
    const auto [end, error] = std::from_chars(ref.data() + i, ref.data() + ref.size(), row);
    // Gives none when there are no letters ("12"), no digits ("A") or trailing characters ("A1x").
    if (i == 0 || error != std::errc() || end != ref.data() + ref.size()) {
        return std::nullopt;
    }
    return std::pair(column, row);
}

/// The sheet's rows, cell by cell, into the rows of the grid.
class SheetStream : public XmlHandler {
public:
    // strings and dateCodes are held by reference and must outlive the parse.
    SheetStream(const std::vector<std::string>& strings, const std::vector<std::string>& dateCodes,
                bool base1904, WorkbookRows& rows)
        : strings_(strings), dateCodes_(dateCodes), base1904_(base1904), rows_(rows) {}

    void start(std::string_view name, const XmlAttributes& attributes) override {
        if (name == "row") {
            const char* r = attributes.get("r");
            // A row without r follows the previous one. An r that is not a number gives 0, which
            // endRow refuses because rows must increase.
            row_ = r != nullptr ? std::strtoull(r, nullptr, 10) : row_ + 1;
            // Columns restart with each row, so a first cell without r is column 1.
            column_ = 0;
        } else if (name == "c") {
            const char* r = attributes.get("r");
            const auto reference = r != nullptr ? cellReference(r) : std::nullopt;
            // A cell without a usable reference takes the column after the previous cell.
            column_ = reference ? reference->first : column_ + 1;
            const char* type = attributes.get("t");
            // A cell without t is a number, "n".
            type_ = type != nullptr ? type : "n";
            const char* style = attributes.get("s");
            style_ = style != nullptr ? std::strtoull(style, nullptr, 10) : 0;
            // Cleared for each cell so text from the previous cell never carries over.
            value_.clear();
            inlineText_.clear();
        } else if (name == "v") {
            inValue_ = true;
        } else if (name == "is") {
            inInline_ = true;
        } else if (name == "t" && inInline_) {
            inValue_ = true;
        } else if (name == "rPh") {
            ++phonetic_;
        } else if (name == "dimension") {
            // "A1:D120" gives an expectation of 120 rows. A single reference without a colon sets
            // none.
            const char* ref = attributes.get("ref");
            const std::string_view range = ref != nullptr ? ref : "";
            const size_t colon = range.find(':');
            if (colon != std::string_view::npos) {
                if (const auto last = cellReference(range.substr(colon + 1))) {
                    rows_.expectRows(last->second);
                }
            }
        }
    }
    void end(std::string_view name) override {
        if (name == "v" || name == "t") {
            inValue_ = false;
        } else if (name == "is") {
            inInline_ = false;
        } else if (name == "rPh") {
            --phonetic_;
        } else if (name == "c") {
            // A cell is written at its end tag, once all its text has arrived.
            putCell();
        } else if (name == "row") {
            rows_.endRow(row_);
        }
    }
    void text(std::string_view utf8) override {
        if (inValue_ && phonetic_ == 0) {
            (inInline_ ? inlineText_ : value_).append(utf8);
        }
    }

private:
    void putCell() {
        if (type_ == "s") {
            // A shared-string cell without a value stays empty.
            if (value_.empty()) {
                return;
            }
            // A value that is not a number reads as index 0.
            const unsigned long long index = std::strtoull(value_.c_str(), nullptr, 10);
            // An index past the list means the workbook is damaged.
            if (index >= strings_.size()) {
                throw JumelixError("classeur endommag\u00e9 (la cellule de la ligne " +
                                   std::to_string(row_) + " renvoie au texte partag\u00e9 " +
                                   std::to_string(index) + ", il n'y en a que " +
                                   std::to_string(strings_.size()) + ")");
            }
            rows_.cell(column_, strings_[index]);
        } else if (type_ == "inlineStr") {
            rows_.cell(column_, inlineText_);
        } else if (type_ == "str" || type_ == "e") {
            // Types "str" and "e" show their stored value as text.
            rows_.cell(column_, value_);
        } else if (type_ == "b") {
            if (!value_.empty()) {
                // "0" gives false; any other value gives true.
                rows_.plainCell(column_, BooleanText(value_ != "0"));
            }
        } else if (type_ == "d") {
            if (!value_.empty()) {
                rows_.plainCell(column_, IsoDateText(value_));
            }
        } else if (!value_.empty()) {
            const auto stored = StoredNumber(value_);
            if (!stored) {
                rows_.cell(column_, value_); // not a number after all: its text as it stands
                return;
            }
            const double number = *stored;
            // Dated only when the style index lies within the list and its code is a date format.
            // A style past the list shows a plain number.
            const bool dated = style_ < dateCodes_.size() && !dateCodes_[style_].empty();
            if (dated) {
                // Passed through cell, unlike a plain number, so its text is converted from UTF-8
                // and has any ";" or line break replaced.
                rows_.cell(column_, DateText(number, dateCodes_[style_], base1904_));
            } else {
                rows_.plainCell(column_, GeneralNumberText(number));
            }
        }
    }

    const std::vector<std::string>& strings_;
    const std::vector<std::string>& dateCodes_;
    bool base1904_;
    WorkbookRows& rows_;
    unsigned long long row_ = 0;
    unsigned long long column_ = 0;
    std::string type_;
    unsigned long long style_ = 0;
    std::string value_;
    std::string inlineText_;
    bool inValue_ = false;
    bool inInline_ = false;
    int phonetic_ = 0;
};

} // namespace

std::vector<SheetEntry> XlsxSheets(const ZipArchive& archive) {
    // Every sheet is listed, chart sheets included, as readWorkbook finds them.
    return readWorkbook(archive).sheets;
}

std::string ReadXlsxSheet(const ZipArchive& archive, const SheetChoice& choice,
                          WorkbookRows& rows) {
    const Workbook workbook = readWorkbook(archive);
    // The sheet is chosen before the styles and shared strings are read, so a missing sheet or a
    // chart sheet fails before that work.
    const SheetEntry& sheet = workbook.sheets[ChooseSheet(workbook.sheets, choice)];
    DateStyles styles;
    // Styles and shared strings are optional. Without styles, no number is shown as a date.
    if (archive.has(workbook.styles)) {
        ParseXmlEntry(archive, workbook.styles, styles);
    }
    SharedStrings shared;
    if (archive.has(workbook.sharedStrings)) {
        ParseXmlEntry(archive, workbook.sharedStrings, shared);
    }
    // Styles and shared strings are read in full first, because any cell may refer to them. The
    // sheet itself is then streamed in one pass.
    SheetStream stream(shared.strings, styles.dateCodeOfStyle, workbook.base1904, rows);
    ParseXmlEntry(archive, sheet.target, stream);
    return sheet.name;
}
