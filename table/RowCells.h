// The cells of one grid row, packed in a single allocation: a count, the end offset of each
// cell, then the bytes of all cells. A table of a million rows costs one allocation a row.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class RowCells {
public:
    RowCells() = default;
    RowCells(const RowCells& other);
    RowCells& operator=(const RowCells& other);
    RowCells(RowCells&&) noexcept = default;
    RowCells& operator=(RowCells&&) noexcept = default;

    /// A row holding these cells, in column order from column 0.
    [[nodiscard]] static RowCells fromCells(const std::vector<std::string_view>& cells);

    /// A row read from a file line: its number in column 0, then the fields cut at every
    /// separator byte (none when separator is 0). Returns the row; `separators` gets their count.
    [[nodiscard]] static RowCells fromLine(std::string_view number, std::string_view line,
                                           char separator, size_t& separators);

    /// Number of cells stored; cells from here on read as empty. Trailing empty cells are never
    /// stored.
    [[nodiscard]] size_t size() const noexcept { return data_ ? header()[0] : 0; }
    [[nodiscard]] bool empty() const noexcept { return size() == 0; }
    /// The text of column c, empty when not stored.
    [[nodiscard]] std::string_view cell(size_t c) const noexcept {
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
    /// Overwrites column c in place with a text of the same length as the one stored there.
    void overwriteSameLength(size_t c, std::string_view text) noexcept {
        const std::string_view current = cell(c);
        std::memcpy(const_cast<char*>(current.data()), text.data(), current.size());
    }
    /// Stores text in column c (the empty text empties it).
    void setCell(size_t c, std::string_view text);
    /// Drops every cell from column n on.
    void truncate(size_t n);
    /// Columns 0..n-1 from head, columns n.. from tail.
    [[nodiscard]] static RowCells splice(const RowCells& head, size_t n, const RowCells& tail);
    /// Whole row as the list of its stored cells.
    [[nodiscard]] std::vector<std::string_view> cells() const;
    /// Where the row's block lies, to prefetch it before a visit in random order.
    [[nodiscard]] const void* storage() const noexcept { return data_.get(); }
    /// Bytes used by the row, for memory estimates.
    [[nodiscard]] size_t byteSize() const noexcept;

private:
    friend class RowBuilder;
    [[nodiscard]] const uint32_t* header() const noexcept {
        return reinterpret_cast<const uint32_t*>(data_.get());
    }
    std::unique_ptr<char[]> data_;
};

/// Builds rows cell by cell without intermediate allocations.
class RowBuilder {
public:
    void clear() {
        bytes_.clear();
        ends_.clear();
    }
    void add(std::string_view text) {
        bytes_.append(text);
        ends_.push_back(static_cast<uint32_t>(bytes_.size()));
    }
    [[nodiscard]] RowCells build() const;

private:
    std::string bytes_;
    std::vector<uint32_t> ends_;
};
