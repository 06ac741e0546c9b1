// SPDX-License-Identifier: GPL-3.0-or-later
// Read, save, read again: a table whose header line keeps a ";" and whose cells hold none comes
// back cell for cell, and the file written is exactly the text the export formats.
#include "FuzzSupport.h"
#include "files/DelimitedReader.h"
#include "files/TableExport.h"
#include "platform/JumelixError.h"
#include "support/ReferenceDecoding.h"

#include <fstream>
#include <sstream>
#include <unistd.h>

namespace {

constexpr long kMaxCellsSaved = 1 << 16;

/// The saved table of this process, in memory-backed storage when the machine offers it;
/// removed when the fuzzer ends.
class ScratchFile {
public:
    ScratchFile() {
        const char* base = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        path = std::string(base) + "/jumelix-fuzz-roundtrip-" + std::to_string(::getpid()) + ".csv";
    }
    ~ScratchFile() { ::unlink(path.c_str()); }
    std::string path;
};

// Both walk the stored cells of each row, never the whole extent: a file of a few kilobytes can
// make a table of thousands of rows by thousands of columns, nearly all empty.
bool anyCellHolds(const TableGrid& grid, char byte) {
    for (int r = 0; r < grid.rowCount(); ++r) {
        const auto cells = grid.row(r).cells();
        for (size_t c = 1; c < cells.size(); ++c) {
            if (cells[c].find(byte) != std::string_view::npos) {
                return true;
            }
        }
    }
    return false;
}

bool sameTable(const TableGrid& a, const TableGrid& b) {
    if (a.rowCount() != b.rowCount() || a.colCount() != b.colCount()) {
        return false;
    }
    for (int r = 0; r < a.rowCount(); ++r) {
        if (a.row(r).cells() != b.row(r).cells()) {
            return false;
        }
    }
    return true;
}

std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const ScratchFile scratch;
    const std::string& path = scratch.path;
    const std::string_view file(reinterpret_cast<const char*>(data), size);
    TableGrid first;
    QuietFeedback feedback;
    try {
        LoadDelimitedBytes(first, file, feedback, OnePixelPerByte);
    } catch (const JumelixError&) {
        return 0;
    }
    // The save writes every cell of the extent: a few kilobytes with many lines and one long
    // line make millions of empty cells, which show nothing a smaller table does not and would
    // slow the search a hundredfold.
    const long cells = static_cast<long>(first.rowCount()) * first.colCount();
    if (cells > kMaxCellsSaved) {
        return 0;
    }
    SaveGridAsCsv(first, path);
    const std::string saved = fileBytes(path);
    FUZZ_CHECK(saved == FormatGridAsCsv(first));
    if (first.colCount() == 1) {
        FUZZ_CHECK(saved.empty());
        return 0;
    }
    // Windows-1252 bytes that happen to read as UTF-8 or UTF-16 (a header starting "\xFF\xFE",
    // "Ã©" written as its two bytes) are decoded when read back: the bytes cannot tell the two
    // apart, so such a table is not expected to come back.
    MemoryByteSource savedSource(saved);
    const bool readsAsEightBit =
        DetectTextLayout(savedSource, TextEncoding::Auto).encoding == TextEncoding::Windows1252;
    const bool comesBackAlike =
        first.colCount() >= 3 && !anyCellHolds(first, ';') && readsAsEightBit;
    if (!comesBackAlike) {
        return 0;
    }
    TableGrid second;
    LoadDelimitedFile(second, path, feedback, OnePixelPerByte);
    FUZZ_CHECK(sameTable(second, first));
    return 0;
}
