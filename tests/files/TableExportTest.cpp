// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/TableExport.h"
#include "files/DelimitedReader.h"
#include "platform/JumelixError.h"
#include "support/TestFiles.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// Element 0 of each row is column zero, which is never written. csv and clipboard hold the exact
// text expected from each format.
struct ExportCase {
    const char* name;
    Rows rows;
    std::string csv;
    std::string clipboard;
};

class ExportCases : public testing::TestWithParam<ExportCase> {};

// The same grid is checked three ways: formatted as CSV, formatted for the clipboard, and saved to
// a file. The file's bytes must equal c.csv, so saving writes exactly what FormatGridAsCsv makes.
TEST_P(ExportCases, WritesEveryRowWithoutColumnZero) {
    const ExportCase& c = GetParam();
    const TableGrid grid = GridOf(c.rows);
    EXPECT_EQ(FormatGridAsCsv(grid), c.csv);
    EXPECT_EQ(FormatGridForClipboard(grid), c.clipboard);
    TempDir dir;
    SaveGridAsCsv(grid, dir.file("out.csv"));
    EXPECT_EQ(ReadBytes(dir.file("out.csv")), c.csv);
}

// A grid with only column zero gives empty CSV, yet the clipboard still gets one "\r\n" per row: 1
// for NeverLoadedGrid, 3 for OneColumnManyRows. A ';' inside a cell is written without quoting, so
// it reads back as a separator.
INSTANTIATE_TEST_SUITE_P(
    TableExport, ExportCases,
    testing::Values(
        ExportCase{"TwoRows",
                   {{"0", "Nom", "Pr\xE9nom"}, {"1", "Dupont", "Jean"}, {"2", "Martin", "Luc"}},
                   "Nom;Pr\xE9nom\r\nDupont;Jean\r\nMartin;Luc\r\n",
                   "Nom\tPr\xE9nom\r\nDupont\tJean\r\nMartin\tLuc\r\n"},
        ExportCase{"EmptyCellsKeepTheirSeparators", {{"1", "a", "", ""}}, "a;;\r\n", "a\t\t\r\n"},
        ExportCase{
            "SemicolonInACellIsWrittenAsItIs", {{"1", "a;b", "c"}}, "a;b;c\r\n", "a;b\tc\r\n"},
        ExportCase{"OneDataColumn",
                   {{"0", "Nom"}, {"1", "Dupont"}},
                   "Nom\r\nDupont\r\n",
                   "Nom\r\nDupont\r\n"},
        ExportCase{"NeverLoadedGrid", {{""}}, "", "\r\n"},
        ExportCase{"OneColumnManyRows", {{"x"}, {"1"}, {"2"}}, "", "\r\n\r\n\r\n"},
        ExportCase{"SpacesFromASortStay", {{"1", " ", "b"}}, " ;b\r\n", " \tb\r\n"}),
    [](const testing::TestParamInfo<ExportCase>& info) { return std::string(info.param.name); });

// Cells set after GridOf, outside the shape that one row gives, leave the output at that row's
// single cell "a".
TEST(TableExport, TextStoredBeyondTheLastColumnIsNotWritten) {
    TableGrid grid = GridOf({{"0", "a"}});
    grid.setCell(2, 0, "hidden");
    grid.setCell(1, 3, "below");
    EXPECT_EQ(FormatGridAsCsv(grid), "a\r\n");
}

/// Keeps every piece written, and how many pieces there were.
class PiecesSink final : public ByteSink {
public:
    // Each call appends its bytes and is counted, so a test can tell how many times the writer
    // handed data on.
    void write(std::string_view bytes) override {
        text += bytes;
        ++pieces;
    }
    std::string text;
    int pieces = 0;
};

// Rows given a cell at a time: cells past the last column are dropped, missing ones are empty,
// and a table of one column (or none) writes nothing.
TEST(TableExport, RowsGivenACellAtATimeTakeTheTablesColumns) {
    // columns includes column zero, so 3 columns means two written cells per row. That is why
    // {"c"} gives "c;" and {} gives ";". With 1 or 0 columns there is nothing to write.
    struct Case {
        int columns;
        std::vector<std::vector<std::string_view>> rows;
        std::string csv;
    };
    const std::vector<Case> cases = {
        {3, {{"a", "b"}, {"c"}, {}}, "a;b\r\nc;\r\n;\r\n"},
        {3, {{"a", "b", "extra"}}, "a;b\r\n"},
        {4, {{"", "x", ""}}, ";x;\r\n"},
        {1, {{"a"}, {"b"}}, ""},
        {0, {{"a"}}, ""},
    };
    for (const Case& c : cases) {
        PiecesSink sink;
        CsvRowWriter writer(sink, c.columns);
        for (const auto& row : c.rows) {
            writer.write(row);
        }
        // The sink is compared only after finish(), which ends each case's writer.
        writer.finish();
        EXPECT_EQ(sink.text, c.csv) << c.columns << " columns";
    }
}

// Rows across the edge of the writer's megabyte and a row larger than all of it: every row is
// written whole and in order, in more than one piece.
TEST(TableExport, RowsAcrossTheBufferAndLargerThanItAreWrittenWhole) {
    // 3000 rows of about 700 bytes each come to roughly 2.1 MB, crossing the writer's megabyte
    // more than once. Each row's letter comes from r % 26, so misplaced or reordered rows would
    // show in the comparison.
    Rows rows = {{"0", "h1", "h2"}};
    for (int r = 1; r <= 3000; ++r) {
        rows.push_back({std::to_string(r), std::string(700, static_cast<char>('a' + r % 26)),
                        std::to_string(r)});
    }
    // 3 << 20 is 3,145,728 bytes of 'z' in one cell, larger on its own than the whole buffer.
    rows.push_back({"3001", std::string(size_t{3} << 20, 'z'), ""});
    rows.push_back({"3002", "last"});
    std::string csv;
    std::string clipboard;
    for (const auto& row : rows) {
        // The last row has only two entries, so its second data cell is expected to be empty,
        // giving "last;\r\n".
        const std::string second = row.size() > 2 ? row[2] : "";
        csv += row[1] + ";" + second + "\r\n";
        clipboard += row[1] + "\t" + second + "\r\n";
    }
    const TableGrid grid = GridOf(rows);
    PiecesSink sink;
    WriteGridAsCsv(grid, sink);
    EXPECT_EQ(sink.text, csv);
    // More than 2 pieces shows the output was handed on in several writes, not built whole.
    EXPECT_GT(sink.pieces, 2);
    EXPECT_EQ(FormatGridForClipboard(grid), clipboard);
}

// The saved file goes back through LoadDelimitedFile, and every row must match, including the
// accented header, the empty cells and the row that ends in an empty cell.
TEST(TableExport, SavedFileReadsBackAsTheSameTable) {
    const TableGrid grid = GridOf(
        {{"0", "Nom", "Pr\xE9nom", "Classe"}, {"1", "Dupont", "", "6A"}, {"2", "", "x", ""}});
    TempDir dir;
    SaveGridAsCsv(grid, dir.file("t.csv"));
    TableGrid back;
    LoadFeedback quiet;
    LoadDelimitedFile(back, dir.file("t.csv"), quiet, OnePixelPerByte);
    EXPECT_EQ(RowsOf(back), RowsOf(grid));
}

std::string saveError(const TableGrid& grid, const std::string& path) {
    return ErrorOf([&] { SaveGridAsCsv(grid, path); });
}

// A path whose folder does not exist is refused with the file-name message, not an I/O error.
TEST(TableExportErrors, MissingFolderAndFullDevice) {
    TempDir dir;
    EXPECT_EQ(saveError(GridOf({{"0", "a"}}), dir.file("missing/t.csv")),
              "Nom de fichier incorrect");
#ifndef _WIN32
    // A device that is always full (Linux's own).
    if (FileExists("/dev/full")) {
        EXPECT_EQ(saveError(GridOf({{"0", "a"}}), "/dev/full"),
                  "Erreur E/S 28 : plus de place sur le disque");
        struct stat info {};
        ASSERT_EQ(::stat("/dev/full", &info), 0);
        // After the failed save /dev/full must still be a character device, so the save did not
        // put a regular file in its place.
        EXPECT_TRUE(S_ISCHR(info.st_mode));
    }
#endif
}

} // namespace
