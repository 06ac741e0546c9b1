// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/TableExport.h"

#include "files/SafeSave.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

constexpr size_t kSlackBytes = ExportRowWriter::kSlackBytes;

/// Copies a cell; src may be read up to readable (the row's own later cells), so a cell of at
/// most 16 bytes followed by 16 readable bytes is moved in one piece, the spare bytes being
/// overwritten by what follows.
inline char* putCell(char* out, std::string_view cell, const char* readable) {
    const char* src = cell.data();
    if (cell.size() <= kSlackBytes && src + kSlackBytes <= readable) {
        std::memcpy(out, src, kSlackBytes);
    } else {
        std::memcpy(out, src, cell.size());
    }
    return out + cell.size();
}

/// Writes every row of the grid's extent, columns 1 to the last.
void writeGridRows(const TableGrid& grid, ExportForm form, ByteSink& sink) {
    const size_t columns = static_cast<size_t>(grid.colCount());
    ExportRowWriter writer(sink, form, columns <= 1 ? 0 : columns - 1);
    const char separator = writer.separator();
    constexpr int kAhead = 8; // after a sort, rows lie in memory in their former order
    const int rows = grid.rowCount();
    for (int r = 0; r < rows; ++r) {
        if (r + kAhead < rows) {
            __builtin_prefetch(grid.row(r + kAhead).storage());
        }
        const RowCells& row = grid.row(r);
        writer.row(row.byteSize(), [&](char* out) {
            const size_t stored = std::min(row.size(), columns);
            const char* const rowEnd =
                stored > 1 ? row.cell(row.size() - 1).data() + row.cell(row.size() - 1).size()
                           : nullptr;
            size_t c = 1;
            for (; c < stored; ++c) {
                out = putCell(out, row.cell(c), rowEnd);
                *out++ = separator;
            }
            return std::pair(out, std::max<size_t>(c, 1) - 1);
        });
    }
    writer.finish();
}

/// Gathers what is written in one text.
class TextSink final : public ByteSink {
public:
    explicit TextSink(std::string& text) : text_(text) {}
    void write(std::string_view bytes) override { text_ += bytes; }

private:
    std::string& text_;
};

} // namespace

std::string FormatGridAsCsv(const TableGrid& grid) {
    std::string text;
    TextSink sink(text);
    writeGridRows(grid, ExportForm::Csv, sink);
    return text;
}

std::string FormatGridForClipboard(const TableGrid& grid) {
    std::string text;
    TextSink sink(text);
    writeGridRows(grid, ExportForm::ClipboardText, sink);
    return text;
}

void WriteGridAsCsv(const TableGrid& grid, ByteSink& sink) {
    writeGridRows(grid, ExportForm::Csv, sink);
}

void WriteGridAsClipboardText(const TableGrid& grid, ByteSink& sink) {
    writeGridRows(grid, ExportForm::ClipboardText, sink);
}

CsvRowWriter::CsvRowWriter(ByteSink& sink, int columns)
    : writer_(sink, ExportForm::Csv, static_cast<size_t>(std::max(columns, 1) - 1)),
      fields_(static_cast<size_t>(std::max(columns, 1) - 1)) {}

void CsvRowWriter::write(std::span<const std::string_view> cells) {
    const size_t given = std::min(cells.size(), fields_);
    size_t textBytes = 0;
    for (size_t c = 0; c < given; ++c) {
        textBytes += cells[c].size();
    }
    writer_.row(textBytes, [&](char* out) {
        for (size_t c = 0; c < given; ++c) {
            if (!cells[c].empty()) { // an empty cell's text may have no address at all
                std::memcpy(out, cells[c].data(), cells[c].size());
                out += cells[c].size();
            }
            *out++ = ';';
        }
        return std::pair(out, given);
    });
}

void CsvRowWriter::finish() {
    writer_.finish();
}

void SaveGridAsCsv(const TableGrid& grid, const std::string& path) {
    SaveSafely(path, [&](ByteSink& sink) { WriteGridAsCsv(grid, sink); });
}

void SaveGridAsClipboardText(const TableGrid& grid, const std::string& path) {
    SaveSafely(path, [&](ByteSink& sink) { WriteGridAsClipboardText(grid, sink); });
}
