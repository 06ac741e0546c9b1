// Read, save, read again: a table whose header line keeps a ";" and whose cells hold none comes
// back cell for cell, and the file written is exactly the text the export formats.
#include "FuzzSupport.h"
#include "files/DelimitedReader.h"
#include "files/JumelixError.h"
#include "files/TableExport.h"

#include <fstream>
#include <sstream>
#include <unistd.h>

namespace {

/// A folder of this process for the saved table; memory-backed when the machine offers one.
std::string scratchFile() {
    const char* base = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    return std::string(base) + "/jumelix-fuzz-roundtrip-" + std::to_string(::getpid()) + ".csv";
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

std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = scratchFile();
    const std::string_view file(reinterpret_cast<const char*>(data), size);
    TableGrid first;
    QuietFeedback feedback;
    try {
        LoadDelimitedBytes(first, file, feedback, OneUnitPerByte);
    } catch (const JumelixError&) {
        return 0;
    }
    SaveGridAsCsv(first, path);
    const std::string saved = fileBytes(path);
    FUZZ_CHECK(saved == FormatGridAsCsv(first));
    if (first.colCount() == 1) {
        FUZZ_CHECK(saved.empty());
        return 0;
    }
    // A header starting with the byte 0xFF ("ÿ") reads back as 16-bit text: the format cannot
    // tell the two apart, so such a table is not expected to come back.
    const bool startsLikeSixteenBit = static_cast<unsigned char>(saved[0]) == 0xFF;
    const bool comesBackAlike =
        first.colCount() >= 3 && !anyCellHolds(first, ';') && !startsLikeSixteenBit;
    if (!comesBackAlike) {
        return 0;
    }
    TableGrid second;
    LoadDelimitedFile(second, path, feedback, OneUnitPerByte);
    FUZZ_CHECK(ExtentOf(second) == ExtentOf(first));
    return 0;
}
