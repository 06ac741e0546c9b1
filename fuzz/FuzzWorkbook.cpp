// SPDX-License-Identifier: GPL-3.0-or-later
// One workbook reader (FUZZ_WORKBOOK_KIND: Xlsx, Ods or Xls) against any bytes: the load either
// fails with its own error and leaves the grid emptied, or fills a grid as a delimited line would
// (each row numbered, no cell holding ";" or a line break, no row's text past the line budget),
// and the sheet it reads is the first the workbook lists.
//
// A zipped workbook's parts are deflated and checked by their CRC, so a mutated archive seldom
// reaches the XML: an input that does not start as a zip holds the parts themselves, separated by
// kPartBreak, which the target zips in the order kParts names them (an empty part is left out).
#include "FuzzSupport.h"
#include "files/ByteSource.h"
#include "files/LineCutter.h"
#include "files/Workbook.h"
#include "platform/JumelixError.h"

#include <zip.h>

#include <array>
#include <cstdio>
#include <fcntl.h>
#include <span>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace {

constexpr TableFileType kKind = TableFileType::FUZZ_WORKBOOK_KIND;
constexpr std::string_view kPartBreak = "\n=====\n";

/// The parts an input given in parts fills, in order.
constexpr std::array<const char*, 5> kXlsxParts = {"xl/workbook.xml", "xl/_rels/workbook.xml.rels",
                                                   "xl/styles.xml", "xl/sharedStrings.xml",
                                                   "xl/worksheets/sheet1.xml"};
constexpr std::array<const char*, 2> kOdsParts = {"mimetype", "content.xml"};

/// A zip archive (deflated) holding the parts of `parts` under their names.
std::string zipOf(const std::vector<std::pair<std::string, std::string>>& parts) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_source_keep(buffer);
    zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    FUZZ_CHECK(archive != nullptr);
    for (const auto& [name, content] : parts) {
        zip_source_t* data = zip_source_buffer(archive, content.data(), content.size(), 0);
        FUZZ_CHECK(zip_file_add(archive, name.c_str(), data, ZIP_FL_OVERWRITE) >= 0);
    }
    FUZZ_CHECK(zip_close(archive) == 0);
    std::string bytes;
    if (zip_source_open(buffer) == 0) {
        zip_source_seek(buffer, 0, SEEK_END);
        const zip_int64_t size = zip_source_tell(buffer);
        zip_source_seek(buffer, 0, SEEK_SET);
        bytes.resize(static_cast<size_t>(size));
        FUZZ_CHECK(zip_source_read(buffer, bytes.data(), bytes.size()) == size);
        zip_source_close(buffer);
    }
    zip_source_free(buffer);
    return bytes;
}

/// The workbook an input stands for: itself when it starts as a zip (or is not a zipped kind),
/// else the archive of its parts.
std::string workbookOf(std::string_view input) {
    if (kKind == TableFileType::Xls || input.starts_with("PK")) {
        return std::string(input);
    }
    std::vector<std::pair<std::string, std::string>> parts;
    const auto add = [&](const char* name, std::string_view content) {
        if (!content.empty()) {
            parts.emplace_back(name, std::string(content));
        }
    };
    size_t next = 0;
    if (kKind == TableFileType::Ods) {
        // The content list names the kind: it is always there, first.
        add(kOdsParts[0], "application/vnd.oasis.opendocument.spreadsheet");
        next = 1;
    }
    const std::span<const char* const> names =
        kKind == TableFileType::Ods ? std::span<const char* const>(kOdsParts) : kXlsxParts;
    while (next < names.size()) {
        const size_t end = input.find(kPartBreak);
        add(names[next++], input.substr(0, end));
        if (end == std::string_view::npos) {
            break;
        }
        input.remove_prefix(end + kPartBreak.size());
    }
    return zipOf(parts);
}

/// FreeXL reads a file by its name: one scratch file per process, rewritten for each input.
std::string xlsPath(std::string_view bytes) {
    static const std::string path = "/tmp/jumelix-fuzz-xls-" + std::to_string(getpid()) + ".xls";
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    FUZZ_CHECK(fd >= 0);
    FUZZ_CHECK(write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()));
    close(fd);
    return path;
}

/// The grid a load filled is laid out as a delimited reader lays out its lines.
void checkGrid(const TableGrid& grid) {
    FUZZ_CHECK(grid.rowCount() >= 1);
    for (int row = 0; row < grid.rowCount(); ++row) {
        FUZZ_CHECK(grid.cell(0, row) == std::to_string(row));
        size_t text = 0;
        size_t lastFilled = 0;
        for (int col = 1; col < grid.colCount(); ++col) {
            const std::string_view cell = grid.cell(col, row);
            FUZZ_CHECK(cell.find_first_of(";\r\n") == std::string_view::npos);
            text += cell.size() + (col > 1 ? 1 : 0);
            if (!cell.empty()) {
                lastFilled = text;
            }
        }
        FUZZ_CHECK(lastFilled <= LineCutter::kTableLineBytes);
    }
    FUZZ_CHECK(grid.cell(0, grid.rowCount()).empty());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes =
        workbookOf(std::string_view(reinterpret_cast<const char*>(data), size));
    const std::string path = kKind == TableFileType::Xls ? xlsPath(bytes) : "classeur";
    MemoryByteSource source(bytes);
    std::vector<std::string> sheets;
    try {
        sheets = ListSheets(path, source, kKind);
    } catch (const JumelixError&) {
    }
    TableGrid grid;
    QuietFeedback feedback;
    std::string sheet;
    try {
        sheet = LoadWorkbook(grid, path, source, kKind, SheetChoice{}, feedback, OnePixelPerByte);
    } catch (const JumelixError&) {
        FUZZ_CHECK(grid.rowCount() == 1 && grid.colCount() == 1 && grid.cell(0, 0).empty());
        return 0;
    }
    checkGrid(grid);
    // The first sheet by default: the one the list of sheets starts with. The list reads the
    // whole content and the load stops at the end of its sheet, so damage past the first sheet
    // fails the list alone.
    FUZZ_CHECK(sheets.empty() || sheets.front() == sheet);
    return 0;
}
