// SPDX-License-Identifier: GPL-3.0-or-later
#include "table/RowCells.h"

#include "platform/LargePages.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

/// Cells kept of a row built from these ends: trailing empty cells carry nothing and are dropped
/// so that equal rows have equal packing.
size_t storedCount(const uint32_t* ends, size_t count) {
    while (count > 0 && ends[count - 1] == (count >= 2 ? ends[count - 2] : 0)) {
        --count;
    }
    return count;
}

size_t packedBytes(const uint32_t* ends, size_t count) {
    return count == 0 ? 0 : sizeof(uint32_t) * (count + 1) + ends[count - 1];
}

void packInto(char* block, const char* bytes, const uint32_t* ends, size_t count) {
    const size_t headerBytes = sizeof(uint32_t) * (count + 1);
    const uint32_t countField = static_cast<uint32_t>(count);
    std::memcpy(block, &countField, sizeof countField);
    std::memcpy(block + sizeof(uint32_t), ends, sizeof(uint32_t) * count);
    std::memcpy(block + headerBytes, bytes, ends[count - 1]);
}

// Every row's room is rounded up to keep the next row's header aligned.
constexpr size_t roomFor(size_t bytes) {
    return (bytes + alignof(uint32_t) - 1) & ~(alignof(uint32_t) - 1);
}

// Blocks are aligned on their size, so a row finds its block's header from its own address.
// The size of a large page: where the system offers them, a block is one page, mapped at once
// rather than page after page.
constexpr size_t kBlockBytes = size_t{2} << 20;
// A longer row would waste much of a block's end: it gets a block of its own.
constexpr size_t kLongRowBytes = kBlockBytes / 4;

} // namespace

struct RowArena::BlockHeader {
    size_t used; // bytes handed out from the block's start, this header included
    size_t held; // bytes of the rows still held
};

namespace {

constexpr size_t kHeaderRoom = roomFor(sizeof(size_t) * 2);

/// Blocks given back by one grid are kept for the next, up to a bound: a merge fills its result
/// grids with the room of the rows it consumed, and a table loaded again finds its pages
/// already mapped.
class BlockPool {
public:
    static BlockPool& shared() {
        static auto* pool = new BlockPool; // outlives every grid, even static ones
        return *pool;
    }
    void* take() {
        {
            const std::lock_guard lock(mutex_);
            if (!free_.empty()) {
                void* block = free_.back();
                free_.pop_back();
                return block;
            }
        }
        void* block = MapAlignedBlock(kBlockBytes, kBlockBytes);
        // A block fills from its start, page after page: its pages are mapped in one call
        // rather than one fault each, as one large page where the system allows.
        AdviseLargePages(block, kBlockBytes);
        AdviseWrittenSoon(block, kBlockBytes);
        return block;
    }
    void giveKeptBack() noexcept {
        std::vector<void*> kept;
        {
            const std::lock_guard lock(mutex_);
            kept.swap(free_);
        }
        for (void* block : kept) {
            UnmapBlock(block, kBlockBytes);
        }
    }
    void give(void* block) noexcept {
        {
            const std::lock_guard lock(mutex_);
            if (free_.size() < kKeptBlocks) {
                try {
                    free_.push_back(block);
                    return;
                } catch (...) {
                    // No room to remember it: it goes back to the system.
                }
            }
        }
        UnmapBlock(block, kBlockBytes);
    }

private:
    static constexpr size_t kKeptBlocks = 64;
    std::mutex mutex_;
    std::vector<void*> free_;
};

} // namespace

RowCells::RowCells(const RowCells& other) {
    if (other.bits_ != 0) {
        const size_t bytes = other.byteSize();
        char* block = new char[bytes];
        std::memcpy(block, other.data(), bytes);
        bits_ = reinterpret_cast<uintptr_t>(block) | kOwned;
    }
}

RowCells& RowCells::operator=(const RowCells& other) {
    if (this != &other) {
        RowCells copy(other);
        *this = std::move(copy);
    }
    return *this;
}

size_t RowCells::byteSize() const noexcept {
    if (bits_ == 0) {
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

namespace {

/// Where a file line's fields lie: the separators are found a vector register at a time, and the
/// packed row's size follows. Each byte of the line is touched once more, when it is copied.
class LineCuts {
public:
    LineCuts(std::string_view number, std::string_view line, char separator)
        : number_(number), line_(line) {
        static thread_local std::vector<uint32_t> cuts;
        cuts_ = &cuts;
        cuts.clear();
        if (separator != 0) {
            const char* const begin = line.data();
            size_t i = 0;
#if defined(__SSE2__)
            // Sixteen bytes at a time: a line holds a separator every few bytes, too often for
            // a call per separator to pay.
            const __m128i wanted = _mm_set1_epi8(separator);
            for (; i + 16 <= line.size(); i += 16) {
                const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(begin + i));
                auto found =
                    static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, wanted)));
                while (found != 0) {
                    cuts.push_back(
                        static_cast<uint32_t>(i + static_cast<size_t>(__builtin_ctz(found))));
                    found &= found - 1;
                }
            }
#endif
            for (; i < line.size(); ++i) {
                if (begin[i] == separator) {
                    cuts.push_back(static_cast<uint32_t>(i));
                }
            }
        }
        // Trailing empty fields are not stored.
        fields_ = cuts.size() + 1;
        while (fields_ > 0 && fieldStart(fields_ - 1) == fieldEnd(fields_ - 1)) {
            --fields_;
        }
    }
    [[nodiscard]] size_t separators() const {
        return cuts_->size();
    }
    /// Bytes of the packed row; 0 when it holds nothing.
    [[nodiscard]] size_t packedBytes() const {
        if (fields_ == 0 && number_.empty()) {
            return 0;
        }
        const size_t contentBytes =
            number_.size() + (fields_ == 0 ? 0 : fieldEnd(fields_ - 1) - (fields_ - 1));
        return sizeof(uint32_t) * (fields_ + 2) + contentBytes;
    }
    /// Writes the packed row: the number in column 0, then field k in column k + 1.
    void write(char* block) const {
        const size_t count = fields_ + 1;
        const size_t headerBytes = sizeof(uint32_t) * (count + 1);
        auto* header = reinterpret_cast<uint32_t*>(block);
        char* bytes = block + headerBytes;
        header[0] = static_cast<uint32_t>(count);
        std::memcpy(bytes, number_.data(), number_.size());
        size_t end = number_.size();
        header[1] = static_cast<uint32_t>(end);
        for (size_t k = 0; k < fields_; ++k) {
            const size_t from = fieldStart(k);
            const size_t length = fieldEnd(k) - from;
            std::memcpy(bytes + end, line_.data() + from, length);
            end += length;
            header[k + 2] = static_cast<uint32_t>(end);
        }
    }

private:
    // Field k (from 0) runs from just after cut k-1 to cut k.
    [[nodiscard]] size_t fieldStart(size_t k) const {
        return k == 0 ? 0 : (*cuts_)[k - 1] + 1;
    }
    [[nodiscard]] size_t fieldEnd(size_t k) const {
        return k < cuts_->size() ? (*cuts_)[k] : line_.size();
    }
    std::string_view number_;
    std::string_view line_;
    const std::vector<uint32_t>* cuts_;
    size_t fields_;
};

} // namespace

namespace {

/// A file line cut at its separators and laid out in the block that place(bytes) gives; none for
/// a line with nothing to store.
template <typename Place>
char* LayLine(std::string_view number, std::string_view line, char separator, size_t& separators,
              Place&& place) {
    const LineCuts cuts(number, line, separator);
    separators = cuts.separators();
    const size_t bytes = cuts.packedBytes();
    if (bytes == 0) {
        return nullptr;
    }
    char* block = place(bytes);
    cuts.write(block);
    return block;
}

} // namespace

RowCells RowCells::fromLine(std::string_view number, std::string_view line, char separator,
                            size_t& separators) {
    char* block =
        LayLine(number, line, separator, separators, [](size_t bytes) { return new char[bytes]; });
    return block != nullptr ? owning(block) : RowCells{};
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
    const size_t count = storedCount(ends_.data(), ends_.size());
    if (count == 0) {
        return {};
    }
    char* block = new char[packedBytes(ends_.data(), count)];
    packInto(block, bytes_.data(), ends_.data(), count);
    return RowCells::owning(block);
}

RowArena::RowArena(RowArena&& other) noexcept
    : blocks_(std::move(other.blocks_)), usedBytes_(std::exchange(other.usedBytes_, 0)),
      wasteBytes_(std::exchange(other.wasteBytes_, 0)), lent_(std::exchange(other.lent_, nullptr)) {
    other.blocks_.clear();
}

RowArena& RowArena::operator=(RowArena&& other) noexcept {
    if (this != &other) {
        clear();
        blocks_ = std::move(other.blocks_);
        other.blocks_.clear();
        usedBytes_ = std::exchange(other.usedBytes_, 0);
        wasteBytes_ = std::exchange(other.wasteBytes_, 0);
        lent_ = std::exchange(other.lent_, nullptr);
    }
    return *this;
}

RowArena::~RowArena() {
    clear();
}

void RowArena::clear() noexcept {
    for (BlockHeader* block : blocks_) {
        BlockPool::shared().give(block);
    }
    blocks_.clear();
    usedBytes_ = 0;
    wasteBytes_ = 0;
    lent_ = nullptr;
}

void RowArena::giveKeptBlocksBack() noexcept {
    BlockPool::shared().giveKeptBack();
}

void RowArena::giveFreedMemoryBack() noexcept {
    GiveFreedHeapBack();
}

char* RowArena::allocate(size_t bytes) {
    if (blocks_.empty() || blocks_.back()->used + bytes > kBlockBytes) {
        blocks_.push_back(nullptr); // room in the list first: a block taken is never lost
        try {
            blocks_.back() = static_cast<BlockHeader*>(BlockPool::shared().take());
        } catch (...) {
            blocks_.pop_back();
            throw;
        }
        blocks_.back()->used = kHeaderRoom;
        blocks_.back()->held = 0;
    }
    BlockHeader* block = blocks_.back();
    char* room = reinterpret_cast<char*>(block) + block->used;
    block->used += bytes;
    block->held += bytes;
    usedBytes_ += bytes;
    return room;
}

void RowArena::freeBlock(BlockHeader* block) noexcept {
    const size_t rows = block->used - kHeaderRoom;
    usedBytes_ -= rows;
    wasteBytes_ -= rows;
    if (block == blocks_.back()) {
        // The block taking new rows stays: it starts over from its beginning.
        block->used = kHeaderRoom;
        return;
    }
    blocks_.erase(std::find(blocks_.begin(), blocks_.end(), block));
    BlockPool::shared().give(block);
}

RowCells RowArena::store(const RowCells& row) {
    const size_t bytes = row.byteSize();
    if (bytes == 0) {
        return {};
    }
    if (bytes > kLongRowBytes) {
        return RowCells(row);
    }
    char* room = allocate(roomFor(bytes));
    std::memcpy(room, row.data(), bytes);
    return RowCells::viewing(room);
}

RowCells RowArena::storeLine(std::string_view number, std::string_view line, char separator,
                             size_t& separators) {
    bool ownBlock = false;
    char* block = LayLine(number, line, separator, separators, [&](size_t bytes) {
        ownBlock = bytes > kLongRowBytes;
        return ownBlock ? new char[bytes] : allocate(roomFor(bytes));
    });
    if (block == nullptr) {
        return {};
    }
    return ownBlock ? RowCells::owning(block) : RowCells::viewing(block);
}

void RowArena::replace(RowCells& slot, const RowBuilder& builder) {
    const size_t count = storedCount(builder.ends_.data(), builder.ends_.size());
    const size_t bytes = packedBytes(builder.ends_.data(), count);
    if (count == 0) {
        release(slot);
        return;
    }
    const size_t oldRoom = roomFor(slot.byteSize());
    if (slot.bits_ != 0 && !slot.owned() && roomFor(bytes) <= oldRoom) {
        // The builder holds its own copy of the cells: the row can be rewritten where it lies.
        packInto(slot.data(), builder.bytes_.data(), builder.ends_.data(), count);
        const size_t freed = oldRoom - roomFor(bytes);
        auto* block = reinterpret_cast<BlockHeader*>(slot.bits_ & ~(kBlockBytes - 1));
        block->held -= freed;
        wasteBytes_ += freed;
        return;
    }
    RowCells row;
    if (bytes > kLongRowBytes) {
        row = builder.build();
    } else {
        char* room = allocate(roomFor(bytes));
        packInto(room, builder.bytes_.data(), builder.ends_.data(), count);
        row = RowCells::viewing(room);
    }
    release(slot);
    slot = std::move(row);
}

void RowArena::releaseView(char* data) noexcept {
    const size_t room = roomFor(RowCells::viewing(data).byteSize());
    auto* block =
        reinterpret_cast<BlockHeader*>(reinterpret_cast<uintptr_t>(data) & ~(kBlockBytes - 1));
    block->held -= room;
    wasteBytes_ += room;
    if (block->held == 0) {
        freeBlock(block);
    }
}

void RowArena::release(RowCells& slot) noexcept {
    if (slot.bits_ != 0 && !slot.owned()) {
        releaseView(slot.data());
    }
    slot = RowCells{};
}

RowCells RowArena::lend(RowCells& slot) noexcept {
    if (lent_ != nullptr) {
        releaseView(std::exchange(lent_, nullptr));
    }
    if (slot.bits_ != 0 && !slot.owned()) {
        lent_ = slot.data();
    }
    return std::move(slot);
}

void RowArena::compact(std::vector<RowCells>& rows) {
    lent_ = nullptr; // its room is given up with every other room no row holds
    std::vector<RowCells*> held;
    for (RowCells& row : rows) {
        if (row.bits_ != 0 && !row.owned()) {
            held.push_back(&row);
        }
    }
    auto byAddress = [](const RowCells* a, const RowCells* b) { return a->bits_ < b->bits_; };
    if (!std::is_sorted(held.begin(), held.end(), byAddress)) {
        std::sort(held.begin(), held.end(), byAddress);
    }
    std::sort(blocks_.begin(), blocks_.end());
    // Rows and blocks are walked in address order, so a row never moves up over one not yet
    // moved: it lands at or below its old place, in its own block or an earlier one.
    size_t current = 0;
    size_t used = kHeaderRoom;
    usedBytes_ = 0;
    for (RowCells* row : held) {
        const size_t room = roomFor(row->byteSize());
        if (used + room > kBlockBytes) {
            blocks_[current]->used = used;
            blocks_[current]->held = used - kHeaderRoom;
            ++current;
            used = kHeaderRoom;
        }
        char* target = reinterpret_cast<char*>(blocks_[current]) + used;
        if (target != row->data()) {
            std::memmove(target, row->data(), room);
            *row = RowCells::viewing(target);
        }
        used += room;
        usedBytes_ += room;
    }
    wasteBytes_ = 0;
    if (blocks_.empty()) {
        return;
    }
    blocks_[current]->used = used;
    blocks_[current]->held = used - kHeaderRoom;
    for (size_t b = current + 1; b < blocks_.size(); ++b) {
        BlockPool::shared().give(blocks_[b]);
    }
    blocks_.resize(current + 1);
}

void RowArena::compactIfWasteful(std::vector<RowCells>& rows) {
    if (wasteBytes_ > heldBytes() && wasteBytes_ >= kBlockBytes) {
        compact(rows);
    }
}
