// SPDX-License-Identifier: GPL-3.0-or-later
// Workbooks read into the grid: the text each cell shows, where its column and row put it, the
// sheet chosen, and the damaged or hostile workbooks refused with their own message. Fixtures
// are zipped here from a few lines of XML, each showing one rule.
#include "files/Workbook.h"
#include "files/CellText.h"
#include "files/XlsxWriter.h"
#include "files/ZipArchive.h"
#include "support/RecordingFeedback.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <clocale>
#include <map>
#include <memory>

namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

/// A zip archive of these entries, deflated; `password` encrypts every entry with AES.
std::string zipOf(const Entries& entries, const char* password = nullptr) {
    // Builds the archive entirely in memory and returns its bytes.
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    // zip_source_keep adds a reference so the buffer survives zip_close, which drops the archive's
    // own reference; the bytes are read from it afterwards.
    zip_source_keep(buffer);
    zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    EXPECT_NE(archive, nullptr);
    for (const auto& [name, content] : entries) {
        // With freep 0 the buffer source does not take ownership of content, which lives in
        // entries and outlasts zip_close.
        zip_source_t* data = zip_source_buffer(archive, content.data(), content.size(), 0);
        // ZIP_FL_OVERWRITE replaces an entry of the same name instead of failing on the duplicate.
        const zip_int64_t index = zip_file_add(archive, name.c_str(), data, ZIP_FL_OVERWRITE);
        EXPECT_GE(index, 0);
        if (password != nullptr) {
            // The zip format's own encryption, which every build of the library writes (AES
            // needs a crypto library the Windows build does without).
            EXPECT_EQ(zip_file_set_encryption(archive, static_cast<zip_uint64_t>(index),
                                              ZIP_EM_TRAD_PKWARE, password),
                      0);
        }
    }
    // The archive is written into the buffer source only at close; a failure here would leave the
    // bytes incomplete.
    EXPECT_EQ(zip_close(archive), 0);
    // The buffer is reopened and seeked to its end to learn the size, rewound, and read whole. The
    // reference added by zip_source_keep is then released.
    zip_source_open(buffer);
    zip_source_seek(buffer, 0, SEEK_END);
    const zip_int64_t size = zip_source_tell(buffer);
    zip_source_seek(buffer, 0, SEEK_SET);
    std::string bytes(static_cast<size_t>(size), '\0');
    zip_source_read(buffer, bytes.data(), bytes.size());
    zip_source_close(buffer);
    zip_source_free(buffer);
    return bytes;
}

// Three sheets in this order, the second a chart sheet. The DATE1904 placeholder is replaced by
// xlsxOf.
const std::string kWorkbook =
    R"(<workbook xmlns:r="rel"><workbookPr DATE1904/><sheets>)"
    R"(<sheet name="Classe" r:id="rId1"/><sheet name="Graphe" r:id="rId2"/>)"
    R"(<sheet name="Deux" r:id="rId3"/></sheets></workbook>)";
// rId3 gives an absolute path from the archive root while the others are relative to xl/, so both
// forms must resolve. The chart sheet's target is never put in the archive.
const std::string kRelations =
    R"(<Relationships><Relationship Id="rId1" Type="x/worksheet" Target="worksheets/sheet1.xml"/>)"
    R"(<Relationship Id="rId2" Type="x/chartsheet" Target="chartsheets/sheet1.xml"/>)"
    R"(<Relationship Id="rId3" Type="x/worksheet" Target="/xl/worksheets/sheet2.xml"/>)"
    R"(<Relationship Id="rId4" Type="x/sharedStrings" Target="sharedStrings.xml"/>)"
    R"(<Relationship Id="rId5" Type="x/styles" Target="styles.xml"/></Relationships>)";
// Style index 0 uses format 0, index 1 the built-in format 14, and index 2 the custom
// date-and-time format 164; cells pick one with s="1" or s="2".
const std::string kStyles =
    R"(<styleSheet><numFmts><numFmt numFmtId="164" formatCode="yyyy\-mm\-dd hh:mm"/></numFmts>)"
    R"(<cellXfs><xf numFmtId="0"/><xf numFmtId="14"/><xf numFmtId="164"/></cellXfs></styleSheet>)";
// Four shared strings, indices 0 to 3. The second is split over two runs plus a phonetic run that
// must not show. The third holds a ';' and the fourth a line break.
const std::string kStrings =
    R"(<sst><si><t>Nom</t></si><si><r><t>Pr</t></r><r><t>énom</t></r><rPh><t>x</t></rPh></si>)"
    R"(<si><t>a;b</t></si><si><t>deux
lignes</t></si></sst>)";

std::string sheetXml(const std::string& rows) {
    return "<worksheet><sheetData>" + rows + "</sheetData></worksheet>";
}

// Exactly the 8 characters of "DATE1904" are replaced, by date1904="1" or by nothing. Sheet 2
// always holds the single inline text "seconde".
std::string xlsxOf(const std::string& sheet1, bool base1904 = false) {
    std::string workbook = kWorkbook;
    workbook.replace(workbook.find("DATE1904"), 8, base1904 ? "date1904=\"1\"" : "");
    return zipOf({{"xl/workbook.xml", workbook},
                  {"xl/_rels/workbook.xml.rels", kRelations},
                  {"xl/styles.xml", kStyles},
                  {"xl/sharedStrings.xml", kStrings},
                  {"xl/worksheets/sheet1.xml", sheet1},
                  {"xl/worksheets/sheet2.xml",
                   sheetXml(R"(<row r="1"><c t="inlineStr"><is><t>seconde</t></is></c></row>)")}});
}

// error holds ErrorOf's text, "(no error)" when the load went through.
struct Loaded {
    Rows rows;
    std::string sheet;
    std::vector<std::string> messages;
    std::string error;
};

// Rows are taken from the grid even after an error, so tests can check what a refused load left in
// it.
Loaded load(const std::string& bytes, const SheetChoice& choice = {}) {
    MemoryByteSource source(bytes);
    TableGrid grid;
    RecordingFeedback feedback;
    Loaded loaded;
    loaded.error = ErrorOf([&] {
        loaded.sheet = LoadWorkbook(grid, "classeur", source, FileTypeOf(source), choice, feedback,
                                    OnePixelPerByte);
    });
    loaded.rows = RowsOf(grid);
    loaded.messages = feedback.messages;
    return loaded;
}

// Row 3 is absent, so an empty row numbered "2" fills the gap. C1 is absent and shows "". Row 5's
// string cell has no value and row 9 has no cells, so the rows end at row 4. The two shared
// strings whose ';' or line break are replaced ("a,b", "deux lignes") give the one message.
TEST(Workbook, XlsxCellsShowAsTheSheetShowsThem) {
    const std::string sheet = sheetXml(
        R"(<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c><c r="D1" t="inlineStr"><is><t>Fin</t></is></c></row>)"
        R"(<row r="2"><c r="A2"><v>12.5</v></c><c r="B2" s="1"><v>40983</v></c><c r="C2" s="2"><v>40983.5</v></c><c r="D2" t="b"><v>1</v></c></row>)"
        R"(<row r="4"><c r="A4" t="e"><v>#N/A</v></c><c r="B4" t="s"><v>2</v></c><c r="C4" t="s"><v>3</v></c><c r="D4"><v>3.0</v></c></row>)"
        R"(<row r="5"><c r="B5" t="s"/></row><row r="9"/>)");
    const Loaded loaded = load(xlsxOf(sheet));
    ASSERT_EQ(loaded.error, "(no error)");
    EXPECT_EQ(loaded.sheet, "Classe");
    const Rows expected = {{"0", "Nom", "Pr\xE9nom", "", "Fin"},
                           {"1", "12,5", "15/03/2012", "2012-03-15 12:00", "VRAI"},
                           {"2", "", "", "", ""},
                           {"3", "#N/A", "a,b", "deux lignes", "3"}};
    EXPECT_EQ(loaded.rows, expected);
    ASSERT_EQ(loaded.messages.size(), 1U);
    EXPECT_NE(loaded.messages[0].find("2 cellules modifi"), std::string::npos);
}

// In the 1900 base serial 0 shows as "00/01/1900" and 61 as 1 March 1900. The 1904 base counts
// from 1 January 1904, so 61 lands on 2 March.
TEST(Workbook, XlsxDatesFollowTheWorkbookBase) {
    const std::string sheet =
        sheetXml(R"(<row r="1"><c r="A1" s="1"><v>0</v></c><c r="B1" s="1"><v>61</v></c></row>)");
    EXPECT_EQ(load(xlsxOf(sheet, false)).rows, (Rows{{"0", "00/01/1900", "01/03/1900"}}));
    EXPECT_EQ(load(xlsxOf(sheet, true)).rows, (Rows{{"0", "01/01/1904", "02/03/1904"}}));
}

// A choice is empty, a sheet name, or a number counted from 1: "3" picks Deux. "2" names the chart
// sheet and is refused, and "4" is one past the three sheets.
TEST(Workbook, SheetsChosenByNameOrNumber) {
    const std::string bytes =
        xlsxOf(sheetXml(R"(<row r="1"><c t="inlineStr"><is><t>premi&#232;re</t></is></c></row>)"));
    struct Case {
        std::string choice; // as typed after --sheet
        std::string cell;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"", "premi\xE8re", ""},
        {"Deux", "seconde", ""},
        {"3", "seconde", ""},
        {"2", "", "la feuille \u00ab Graphe \u00bb est un graphique : elle n'a pas de cellules"},
        {"4", "", "feuille 4 introuvable (le classeur en a 3)"},
        {"Absente", "",
         "feuille \u00ab Absente \u00bb introuvable (feuilles du classeur : \u00ab Classe \u00bb, "
         "\u00ab Graphe \u00bb, \u00ab Deux \u00bb)"},
    };
    for (const Case& c : cases) {
        const Loaded loaded = load(bytes, SheetChoiceFromText(c.choice));
        if (c.error.empty()) {
            EXPECT_EQ(loaded.error, "(no error)") << c.cell;
            EXPECT_EQ(loaded.rows, (Rows{{"0", c.cell}}));
        } else {
            EXPECT_EQ(loaded.error, c.error);
            // A refused choice leaves the grid emptied to one empty cell, not holding the first
            // sheet.
            EXPECT_EQ(loaded.rows, (Rows{{""}})) << "the grid stays emptied";
        }
    }
    MemoryByteSource source(bytes);
    // The chart sheet is listed like any other, in workbook order.
    EXPECT_EQ(ListSheets("classeur", source, TableFileType::Xlsx),
              (std::vector<std::string>{"Classe", "Graphe", "Deux"}));
}

TEST(Workbook, RowBudgetCountsTheRowJoinedWithSemicolons) {
    // 3 cells of 2,000 bytes joined: 6,002 bytes, cut at 4,096 as a delimited line is.
    const std::string big(2000, 'x');
    const std::string cell = "<c t=\"inlineStr\"><is><t>" + big + "</t></is></c>";
    const Loaded loaded = load(xlsxOf(sheetXml("<row r=\"1\">" + cell + cell + cell + "</row>")));
    ASSERT_EQ(loaded.rows.size(), 1U);
    EXPECT_EQ(loaded.rows[0][1], big);
    EXPECT_EQ(loaded.rows[0][2], big);
    // 4096 − (2000 + 1 + 2000 + 1) = 94 bytes remain for the third cell once the two full cells
    // and their separators are counted.
    EXPECT_EQ(loaded.rows[0][3], std::string(94, 'x'));
    ASSERT_EQ(loaded.messages.size(), 1U);
    EXPECT_NE(loaded.messages[0].find("1 ligne coup"), std::string::npos);
}

TEST(Workbook, HostileXlsxRefusedWithItsOwnMessage) {
    struct Case {
        const char* what;
        std::string bytes;
        std::string errorPart;
    };
    // The sheet is at least kBombFloorBytes plus a mebibyte of spaces once inflated, while deflate
    // keeps the entry small.
    const std::string zeros(kBombFloorBytes + (1 << 20), ' ');
    // Index 9 is past the 4 shared strings. XFE is column 16385, one past XFD. The damaged zip
    // keeps only its first 200 bytes. The last case has rows but no cells, so it gives the
    // empty-table error.
    const std::vector<Case> cases = {
        {"shared string out of range",
         xlsxOf(sheetXml(R"(<row r="1"><c r="A1" t="s"><v>9</v></c></row>)")),
         "renvoie au texte partag\u00e9 9, il n'y en a que 4"},
        {"column past the last",
         xlsxOf(sheetXml(R"(<row r="1"><c r="XFE1" t="inlineStr"><is><t>x</t></is></c></row>)")),
         "au-del\u00e0 de la derni\u00e8re colonne (16384)"},
        {"ill-formed XML", xlsxOf("<worksheet><sheetData><row r=\"1\"></sheetData>"),
         "XML mal form\u00e9 dans xl/worksheets/sheet1.xml"},
        {"entity expansion", xlsxOf("<!DOCTYPE x [<!ENTITY a \"aaaa\">]><worksheet/>"),
         "d\u00e9claration de type de document"},
        {"damaged zip", xlsxOf(sheetXml("")).substr(0, 200),
         "classeur endommag\u00e9 (archive zip illisible"},
        {"zip bomb",
         zipOf({{"xl/workbook.xml",
                 std::string(kWorkbook).replace(kWorkbook.find("DATE1904"), 8, "")},
                {"xl/_rels/workbook.xml.rels", kRelations},
                {"xl/worksheets/sheet1.xml", "<worksheet>" + zeros + "</worksheet>"}}),
         "bombe de d\u00e9compression"},
        {"password", zipOf({{"xl/workbook.xml", kWorkbook}}, "secret"),
         "Classeur prot\u00e9g\u00e9 par un mot de passe : enregistrez-le sans mot de passe."},
        {"no sheet data", xlsxOf(sheetXml("<row r=\"1\"/><row r=\"1048576\"/>")),
         JumelixError::noLine().what()},
    };
    for (const Case& c : cases) {
        const Loaded loaded = load(c.bytes);
        EXPECT_NE(loaded.error.find(c.errorPart), std::string::npos)
            << c.what << ": " << loaded.error;
        // Every refusal leaves the grid at one empty cell.
        EXPECT_EQ(loaded.rows, (Rows{{""}})) << c.what;
    }
}

std::string odsOf(const std::string& tables, const std::string& manifest = "<manifest/>") {
    // The mimetype entry is added first, and the manifest can be swapped for one carrying
    // encryption data.
    return zipOf({{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"},
                  {"META-INF/manifest.xml", manifest},
                  {"content.xml",
                   "<office:document-content xmlns:office=\"o\" xmlns:table=\"t\" "
                   "xmlns:text=\"x\"><office:body><office:spreadsheet>" +
                       tables + "</office:spreadsheet></office:body></office:document-content>"}});
}

// text:s with c="2" gives two spaces, and the two paragraphs join with one space. The annotation
// does not show. Repeated empty cells count as columns, putting 0.1 in column 4, and the trailing
// 16380 empties add none. The row repeated twice gives rows 1 and 2. The final block of 1048571
// empty rows adds nothing. The second table, Autre, is empty.
TEST(Workbook, OdsRepeatsExpandedAndTrailingEmptiesDropped) {
    const std::string table =
        R"(<table:table table:name="Liste"><table:table-row><table:table-cell office:value-type="string"><text:p>A<text:s text:c="2"/>B</text:p><text:p>suite</text:p><office:annotation><text:p>note</text:p></office:annotation></table:table-cell>)"
        R"(<table:table-cell table:number-columns-repeated="2"/><table:table-cell office:value-type="float" office:value="0.1"><text:p>0.1</text:p></table:table-cell><table:table-cell table:number-columns-repeated="16380"/></table:table-row>)"
        R"(<table:table-row table:number-rows-repeated="2"><table:table-cell office:value-type="boolean" office:boolean-value="false" table:number-columns-repeated="2"><text:p>FALSE</text:p></table:table-cell></table:table-row>)"
        R"(<table:table-row><table:table-cell office:value-type="date" office:date-value="2012-03-15"/></table:table-row>)"
        R"(<table:table-row table:number-rows-repeated="1048571"><table:table-cell table:number-columns-repeated="16384"/></table:table-row></table:table>)"
        R"(<table:table table:name="Autre"/>)";
    const Loaded loaded = load(odsOf(table));
    ASSERT_EQ(loaded.error, "(no error)");
    EXPECT_EQ(loaded.sheet, "Liste");
    const Rows expected = {{"0", "A  B suite", "", "", "0,1"},
                           {"1", "FAUX", "FAUX", "", ""},
                           {"2", "FAUX", "FAUX", "", ""},
                           {"3", "15/03/2012", "", "", ""}};
    EXPECT_EQ(loaded.rows, expected);
    EXPECT_EQ(load(odsOf(table), SheetChoiceFromText("2")).error, JumelixError::noLine().what());
}

TEST(Workbook, OdsWithEncryptionDataIsProtected) {
    // Encryption data in the manifest alone is enough for the protected-workbook refusal;
    // content.xml is never judged.
    const Loaded loaded = load(odsOf(
        "<table:table/>", "<manifest><file-entry><encryption-data/></file-entry></manifest>"));
    EXPECT_EQ(loaded.error, ProtectedWorkbook().what());
}

// The type comes from the bytes alone: a zip without workbook entries is Other, and a zip is told
// apart as Xlsx or Ods by what it contains.
TEST(Workbook, FileTypeFromContentNotName) {
    struct Case {
        std::string bytes;
        TableFileType type;
    };
    const std::vector<Case> cases = {
        {"Nom;Pr\xE9nom\r\n", TableFileType::Text},
        {std::string("\x89PNG\r\n\x1A\n", 8), TableFileType::Other},
        {"%PDF-1.4", TableFileType::Other},
        {zipOf({{"word/document.xml", "<w/>"}}), TableFileType::Other},
        {xlsxOf(sheetXml("")), TableFileType::Xlsx},
        {odsOf(""), TableFileType::Ods},
        {std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8), TableFileType::Xls},
    };
    for (const Case& c : cases) {
        MemoryByteSource source(c.bytes);
        EXPECT_EQ(FileTypeOf(source), c.type) << c.bytes.substr(0, 8);
    }
    MemoryByteSource png(cases[1].bytes);
    // The message names the kind of file from the same bytes as cases[1].
    EXPECT_EQ(NotATableMessage(png),
              "ce fichier n'est ni un tableau de texte ni un classeur : c'est une image PNG");
}

TEST(CellText, GeneralNumbersInFrench) {
    // Whatever the C locale: a French one must not turn "12.5" into 12.
    const std::string before = std::setlocale(LC_ALL, nullptr);
    std::setlocale(LC_ALL, "fr_FR.UTF-8");
    EXPECT_EQ(StoredNumber("12.5"), 12.5);
    EXPECT_EQ(StoredNumber("1E+20"), 1e20);
    EXPECT_EQ(StoredNumber("12,5"), std::nullopt);
    // 0.1 + 0.2 is not exactly 0.3 as a double, yet it shows "0,3", so the text is rounded. -0.0
    // shows without a sign.
    const std::vector<std::pair<double, std::string>> cases = {
        {3.0, "3"},       {12.5, "12,5"},      {0.1 + 0.2, "0,3"},
        {-0.0, "0"},      {1e20, "1E+20"},     {123456789012.0, "123456789012"},
        {-2.25, "-2,25"}, {1.5e-12, "1,5E-12"}};
    for (const auto& [value, text] : cases) {
        EXPECT_EQ(GeneralNumberText(value), text) << value;
    }
    std::setlocale(LC_ALL, before.c_str());
}

TEST(CellText, DatesThroughTheirFormat) {
    struct Case {
        double serial;
        const char* code;
        const char* text;
    };
    // 40954 is 29 days before 40983 (15 March 2012), giving 15 February. 0.999999999 is 86399.9999
    // seconds, which rounds to 86400 and rolls over to serial 1, "01/01/1900 00:00".
    const std::vector<Case> cases = {
        {40983, "dd/mm/yyyy", "15/03/2012"},
        {40983.75, "d-mmm-yy", "15-mars-12"},
        {40954, "d mmm yyyy", "15 f\u00e9vr. 2012"},
        {40983.75, "hh:mm:ss", "18:00:00"},
        {40983.75, "h:mm AM/PM", "6:00 PM"},
        {40983.5, "yyyy\\-mm\\-dd\" à \"hh\\hmm", "2012-03-15 \u00e0 12h00"},
        {40983, "[$-40C]dddd d mmmm yyyy;@", "jeudi 15 mars 2012"},
        {0.999999999, "dd/mm/yyyy hh:mm", "01/01/1900 00:00"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DateText(c.serial, c.code, false), c.text) << c.code;
        EXPECT_TRUE(IsDateFormat(c.code)) << c.code;
    }
    EXPECT_FALSE(IsDateFormat("0.00"));
    // A quoted "dd" is literal text, so "\"dd\"0" is a number format, not a date.
    EXPECT_FALSE(IsDateFormat("General")); // a custom format of that name, as a spreadsheet writes
    EXPECT_FALSE(IsDateFormat("\"dd\"0"));
}

TEST(XlsxWriter, WorkbookWrittenReadsBackToTheSameTexts) {
    // "007" and "1,50" look like numbers but must come back as the same text, and the date text
    // must come back unchanged.
    const TableGrid grid = GridOf({{"0", "Code", "Pr\xE9nom", "Date"},
                                   {"1", "007", "Zo\xEB \x80", "15/03/2012"},
                                   {"2", "", "", "1,50"}});
    std::string bytes;
    // The sink appends into the caller's string by reference, so bytes must outlive it.
    struct StringSink final : ByteSink {
        std::string& out;
        explicit StringSink(std::string& o) : out(o) {}
        void write(std::string_view b) override { out.append(b); }
    } sink(bytes);
    WriteGridAsXlsx(grid, sink);
    const Loaded loaded = load(bytes);
    ASSERT_EQ(loaded.error, "(no error)");
    EXPECT_EQ(loaded.rows, RowsOf(grid));
    // The extension is matched without regard to case, and "xlsx" with no dot before it is not a
    // path ending in .xlsx.
    EXPECT_TRUE(IsXlsxPath("r\xE9sultat.XLSX"));
    EXPECT_FALSE(IsXlsxPath("xlsx"));
}

} // namespace
