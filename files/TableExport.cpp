#include "files/TableExport.h"

#include "files/SafeSave.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

// Rows are formatted straight into one buffer of this size, handed to the sink whenever the
// next row might not fit. A buffer that stays in the cache is written out faster than a large one
// is first filled.
constexpr size_t kBufferBytes = size_t{1} << 20;
// Room past the end of the text, so that a short cell is copied with one wide move.
constexpr size_t kSlackBytes = 16;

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

/// Walks the rows and hands the text out in large pieces.
template <typename Sink>
void formatRows(const TableGrid& grid, char separator, bool lineEndForOneColumn, Sink&& sink) {
    const size_t columns = static_cast<size_t>(grid.colCount());
    size_t capacity = kBufferBytes;
    auto buffer = std::make_unique_for_overwrite<char[]>(capacity + kSlackBytes);
    size_t used = 0;
    auto flush = [&] {
        if (used > 0) {
            sink(std::string_view(buffer.get(), used));
            used = 0;
        }
    };
    constexpr int kAhead = 8; // after a sort, rows lie in memory in their former order
    const int rows = grid.rowCount();
    for (int r = 0; r < rows; ++r) {
        if (r + kAhead < rows) {
            __builtin_prefetch(grid.row(r + kAhead).storage());
        }
        const RowCells& row = grid.row(r);
        if (columns <= 1) {
            if (lineEndForOneColumn) {
                if (used + 2 > capacity) {
                    flush();
                }
                std::memcpy(buffer.get() + used, "\r\n", 2);
                used += 2;
            }
            continue;
        }
        // At most the row's bytes, a separator a column and the line end.
        const size_t stored = std::min(row.size(), columns);
        const size_t need = row.byteSize() + columns + 2;
        if (used + need > capacity) {
            flush();
            if (need > capacity) {
                capacity = need;
                buffer = std::make_unique_for_overwrite<char[]>(capacity + kSlackBytes);
            }
        }
        char* out = buffer.get() + used;
        const char* const rowEnd =
            stored > 1 ? row.cell(row.size() - 1).data() + row.cell(row.size() - 1).size()
                       : nullptr;
        size_t c = 1;
        for (; c < stored; ++c) {
            out = putCell(out, row.cell(c), rowEnd);
            *out++ = separator;
        }
        // Columns the row does not store are empty: only their separators.
        const size_t emptyColumns = columns - std::max<size_t>(c, 1);
        std::memset(out, separator, emptyColumns);
        out += emptyColumns;
        // The last column takes the line end in place of its separator.
        std::memcpy(out - 1, "\r\n", 2);
        used = static_cast<size_t>(out + 1 - buffer.get());
    }
    flush();
}

} // namespace

std::string FormatGridAsCsv(const TableGrid& grid) {
    std::string text;
    formatRows(grid, ';', false, [&](std::string_view piece) { text += piece; });
    return text;
}

std::string FormatGridForClipboard(const TableGrid& grid) {
    std::string text;
    formatRows(grid, '\t', true, [&](std::string_view piece) { text += piece; });
    return text;
}

void WriteGridAsCsv(const TableGrid& grid, ByteSink& sink) {
    formatRows(grid, ';', false, [&](std::string_view piece) { sink.write(piece); });
}

void WriteGridAsClipboardText(const TableGrid& grid, ByteSink& sink) {
    formatRows(grid, '\t', true, [&](std::string_view piece) { sink.write(piece); });
}

CsvRowWriter::CsvRowWriter(ByteSink& sink, int columns)
    : sink_(sink), columns_(static_cast<size_t>(std::max(columns, 1))), capacity_(kBufferBytes),
      buffer_(std::make_unique_for_overwrite<char[]>(kBufferBytes)) {}

void CsvRowWriter::write(std::span<const std::string_view> cells) {
    if (columns_ <= 1) {
        return;
    }
    const size_t given = std::min(cells.size(), columns_ - 1);
    size_t need = columns_ + 1;
    for (size_t c = 0; c < given; ++c) {
        need += cells[c].size();
    }
    if (used_ + need > capacity_) {
        finish();
        if (need > capacity_) {
            capacity_ = need;
            buffer_ = std::make_unique_for_overwrite<char[]>(capacity_);
        }
    }
    char* out = buffer_.get() + used_;
    for (size_t c = 0; c < given; ++c) {
        if (!cells[c].empty()) { // an empty cell's text may have no address at all
            std::memcpy(out, cells[c].data(), cells[c].size());
            out += cells[c].size();
        }
        *out++ = ';';
    }
    // Columns not given are empty: only their separators.
    const size_t emptyColumns = columns_ - 1 - given;
    std::memset(out, ';', emptyColumns);
    out += emptyColumns;
    // The last column takes the line end in place of its separator.
    std::memcpy(out - 1, "\r\n", 2);
    used_ = static_cast<size_t>(out + 1 - buffer_.get());
}

void CsvRowWriter::finish() {
    if (used_ > 0) {
        sink_.write(std::string_view(buffer_.get(), used_));
        used_ = 0;
    }
}

void SaveGridAsCsv(const TableGrid& grid, const std::string& path) {
    SaveSafely(path, [&](ByteSink& sink) { WriteGridAsCsv(grid, sink); });
}

void SaveGridAsClipboardText(const TableGrid& grid, const std::string& path) {
    SaveSafely(path, [&](ByteSink& sink) { WriteGridAsClipboardText(grid, sink); });
}
