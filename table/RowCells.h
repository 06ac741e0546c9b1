// SPDX-License-Identifier: GPL-3.0-or-later
// The cells of one grid row, packed in a single block: a count, the end offset of each cell, then
// the bytes of all cells. A row on its own owns its block; a grid's rows are views of blocks in
// the grid's RowArena, so a table of a million rows costs a few hundred allocations, not a
// million.
#pragma once

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class RowCells {
public:
    RowCells() = default;
    /// A copy always owns its block, whatever the original was.
    RowCells(const RowCells& other);
    RowCells& operator=(const RowCells& other);
    RowCells(RowCells&& other) noexcept : bits_(std::exchange(other.bits_, 0)) {}
    RowCells& operator=(RowCells&& other) noexcept {
        if (this != &other) {
            reset();
            bits_ = std::exchange(other.bits_, 0);
        }
        return *this;
    }
    ~RowCells() { reset(); }

    /// A row holding these cells, in column order from column 0.
    [[nodiscard]] static RowCells fromCells(const std::vector<std::string_view>& cells);

    /// A row read from a file line: its number in column 0, then the fields cut at every
    /// separator byte (none when separator is 0). Returns the row; `separators` gets their count.
    [[nodiscard]] static RowCells fromLine(std::string_view number, std::string_view line,
                                           char separator, size_t& separators);

    /// Number of cells stored; cells from here on read as empty. Trailing empty cells are never
    /// stored.
    [[nodiscard]] size_t size() const noexcept { return bits_ != 0 ? header()[0] : 0; }
    [[nodiscard]] bool empty() const noexcept { return size() == 0; }
    /// The text of column c, empty when not stored.
    [[nodiscard]] std::string_view cell(size_t c) const noexcept {
        if (bits_ == 0) {
            return {};
        }
        const uint32_t* h = header();
        const uint32_t count = h[0];
        if (c >= count) {
            return {};
        }
        const char* bytes = data() + sizeof(uint32_t) * (count + 1);
        const uint32_t begin = c == 0 ? 0 : h[c];
        return {bytes + begin, h[c + 1] - begin};
    }
    /// Overwrites column c in place with a text of the same length as the one stored there.
    void overwriteSameLength(size_t c, std::string_view text) noexcept {
        const std::string_view current = cell(c);
        assert(text.size() == current.size());
        std::memcpy(const_cast<char*>(current.data()), text.data(), current.size());
    }
    /// Stores text in column c (the empty text empties it); the row then owns its block.
    void setCell(size_t c, std::string_view text);
    /// Drops every cell from column n on; the row then owns its block.
    void truncate(size_t n);
    /// Columns 0..n-1 from head, columns n.. from tail.
    [[nodiscard]] static RowCells splice(const RowCells& head, size_t n, const RowCells& tail);
    /// Whole row as the list of its stored cells.
    [[nodiscard]] std::vector<std::string_view> cells() const;
    /// Where the row's block lies, to prefetch it before a visit in random order.
    [[nodiscard]] const void* storage() const noexcept { return data(); }
    /// Bytes of the row's block, for memory estimates.
    [[nodiscard]] size_t byteSize() const noexcept;

private:
    friend class RowBuilder;
    friend class RowArena;
    // The block's address, its lowest bit set when this row owns it (blocks are aligned for
    // their header, so the bit is free).
    static constexpr uintptr_t kOwned = 1;

    static RowCells viewing(char* block) noexcept {
        RowCells row;
        row.bits_ = reinterpret_cast<uintptr_t>(block);
        return row;
    }
    static RowCells owning(char* block) noexcept {
        RowCells row;
        row.bits_ = block == nullptr ? 0 : reinterpret_cast<uintptr_t>(block) | kOwned;
        return row;
    }
    [[nodiscard]] bool owned() const noexcept { return (bits_ & kOwned) != 0; }
    [[nodiscard]] char* data() const noexcept { return reinterpret_cast<char*>(bits_ & ~kOwned); }
    [[nodiscard]] const uint32_t* header() const noexcept {
        return reinterpret_cast<const uint32_t*>(data());
    }
    void reset() noexcept {
        if (owned()) {
            delete[] data();
        }
        bits_ = 0;
    }
    uintptr_t bits_ = 0;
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
    /// Adds columns from..to-1 of a row, as many add() calls would, the stored ones in one copy
    /// (cells lie end to end in a row's block).
    void addCells(const RowCells& row, size_t from, size_t to) {
        const size_t stored = std::min(to, row.size());
        if (from < stored) {
            const char* begin = row.cell(from).data();
            const std::string_view last = row.cell(stored - 1);
            const size_t base = bytes_.size();
            bytes_.append(begin, static_cast<size_t>(last.data() + last.size() - begin));
            const uint32_t* ends = row.header() + 1;
            const uint32_t shift = static_cast<uint32_t>(base) - (from == 0 ? 0 : ends[from - 1]);
            for (size_t c = from; c < stored; ++c) {
                ends_.push_back(ends[c] + shift);
            }
        }
        for (size_t c = std::max(from, stored); c < to; ++c) {
            ends_.push_back(static_cast<uint32_t>(bytes_.size()));
        }
    }
    /// A row owning a block of its own.
    [[nodiscard]] RowCells build() const;

private:
    friend class RowArena;
    std::string bytes_;
    std::vector<uint32_t> ends_;
};

/// The blocks one grid's rows live in. Rows are laid end to end in large blocks; a block goes
/// back to the system once none of its rows is left, and compact() slides the rows still held
/// down over the room of the dropped ones. A row too long for a block owns a block of its own.
class RowArena {
public:
    RowArena() = default;
    RowArena(const RowArena&) = delete;
    RowArena& operator=(const RowArena&) = delete;
    RowArena(RowArena&& other) noexcept;
    RowArena& operator=(RowArena&& other) noexcept;
    ~RowArena();

    /// A row of the arena holding a copy of row's cells.
    [[nodiscard]] RowCells store(const RowCells& row);
    /// A row of the arena read from a file line, as RowCells::fromLine reads it.
    [[nodiscard]] RowCells storeLine(std::string_view number, std::string_view line, char separator,
                                     size_t& separators);
    /// Puts the built row in place of slot, reusing slot's room when it is large enough.
    void replace(RowCells& slot, const RowBuilder& builder);
    /// Drops the row in slot, leaving it empty; its block goes once nothing else is in it.
    void release(RowCells& slot) noexcept;
    /// Moves the row out of slot, dropped but still readable until the next lend, compact or
    /// clear.
    [[nodiscard]] RowCells lend(RowCells& slot) noexcept;
    /// Slides every row held in rows down to the start of the blocks, in the order they lie in,
    /// and gives back the blocks left empty. The room of every other row goes, released or not,
    /// and its views are void afterwards.
    void compact(std::vector<RowCells>& rows);
    /// Compacts when more of the used room belongs to dropped rows than to held ones.
    void compactIfWasteful(std::vector<RowCells>& rows);
    /// Gives every block back; rows must already have dropped their views.
    void clear() noexcept;
    /// Returns to the system the emptied blocks kept for the next grids to reuse, for a caller
    /// about to need its memory for something else than rows.
    static void giveKeptBlocksBack() noexcept;
    /// Returns to the system what the allocator keeps of freed memory (each thread's pool
    /// included), so that the next phase's peak is not added on top of the last one's leftovers.
    static void giveFreedMemoryBack() noexcept;

    /// Bytes of the rows held, and of dropped rows still taking room in a block.
    [[nodiscard]] size_t heldBytes() const noexcept { return usedBytes_ - wasteBytes_; }
    [[nodiscard]] size_t wasteBytes() const noexcept { return wasteBytes_; }

private:
    struct BlockHeader;
    [[nodiscard]] char* allocate(size_t bytes);
    void freeBlock(BlockHeader* block) noexcept;
    void releaseView(char* data) noexcept;

    std::vector<BlockHeader*> blocks_; // the last one takes new rows
    size_t usedBytes_ = 0;             // room handed out in every block
    size_t wasteBytes_ = 0;            // of which dropped rows
    char* lent_ = nullptr;             // the row last lent, dropped at the next lend
};
