#include "table/RowCells.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

std::unique_ptr<char[]> pack(const char* bytes, const uint32_t* ends, size_t count) {
    // Trailing empty cells carry nothing: drop them so equal rows have equal packing.
    while (count > 0 && ends[count - 1] == (count >= 2 ? ends[count - 2] : 0)) {
        --count;
    }
    if (count == 0) {
        return nullptr;
    }
    const size_t byteCount = ends[count - 1];
    const size_t headerBytes = sizeof(uint32_t) * (count + 1);
    auto data = std::make_unique_for_overwrite<char[]>(headerBytes + byteCount);
    auto* header = reinterpret_cast<uint32_t*>(data.get());
    header[0] = static_cast<uint32_t>(count);
    std::memcpy(header + 1, ends, sizeof(uint32_t) * count);
    std::memcpy(data.get() + headerBytes, bytes, byteCount);
    return data;
}

} // namespace

RowCells::RowCells(const RowCells& other) {
    if (other.data_) {
        const size_t bytes = other.byteSize();
        data_ = std::make_unique_for_overwrite<char[]>(bytes);
        std::memcpy(data_.get(), other.data_.get(), bytes);
    }
}

RowCells& RowCells::operator=(const RowCells& other) {
    if (this != &other) {
        RowCells copy(other);
        data_ = std::move(copy.data_);
    }
    return *this;
}

size_t RowCells::byteSize() const noexcept {
    if (!data_) {
        return 0;
    }
    const uint32_t count = header()[0];
    return sizeof(uint32_t) * (count + 1) + header()[count];
}

std::vector<std::string_view> RowCells::cells() const {
    std::vector<std::string_view> out(size());
    for (size_t c = 0; c < out.size(); ++c) {
        out[c] = cell(c);
    }
    return out;
}

RowCells RowCells::fromLine(std::string_view number, std::string_view line, char separator,
                            size_t& separators) {
    // The separators are found with memchr, then the fields are copied whole, straight into the
    // row's block: each byte of the line is touched once.
    static thread_local std::vector<uint32_t> cuts;
    cuts.clear();
    if (separator != 0) {
        const char* const begin = line.data();
        const char* const end = begin + line.size();
        for (const char* p = begin; (p = static_cast<const char*>(std::memchr(
                                         p, separator, static_cast<size_t>(end - p)))) != nullptr;
             ++p) {
            cuts.push_back(static_cast<uint32_t>(p - begin));
        }
    }
    separators = cuts.size();
    // Field k (from 0) runs from just after cut k-1 to cut k; trailing empty fields are not
    // stored.
    auto fieldStart = [&](size_t k) -> size_t { return k == 0 ? 0 : cuts[k - 1] + 1; };
    auto fieldEnd = [&](size_t k) -> size_t { return k < cuts.size() ? cuts[k] : line.size(); };
    size_t fields = cuts.size() + 1;
    while (fields > 0 && fieldStart(fields - 1) == fieldEnd(fields - 1)) {
        --fields;
    }
    const size_t count = fields + 1;
    if (count == 1 && number.empty()) {
        return {};
    }
    const size_t contentBytes =
        number.size() + (fields == 0 ? 0 : fieldEnd(fields - 1) - (fields - 1));
    const size_t headerBytes = sizeof(uint32_t) * (count + 1);
    RowCells row;
    row.data_ = std::make_unique_for_overwrite<char[]>(headerBytes + contentBytes);
    auto* header = reinterpret_cast<uint32_t*>(row.data_.get());
    char* bytes = row.data_.get() + headerBytes;
    header[0] = static_cast<uint32_t>(count);
    std::memcpy(bytes, number.data(), number.size());
    size_t end = number.size();
    header[1] = static_cast<uint32_t>(end);
    for (size_t k = 0; k < fields; ++k) {
        const size_t from = fieldStart(k);
        const size_t length = fieldEnd(k) - from;
        std::memcpy(bytes + end, line.data() + from, length);
        end += length;
        header[k + 2] = static_cast<uint32_t>(end);
    }
    return row;
}

RowCells RowCells::fromCells(const std::vector<std::string_view>& cells) {
    RowBuilder builder;
    for (const auto text : cells) {
        builder.add(text);
    }
    return builder.build();
}

void RowCells::setCell(size_t c, std::string_view text) {
    const size_t count = size();
    if (c >= count && text.empty()) {
        return;
    }
    if (c < count && !text.empty()) {
        const std::string_view current = cell(c);
        if (current.size() == text.size()) {
            // Same length (a row number rewritten, most often): overwrite in place.
            std::memcpy(const_cast<char*>(current.data()), text.data(), text.size());
            return;
        }
    }
    RowBuilder builder;
    const size_t newCount = std::max(count, c + 1);
    for (size_t i = 0; i < newCount; ++i) {
        builder.add(i == c ? text : cell(i));
    }
    *this = builder.build();
}

void RowCells::truncate(size_t n) {
    if (n >= size()) {
        return;
    }
    RowBuilder builder;
    for (size_t i = 0; i < n; ++i) {
        builder.add(cell(i));
    }
    *this = builder.build();
}

RowCells RowCells::splice(const RowCells& head, size_t n, const RowCells& tail) {
    RowBuilder builder;
    const size_t count = std::max(std::min(head.size(), n), tail.size());
    for (size_t i = 0; i < count; ++i) {
        builder.add(i < n ? head.cell(i) : tail.cell(i));
    }
    return builder.build();
}

RowCells RowBuilder::build() const {
    RowCells row;
    row.data_ = pack(bytes_.data(), ends_.data(), ends_.size());
    return row;
}
