// Faults found while hardening the core, each pinned where it showed: lines and CR LF pairs cut
// by the reader's block edge, and a save to a file whose name is as long as the system allows.
#include "ReaderModel.h"
#include "RobustnessSupport.h"
#include "files/DelimitedReader.h"
#include "files/TableExport.h"

#include <gtest/gtest.h>

namespace {

std::string sixteenBit(const std::string& text) {
    std::string wide = "\xFF\xFE";
    for (const char byte : text) {
        wide.push_back(byte);
        wide.push_back('\0');
    }
    return wide;
}

// A large file is read in blocks of 256 KiB of its bytes; a 16-bit file's block, its two-byte
// mark left out, narrows to 128 Ki characters. Put a CR LF, a lone CR and a lone LF across each
// position around the first two block edges, in 8-bit and in 16-bit form.
TEST(ReaderBufferEdge, LinesAcrossTheEdgeReadAsTheFormatDefines) {
    constexpr size_t kBlockBytes = size_t{256} << 10;
    TempDir scratch;
    const std::string path = scratch.file("edge.csv");
    for (const bool wide : {false, true}) {
        const size_t block = wide ? kBlockBytes / 2 : kBlockBytes;
        for (const size_t edge : {block, 2 * block}) {
            for (size_t at = edge - 3; at <= edge + 2; ++at) {
                for (const std::string lineEnd : {"\r\n", "\r", "\n"}) {
                    std::string text = "Nom;Classe\r\n";
                    // Short rows up to the edge, then one that ends around it.
                    const std::string row = "Martin;5B\r\n";
                    while (text.size() + row.size() + 16 < at) {
                        text += row;
                    }
                    text += std::string(at - text.size() - 1, 'x') + ";" + lineEnd;
                    text += "Dupont;6A" + lineEnd + std::string(5000, 'y') + ";z\r\nfin";
                    const std::string file = wide ? sixteenBit(text) : text;
                    SCOPED_TRACE("break at " + std::to_string(at) + (wide ? ", 16-bit" : ""));
                    WriteBytes(path, file);
                    TableGrid grid;
                    LoadFeedback quiet;
                    LoadDelimitedFile(grid, path, quiet, OnePixelPerByte);
                    EXPECT_EQ(DifferenceFromModel(grid, ReadModel(file)), "");
                }
            }
        }
    }
}

TEST(SaveName, AsLongAsTheSystemAllowsIsSaved) {
    TempDir scratch;
    const std::string longest = scratch.file(std::string(251, 'n') + ".csv");
    WriteBytes(longest, "ancien\r\n");
    for (const std::string& path : {longest, scratch.file(std::string(250, 'm') + ".csv")}) {
        EXPECT_EQ(SaveError(SampleGrid(2, 20), path), "(no error)");
        EXPECT_EQ(ReadBytes(path), FormatGridAsCsv(SampleGrid(2, 20)));
    }
    EXPECT_EQ(FolderEntries(scratch.path()).size(), 2u);
}

} // namespace
