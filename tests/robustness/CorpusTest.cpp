// SPDX-License-Identifier: GPL-3.0-or-later
// Every file of the public bad-file corpus (ragged rows, stray quotes, foreign separators, LF- or
// CR-only lines, NUL bytes, preambles) loads as the format defines, survives a save, and is
// copied straight to the same bytes.
#include "RobustnessSupport.h"
#include "files/DelimitedReader.h"
#include "files/TableExport.h"
#include "load/TableCopy.h"
#include "platform/JumelixError.h"
#include "support/ReaderModel.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

class StringSink final : public ByteSink {
public:
    void write(std::string_view piece) override { bytes.append(piece); }
    std::string bytes;
};

std::string corpusFolder() {
    if (const char* folder = std::getenv("JUMELIX_CORPUS_DIR")) {
        return folder;
    }
    return JUMELIX_POLLOCK_DIR;
}

bool anyCellHolds(const TableGrid& grid, char byte) {
    for (int r = 0; r < grid.rowCount(); ++r) {
        for (int c = 1; c < grid.colCount(); ++c) {
            if (grid.cell(c, r).find(byte) != std::string_view::npos) {
                return true;
            }
        }
    }
    return false;
}

std::vector<std::vector<std::string>> extentOf(const TableGrid& grid) {
    std::vector<std::vector<std::string>> rows;
    for (int r = 0; r < grid.rowCount(); ++r) {
        auto& row = rows.emplace_back();
        for (int c = 0; c < grid.colCount(); ++c) {
            row.emplace_back(grid.cell(c, r));
        }
    }
    return rows;
}

} // namespace

TEST(PublicCorpus, EveryFileLoadsAsTheFormatDefinesAndReadsBackAfterASave) {
    const std::string folder = corpusFolder();
    // A corpus that did not unpack would pass every file by having none: it fails instead.
    ASSERT_TRUE(std::filesystem::is_directory(folder))
        << "corpus folder not found (the build unpacks it): " << folder;
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        files.push_back(entry.path().string());
    }
    std::sort(files.begin(), files.end());
    ASSERT_EQ(files.size(), 2290u);

    TempDir scratch;
    const std::string saved = scratch.file("saved.csv");
    size_t roundTrips = 0;
    for (const auto& path : files) {
        SCOPED_TRACE(path);
        const std::string bytes = ReadBytes(path);
        const ModelTable model = ReadModel(bytes);
        TableGrid grid;
        LoadFeedback quiet;
        const std::string error =
            ErrorOf([&] { LoadDelimitedFile(grid, path, quiet, OnePixelPerByte); });
        if (model.rows.empty()) {
            EXPECT_EQ(error, "Le fichier ne contient aucune ligne");
            continue;
        }
        ASSERT_EQ(error, "(no error)");
        ASSERT_EQ(DifferenceFromModel(grid, model), "");

        ASSERT_EQ(SaveError(grid, saved), "(no error)");
        EXPECT_EQ(ReadBytes(saved), FormatGridAsCsv(grid));
        // The straight copy of `show` gives the same bytes without holding the table.
        StringSink copied;
        CopyTableFile(path, quiet, TextEncoding::Auto, ExportForm::Csv, copied);
        EXPECT_EQ(copied.bytes, FormatGridAsCsv(grid));
        const bool comesBackAlike = grid.colCount() >= 3 && !anyCellHolds(grid, ';');
        if (!comesBackAlike) {
            continue;
        }
        TableGrid back;
        LoadDelimitedFile(back, saved, quiet, OnePixelPerByte);
        ASSERT_EQ(extentOf(back), extentOf(grid));
        ++roundTrips;
    }
    // Almost every file is a table of several columns without ";" in its cells: the round trip
    // must really have been exercised, not skipped.
    EXPECT_GT(roundTrips, 2200u);
}
