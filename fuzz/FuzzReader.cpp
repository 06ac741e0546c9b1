// SPDX-License-Identifier: GPL-3.0-or-later
// The reader against the plain model of the file format: any bytes, 8-bit or 16-bit, give exactly
// the rows, cells and column count the format defines, or fail cleanly on a text with no line.
#include "FuzzSupport.h"
#include "files/DelimitedReader.h"
#include "platform/JumelixError.h"
#include "support/ReaderModel.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view file(reinterpret_cast<const char*>(data), size);
    const ModelTable model = ReadModel(file);
    TableGrid grid;
    QuietFeedback feedback;
    try {
        LoadDelimitedBytes(grid, file, feedback, OnePixelPerByte);
    } catch (const JumelixError&) {
        FUZZ_CHECK(model.rows.empty());
        FUZZ_CHECK(grid.rowCount() == 1 && grid.colCount() == 1 && grid.cell(0, 0).empty());
        FUZZ_CHECK(grid.cell(1, 0).empty());
        return 0;
    }
    FUZZ_CHECK(!model.rows.empty());
    FUZZ_CHECK(feedback.messageShown == model.separatorMissing);
    const std::string difference = DifferenceFromModel(grid, model);
    if (!difference.empty()) {
        std::fprintf(stderr, "reader and model differ: %s\n", difference.c_str());
    }
    FUZZ_CHECK(difference.empty());
    FUZZ_CHECK(grid.cell(0, grid.rowCount()).empty());
    return 0;
}
