// Faults found while hardening the core, each pinned where it showed: lines and CR LF pairs cut
// by the reader's buffer edge, and a save to a file whose name is as long as the system allows.
#include "ReaderModel.h"
#include "RobustnessSupport.h"
#include "files/DelimitedReader.h"
#include "files/TableExport.h"

#include <gtest/gtest.h>

namespace {

int byteWidth(std::string_view text) {
    return static_cast<int>(text.size());
}

std::string sixteenBit(const std::string& text) {
    std::string wide = "\xFF\xFE";
    for (const char byte : text) {
        wide.push_back(byte);
        wide.push_back('\0');
    }
    return wide;
}

// A small file is read in blocks of 4,096 bytes: put a CR LF, a lone CR and a long line across
// each position around that edge, in 8-bit and in 16-bit form.
TEST(ReaderBufferEdge, LinesAcrossTheEdgeReadAsTheFormatDefines) {
    ScratchFolder scratch;
    const std::string path = scratch.file("edge.csv");
    for (size_t edge : {4096u, 8192u}) {
        for (size_t at = edge - 3; at <= edge + 2; ++at) {
            for (const std::string lineEnd : {"\r\n", "\r", "\n"}) {
                for (const bool wide : {false, true}) {
                    std::string text = "Nom;Classe\r\n";
                    text += std::string(at - text.size() - 1, 'x') + ";" + lineEnd;
                    text += "Dupont;6A" + lineEnd + std::string(5000, 'y') + ";z\r\nfin";
                    const std::string file = wide ? sixteenBit(text) : text;
                    SCOPED_TRACE("break at " + std::to_string(at) + (wide ? ", 16-bit" : ""));
                    WriteFileBytes(path, file);
                    TableGrid grid;
                    LoadFeedback quiet;
                    LoadDelimitedFile(grid, path, quiet, byteWidth);
                    EXPECT_EQ(DifferenceFromModel(grid, ReadModel(file)), "");
                }
            }
        }
    }
}

TEST(SaveName, AsLongAsTheSystemAllowsIsSaved) {
    ScratchFolder scratch;
    const std::string longest = scratch.file(std::string(251, 'n') + ".csv");
    WriteFileBytes(longest, "ancien\r\n");
    for (const std::string& path : {longest, scratch.file(std::string(250, 'm') + ".csv")}) {
        EXPECT_EQ(SaveError(SampleGrid(2, 20), path), "(no error)");
        EXPECT_EQ(ReadFileBytes(path), FormatGridAsCsv(SampleGrid(2, 20)));
    }
    EXPECT_EQ(FolderEntries(scratch.path()).size(), 2u);
}

} // namespace
