#include "files/OutputEncoding.h"

#include "table/Cp1252.h"

#include <vector>

namespace {

constexpr std::string_view kUtf8Signature = "\xEF\xBB\xBF";

} // namespace

std::optional<OutputEncoding> OutputEncodingFromName(std::string_view name) {
    if (name == "windows-1252") {
        return OutputEncoding::Windows1252;
    }
    if (name == "utf-8") {
        return OutputEncoding::Utf8;
    }
    if (name == "utf-8-bom") {
        return OutputEncoding::Utf8WithSignature;
    }
    return std::nullopt;
}

std::string EncodeTableText(std::string_view cp1252Text, OutputEncoding encoding) {
    switch (encoding) {
    case OutputEncoding::Windows1252:
        return std::string(cp1252Text);
    case OutputEncoding::Utf8:
        return Cp1252ToUtf8(cp1252Text);
    case OutputEncoding::Utf8WithSignature:
        return std::string(kUtf8Signature) + Cp1252ToUtf8(cp1252Text);
    }
    return std::string(cp1252Text);
}

TableGrid EncodeGridText(const TableGrid& grid, OutputEncoding encoding) {
    TableGrid encoded = grid;
    if (encoding == OutputEncoding::Windows1252) {
        return encoded;
    }
    std::vector<std::string> texts;
    std::vector<std::string_view> views;
    for (int r = 0; r < grid.rowCount(); ++r) {
        const RowCells& row = grid.row(r);
        texts.clear();
        for (size_t c = 0; c < row.size(); ++c) {
            texts.push_back(Cp1252ToUtf8(row.cell(c)));
        }
        if (r == 0 && encoding == OutputEncoding::Utf8WithSignature && texts.size() < 2) {
            texts.resize(2);
        }
        if (r == 0 && encoding == OutputEncoding::Utf8WithSignature) {
            texts[1].insert(0, kUtf8Signature);
        }
        views.assign(texts.begin(), texts.end());
        encoded.setRow(r, RowCells::fromCells(views));
    }
    return encoded;
}

void EncodingSink::write(std::string_view bytes) {
    if (bytes.empty()) {
        return;
    }
    if (encoding_ == OutputEncoding::Windows1252) {
        next_.write(bytes);
        return;
    }
    if (!started_ && encoding_ == OutputEncoding::Utf8WithSignature) {
        next_.write(kUtf8Signature);
    }
    started_ = true;
    // Windows-1252 has one byte a character, so any piece converts on its own.
    next_.write(Cp1252ToUtf8(bytes));
}
