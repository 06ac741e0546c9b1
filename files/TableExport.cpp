#include "files/TableExport.h"

#include "files/SafeSave.h"

namespace {

constexpr size_t kFlushBytes = size_t{1} << 20;

/// Walks the rows and hands the text out in pieces of about a megabyte.
template <typename Sink>
void formatRows(const TableGrid& grid, char separator, bool lineEndForOneColumn, Sink&& sink) {
    std::string out;
    const int columns = grid.colCount();
    constexpr int kAhead = 8; // after a sort, rows lie in memory in their former order
    for (int r = 0; r < grid.rowCount(); ++r) {
        if (r + kAhead < grid.rowCount()) {
            __builtin_prefetch(grid.row(r + kAhead).storage());
        }
        const RowCells& row = grid.row(r);
        if (columns > 1) {
            for (int c = 1; c < columns; ++c) {
                out.append(row.cell(static_cast<size_t>(c)));
                if (c < columns - 1) {
                    out.push_back(separator);
                }
            }
            out.append("\r\n");
        } else if (lineEndForOneColumn) {
            out.append("\r\n");
        }
        if (out.size() >= kFlushBytes) {
            sink(out);
            out.clear();
        }
    }
    if (!out.empty()) {
        sink(out);
    }
}

} // namespace

std::string FormatGridAsCsv(const TableGrid& grid) {
    std::string text;
    formatRows(grid, ';', false, [&](const std::string& piece) { text += piece; });
    return text;
}

std::string FormatGridForClipboard(const TableGrid& grid) {
    std::string text;
    formatRows(grid, '\t', true, [&](const std::string& piece) { text += piece; });
    return text;
}

void WriteGridAsCsv(const TableGrid& grid, ByteSink& sink) {
    formatRows(grid, ';', false, [&](const std::string& piece) { sink.write(piece); });
}

void WriteGridAsClipboardText(const TableGrid& grid, ByteSink& sink) {
    formatRows(grid, '\t', true, [&](const std::string& piece) { sink.write(piece); });
}

void SaveGridAsCsv(const TableGrid& grid, const std::string& path) {
    SaveSafely(path, [&](ByteSink& sink) { WriteGridAsCsv(grid, sink); });
}

void SaveGridAsClipboardText(const TableGrid& grid, const std::string& path) {
    SaveSafely(path, [&](ByteSink& sink) { WriteGridAsClipboardText(grid, sink); });
}
