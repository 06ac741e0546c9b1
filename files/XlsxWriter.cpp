// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/XlsxWriter.h"

#include "files/SafeSave.h"
#include "platform/JumelixError.h"
#include "platform/RandomBytes.h"
#include "table/Cp1252.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <clocale>
#include <filesystem>
#include <fstream>
#include <vector>

namespace {

// A spreadsheet's column width is counted in characters of about 7 pixels, plus a margin.
constexpr double kPixelsPerCharacter = 7.0;
constexpr double kLargestWidth = 255.0;

JumelixError writeFailed(lxw_error error) {
    return JumelixError(std::string("\u00e9criture du classeur impossible (") +
                        lxw_strerror(error) + ")");
}

/// The scratch file libxlsxwriter writes: removed however the save ends.
class ScratchFile {
public:
    ScratchFile() {
        std::error_code error;
        std::filesystem::path folder = std::filesystem::temp_directory_path(error);
        // Without a temporary folder the scratch file goes in the current folder instead.
        if (error) {
            folder = ".";
        }
        // Named by random letters: two saves at once, or a planted file, never share it.
        unsigned char bytes[12] = {};
        // The name is jumelix-, the process number, a dash and 12 random letters; each byte
        // becomes a letter by b % 26, so a byte of 0 gives a and a byte of 27 gives b.
        std::string name = "jumelix-" + std::to_string(CurrentProcessNumber()) + "-";
        // Without random bytes no name is made, and the save fails rather than fall back to a
        // fixed name.
        if (!FillRandomBytes(bytes, sizeof bytes)) {
            throw JumelixError("\u00e9criture du classeur impossible (pas de nom de travail)");
        }
        for (const unsigned char b : bytes) {
            name += static_cast<char>('a' + b % 26);
        }
        path_ = (folder / (name + ".xlsx")).string();
    }
    // Removal ignores errors, so the destructor never throws, even while another exception
    // unwinds; a file that was never created is simply absent.
    ~ScratchFile() {
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
    }
    // Not copyable, so only one object ever removes the file.
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;
    [[nodiscard]] const std::string& path() const { return path_; }

private:
    std::string path_;
};

// Width in characters for a grid column. Without measure it is the grid's pixel width; with
// measure it is the widest non-empty cell plus a 7-pixel margin. A widest text of 63 pixels gives
// 70 / 7 + 1 = 11 characters, and anything past kLargestWidth is clamped to it.
double widthOf(const TableGrid& grid, int column, const TextMeasure& measure) {
    double pixels = grid.colWidth(column);
    if (measure) {
        int widest = 0;
        for (int r = 0; r < grid.rowCount(); ++r) {
            const std::string_view text = grid.cell(column, r);
            if (!text.empty()) {
                widest = std::max(widest, measure(text));
            }
        }
        pixels = 7 + widest;
    }
    return std::min(kLargestWidth, pixels / kPixelsPerCharacter + 1);
}

/// libxlsxwriter prints its numbers (margins, widths) through the C library, whose decimal
/// point follows the locale: in French it would write "0,7", which no spreadsheet reads.
class NumbersInCLocale {
public:
    NumbersInCLocale() {
        // The name setlocale returns may be overwritten by the next call, so it is copied before
        // switching; a null result restores C.
        const char* current = std::setlocale(LC_NUMERIC, nullptr);
        saved_ = current != nullptr ? current : "C";
        std::setlocale(LC_NUMERIC, "C");
    }
    // Restores the saved setting even when writing throws. LC_NUMERIC is process-wide, so other
    // threads also see C meanwhile.
    ~NumbersInCLocale() { std::setlocale(LC_NUMERIC, saved_.c_str()); }
    NumbersInCLocale(const NumbersInCLocale&) = delete;
    NumbersInCLocale& operator=(const NumbersInCLocale&) = delete;

private:
    std::string saved_;
};

void writeWorkbook(const TableGrid& grid, const std::string& path, const TextMeasure& measure) {
    const NumbersInCLocale numbers;
    lxw_workbook_options options{};
    // Constant-memory mode flushes each row as the next begins, so rows must be written top to
    // bottom, as the loops below do.
    options.constant_memory = LXW_TRUE;
    lxw_workbook* workbook = workbook_new_opt(path.c_str(), &options);
    if (workbook == nullptr) {
        throw JumelixError("\u00e9criture du classeur impossible");
    }
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, "Table");
    // Text cells, so that a spreadsheet never reads "007" as 7 or "1/2" as a date on editing.
    lxw_format* text = workbook_add_format(workbook);
    format_set_num_format(text, "@");
    lxw_format* boldText = workbook_add_format(workbook);
    format_set_bold(boldText);
    format_set_num_format(boldText, "@");
    // Grid column 0 is not written: grid column c goes to sheet column c - 1, so a grid of 4
    // columns gives sheet columns A to C.
    const int columns = grid.colCount() - 1;
    for (int c = 1; c <= columns; ++c) {
        // Each column gets the text format as its default, so cells typed later into empty places
        // are text too.
        worksheet_set_column(sheet, static_cast<lxw_col_t>(c - 1), static_cast<lxw_col_t>(c - 1),
                             widthOf(grid, c, measure), text);
    }
    // Freezes the first row, the header, in place while scrolling.
    worksheet_freeze_panes(sheet, 1, 0);
    std::string utf8;
    // With no column to write, no row is visited and the sheet stays empty.
    for (int r = 0; r < grid.rowCount() && columns > 0; ++r) {
        for (int c = 1; c <= columns; ++c) {
            const std::string_view cell = grid.cell(c, r);
            // Empty body cells stay unwritten; every header cell is written in bold, empty or not.
            if (cell.empty() && r > 0) {
                continue;
            }
            utf8 = Cp1252ToUtf8(cell);
            const lxw_error error = worksheet_write_string(sheet, static_cast<lxw_row_t>(r),
                                                           static_cast<lxw_col_t>(c - 1),
                                                           utf8.c_str(), r == 0 ? boldText : text);
            // Out-of-range errors, as for cells beyond the sheet's row or column limits, are
            // passed over so the rest still saves; any other error closes the workbook before
            // throwing.
            if (error != LXW_NO_ERROR && error != LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE) {
                workbook_close(workbook);
                throw writeFailed(error);
            }
        }
    }
    // Closing is what writes the file out, so its failure is the save's failure.
    const lxw_error closed = workbook_close(workbook);
    if (closed != LXW_NO_ERROR) {
        throw writeFailed(closed);
    }
}

} // namespace

// Only ASCII A to Z in the last five characters is lowercased, so REPORT.XLSX matches, and a path
// shorter than five characters never does.
bool IsXlsxPath(std::string_view path) {
    if (path.size() < 5) {
        return false;
    }
    std::string end(path.substr(path.size() - 5));
    std::transform(end.begin(), end.end(), end.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; });
    return end == ".xlsx";
}

void WriteGridAsXlsx(const TableGrid& grid, ByteSink& sink, const TextMeasure& measure) {
    // scratch is declared before the stream, so the stream closes before the destructor removes
    // the file.
    const ScratchFile scratch;
    writeWorkbook(grid, scratch.path(), measure);
    std::ifstream in(scratch.path(), std::ios::binary);
    if (!in) {
        throw JumelixError("\u00e9criture du classeur impossible (fichier de travail illisible)");
    }
    std::vector<char> buffer(size_t{256} << 10);
    // Reads 256 KiB at a time; the last, partial chunk is still passed on through gcount before
    // the loop ends at end of file.
    while (in) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        const auto got = static_cast<size_t>(in.gcount());
        if (got > 0) {
            sink.write(std::string_view(buffer.data(), got));
        }
    }
}

void SaveGridAsXlsx(const TableGrid& grid, const std::string& path, const TextMeasure& measure) {
    SaveSafely(path, [&](ByteSink& sink) { WriteGridAsXlsx(grid, sink, measure); });
}
