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

size_t RowCells::size() const noexcept {
    return data_ ? header()[0] : 0;
}

size_t RowCells::byteSize() const noexcept {
    if (!data_) {
        return 0;
    }
    const uint32_t count = header()[0];
    return sizeof(uint32_t) * (count + 1) + header()[count];
}

std::string_view RowCells::cell(size_t c) const noexcept {
    if (!data_) {
        return {};
    }
    const uint32_t* h = header();
    const uint32_t count = h[0];
    if (c >= count) {
        return {};
    }
    const char* bytes = data_.get() + sizeof(uint32_t) * (count + 1);
    const uint32_t begin = c == 0 ? 0 : h[c];
    return {bytes + begin, h[c + 1] - begin};
}

std::vector<std::string_view> RowCells::cells() const {
    std::vector<std::string_view> out(size());
    for (size_t c = 0; c < out.size(); ++c) {
        out[c] = cell(c);
    }
    return out;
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
