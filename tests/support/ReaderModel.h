// SPDX-License-Identifier: GPL-3.0-or-later
// The file format read the slow, obvious way (find the first line, cut lines, split fields),
// kept apart from the reader so that tests and fuzz targets can hold the reader to it. A UTF-8
// or UTF-16 input is first decoded by the reader's own decoder, which its own tests pin down.
#pragma once

#include "files/TextDecoding.h"
#include "support/ReferenceDecoding.h"
#include "table/TableGrid.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

struct ModelTable {
    std::vector<std::vector<std::string>> rows; // fields from column 1; the last may be empty
    int colCount = 1;
    bool separatorMissing = false;
};

inline ModelTable ReadModel(std::string_view file) {
    std::string text(file);
    MemoryByteSource source(file);
    const TextLayout layout = DetectTextLayout(source, TextEncoding::Auto);
    if (layout.encoding != TextEncoding::Windows1252) {
        DecodeReport report;
        text = DecodeToCp1252(source, layout, report);
    }
    ModelTable model;
    // The first line ends at CR, LF or 0x1A, and a NUL does not end it.
    const std::string_view firstLine =
        std::string_view(text).substr(0, text.find_first_of(std::string_view("\r\n\x1A", 3)));
    char separator = 0;
    for (const char candidate : {';', ',', ':', '\t'}) {
        if (firstLine.find(candidate) != std::string_view::npos) {
            separator = candidate;
            break;
        }
    }
    model.separatorMissing = separator == 0;
    const std::string_view body = std::string_view(text).substr(0, text.find('\0'));
    std::vector<std::string_view> lines;
    size_t start = 0;
    for (size_t i = 0; i < body.size(); ++i) {
        if (body[i] == '\r' || body[i] == '\n') {
            lines.push_back(body.substr(start, i - start));
            if (body[i] == '\r' && i + 1 < body.size() && body[i + 1] == '\n') {
                ++i;
            }
            start = i + 1;
        }
    }
    if (start < body.size()) {
        lines.push_back(body.substr(start));
    }
    for (std::string_view line : lines) {
        line = line.substr(0, 4096);
        auto& fields = model.rows.emplace_back(1);
        for (const char byte : line) {
            if (separator != 0 && byte == separator) {
                fields.emplace_back();
                model.colCount = std::max(model.colCount, static_cast<int>(fields.size()) + 1);
            } else {
                fields.back().push_back(byte);
            }
        }
    }
    return model;
}

/// Where a grid read from a file differs from the model; empty when it does not.
inline std::string DifferenceFromModel(const TableGrid& grid, const ModelTable& model) {
    if (grid.rowCount() != static_cast<int>(model.rows.size())) {
        return "RowCount " + std::to_string(grid.rowCount()) + " instead of " +
               std::to_string(model.rows.size());
    }
    if (grid.colCount() != model.colCount) {
        return "ColCount " + std::to_string(grid.colCount()) + " instead of " +
               std::to_string(model.colCount);
    }
    for (int r = 0; r < grid.rowCount(); ++r) {
        const auto& fields = model.rows[static_cast<size_t>(r)];
        if (grid.cell(0, r) != std::to_string(r)) {
            return "row number of row " + std::to_string(r);
        }
        for (size_t k = 0; k <= fields.size(); ++k) {
            const std::string_view expected =
                k < fields.size() ? std::string_view(fields[k]) : std::string_view();
            if (grid.cell(static_cast<int>(k + 1), r) != expected) {
                return "cell (" + std::to_string(k + 1) + ", " + std::to_string(r) + ")";
            }
        }
    }
    return {};
}
