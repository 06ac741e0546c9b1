// SPDX-License-Identifier: GPL-3.0-or-later
// Keys numbered a slot at a time, then a row's numbers packed into one: each table's distinct
// keys of a slot numbered in order of first sight, table 2's renumbered as table 1's, and a row's
// numbers of every slot in use laid side by side in the bits of one number.
#include "merge/PreviewKeyNumbers.h"

#include "table/PartsOnThreads.h"
#include "table/StringIds.h"

#include <algorithm>
#include <array>
#include <bit>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace {

/// Rows numbered between two looks at the cancel flag: a few milliseconds of work.
constexpr int kSlice = 16384;

/// A slot's key that no table-1 row holds, in a table-2 row's slot numbers.
constexpr uint32_t kAbsent = UINT32_MAX;

/// Key texts kept for StringIds, which holds views of them: in blocks that never move, the last
/// one given back when it turns out to be known already.
class KeyTexts {
public:
    std::string_view keep(std::string_view text) {
        if (blocks_.empty() || room_ - used_ < text.size()) {
            room_ = std::max(kBlock, text.size());
            blocks_.push_back(std::make_unique<char[]>(room_));
            used_ = 0;
        }
        char* at = blocks_.back().get() + used_;
        std::copy(text.begin(), text.end(), at);
        used_ += text.size();
        last_ = text.size();
        return {at, text.size()};
    }
    /// Gives back the text kept last.
    void dropLast() {
        used_ -= last_;
        last_ = 0;
    }

private:
    static constexpr size_t kBlock = size_t{1} << 16;
    std::vector<std::unique_ptr<char[]>> blocks_;
    size_t room_ = 0;
    size_t used_ = 0;
    size_t last_ = 0;
};

/// Texts numbered in order of first sight, each kept once in blocks of their own: looking a
/// text up then reads memory close together rather than the rows it came from.
class TextNumbers {
public:
    /// The number of a text, and whether it is new; `text` may change afterwards.
    std::pair<uint32_t, bool> insert(std::string_view text) {
        const auto [id, added] = ids_.insert(texts_.keep(text));
        if (!added) {
            texts_.dropLast();
        }
        return {id, added};
    }
    [[nodiscard]] const std::vector<std::string_view>& texts() const { return ids_.texts(); }

private:
    KeyTexts texts_;
    StringIds ids_;
};

/// One table's keys of one slot, numbered in order of first sight, and each data row's number.
struct SlotKeys {
    TextNumbers ids;
    std::vector<uint32_t> ofRow;
};

/// Numbers the keys of one column of a table, read through `rows`. A column's cells mostly
/// repeat (names, classes, dates), so each distinct cell has its key built once; in a column
/// whose cells are mostly new (identifiers) that costs more than it saves, and every key is
/// built instead. False once cancelled.
bool numberColumn(const SortedRows& rows, int column, int slot, const KeyOptions& options,
                  SlotKeys& keys, const std::atomic<bool>& cancelled) {
    const int rowCount = rows.rowCount();
    keys.ofRow.resize(static_cast<size_t>(std::max(rowCount - 1, 0)));
    TextNumbers cells;
    std::vector<uint32_t> keyOfCell;
    bool cellsRepeat = true;
    // A table sorted by this column (the window's, by its slot-1 field) holds each cell in a
    // run of rows: the row above tells the key without a lookup.
    std::string_view previousCell;
    std::string key;
    const auto keyNumber = [&](std::string_view cell) {
        key.clear();
        AppendComparisonKey(cell, slot, options, key);
        return keys.ids.insert(key).first;
    };
    for (int first = 1; first < rowCount; first += std::min(kSlice, rowCount - first)) {
        if (cancelled.load(std::memory_order_relaxed)) {
            return false;
        }
        const int last = first + std::min(kSlice, rowCount - first);
        for (int r = first; r < last; ++r) {
            const std::string_view cell = rows.cell(column, r);
            uint32_t number = 0;
            if (r > 1 && cell == previousCell) {
                number = keys.ofRow[static_cast<size_t>(r - 2)];
            } else if (cellsRepeat) {
                const auto [id, added] = cells.insert(cell);
                if (added) {
                    keyOfCell.push_back(keyNumber(cell));
                }
                number = keyOfCell[id];
            } else {
                number = keyNumber(cell);
            }
            keys.ofRow[static_cast<size_t>(r - 1)] = number;
            previousCell = cell;
        }
        const bool mostlyNew = 2 * cells.texts().size() > static_cast<size_t>(last - 1);
        if (cellsRepeat && mostlyNew) {
            cellsRepeat = false;
            cells = TextNumbers();
            std::vector<uint32_t>().swap(keyOfCell);
        }
    }
    return true;
}

/// Numbers the keys of every slot in use of one table. False once cancelled.
bool numberTable(const SortedRows& rows, const std::vector<SlotInUse>& slots,
                 int SlotInUse::*column, const KeyOptions& options, std::vector<SlotKeys>& keys,
                 const std::atomic<bool>& cancelled) {
    for (size_t s = 0; s < slots.size(); ++s) {
        if (!numberColumn(rows, slots[s].*column, slots[s].slot, options, keys[s], cancelled)) {
            return false;
        }
    }
    return true;
}

/// One slot's numbers (or the numbers of several slots taken together), in table 1's
/// numbering: below `count`, or kAbsent for a table-2 key that no table-1 row holds.
struct SlotNumbers {
    std::vector<uint32_t> rows1;
    std::vector<uint32_t> rows2;
    uint32_t count = 0;
};

/// The bits the numbers below `count` take.
int bitsFor(uint32_t count) {
    return count <= 1 ? 0 : std::bit_width(count - 1);
}

/// The numbers of two slots taken together, numbered afresh in as many bits as one slot at most
/// takes: for keys too many to lay side by side in one number.
SlotNumbers together(const SlotNumbers& a, const SlotNumbers& b) {
    const int bitsOfB = bitsFor(b.count);
    const auto pair = [&](uint32_t x, uint32_t y) { return uint64_t{x} << bitsOfB | y; };
    std::vector<uint64_t> pairs(a.rows1.size());
    for (size_t r = 0; r < pairs.size(); ++r) {
        pairs[r] = pair(a.rows1[r], b.rows1[r]);
    }
    std::vector<uint64_t> distinct = pairs;
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    const auto numberOf = [&](uint64_t p) {
        const auto at = std::lower_bound(distinct.begin(), distinct.end(), p);
        return at != distinct.end() && *at == p ? static_cast<uint32_t>(at - distinct.begin())
                                                : kAbsent;
    };
    SlotNumbers both;
    both.count = static_cast<uint32_t>(distinct.size());
    both.rows1.resize(pairs.size());
    for (size_t r = 0; r < pairs.size(); ++r) {
        both.rows1[r] = numberOf(pairs[r]);
    }
    both.rows2.resize(a.rows2.size());
    for (size_t r = 0; r < both.rows2.size(); ++r) {
        const bool absent = a.rows2[r] == kAbsent || b.rows2[r] == kAbsent;
        both.rows2[r] = absent ? kAbsent : numberOf(pair(a.rows2[r], b.rows2[r]));
    }
    return both;
}

/// Each row's numbers of every slot laid side by side in one number; kNoMatch where one is
/// kAbsent.
std::vector<uint64_t> packed(const std::vector<SlotNumbers>& slots, bool table2, size_t rows) {
    std::vector<uint64_t> numbers(rows, 0);
    for (const SlotNumbers& slot : slots) {
        const int bits = bitsFor(slot.count);
        const std::vector<uint32_t>& ofRow = table2 ? slot.rows2 : slot.rows1;
        for (size_t r = 0; r < rows; ++r) {
            if (numbers[r] == JoinedKeyNumbers::kNoMatch) {
                continue;
            }
            numbers[r] =
                ofRow[r] == kAbsent ? JoinedKeyNumbers::kNoMatch : (numbers[r] << bits | ofRow[r]);
        }
    }
    return numbers;
}

} // namespace

std::optional<JoinedKeyNumbers> NumberJoinedKeys(const SortedRows& rows1, const SortedRows& rows2,
                                                 const std::vector<SlotInUse>& slots,
                                                 const KeyOptions& options,
                                                 const std::atomic<bool>& cancelled) {
    std::vector<SlotKeys> keys1(slots.size());
    std::vector<SlotKeys> keys2(slots.size());
    bool done1 = false;
    bool done2 = false;
    RunSideBySide(
        [&] { done1 = numberTable(rows1, slots, &SlotInUse::column1, options, keys1, cancelled); },
        [&] { done2 = numberTable(rows2, slots, &SlotInUse::column2, options, keys2, cancelled); })
        .rethrow();
    if (!done1 || !done2) {
        return std::nullopt;
    }
    // Table 2's keys renumbered as table 1 numbers them: a key table 1 has not got is added to
    // its numbering past its own keys, which marks it absent.
    std::vector<SlotNumbers> numbers(slots.size());
    for (size_t s = 0; s < slots.size(); ++s) {
        const auto count1 = static_cast<uint32_t>(keys1[s].ids.texts().size());
        const std::vector<std::string_view>& texts2 = keys2[s].ids.texts();
        std::vector<uint32_t> asTable1(texts2.size());
        for (size_t id2 = 0; id2 < texts2.size(); ++id2) {
            const uint32_t id1 = keys1[s].ids.insert(texts2[id2]).first;
            asTable1[id2] = id1 < count1 ? id1 : kAbsent;
        }
        for (uint32_t& number : keys2[s].ofRow) {
            number = asTable1[number];
        }
        numbers[s] = {std::move(keys1[s].ofRow), std::move(keys2[s].ofRow), count1};
    }
    keys1.clear();
    keys2.clear();
    // Every number but kNoMatch must fit below it: one slot fits in 31 bits, two in 62.
    const auto bitsInAll = [&] {
        int bits = 0;
        for (const SlotNumbers& slot : numbers) {
            bits += bitsFor(slot.count);
        }
        return bits;
    };
    while (bitsInAll() > 63) {
        SlotNumbers last = std::move(numbers.back());
        numbers.pop_back();
        numbers.back() = together(numbers.back(), last);
    }
    if (cancelled.load(std::memory_order_relaxed)) {
        return std::nullopt;
    }
    JoinedKeyNumbers joined;
    joined.bits = bitsInAll();
    joined.table1 = packed(numbers, false, static_cast<size_t>(std::max(rows1.rowCount() - 1, 0)));
    joined.table2 = packed(numbers, true, static_cast<size_t>(std::max(rows2.rowCount() - 1, 0)));
    return joined;
}

std::vector<uint64_t> SortedKeyNumbers(const std::vector<uint64_t>& numbers, int bits) {
    std::vector<uint64_t> sorted;
    sorted.reserve(numbers.size());
    for (const uint64_t number : numbers) {
        if (number != JoinedKeyNumbers::kNoMatch) {
            sorted.push_back(number);
        }
    }
    // Least significant digit first, each pass stable: a digit's counters stay in the
    // processor's nearest cache.
    constexpr int kDigitBits = 11;
    constexpr uint64_t kDigitMask = (uint64_t{1} << kDigitBits) - 1;
    std::vector<uint64_t> spare(sorted.size());
    for (int shift = 0; shift < bits; shift += kDigitBits) {
        std::array<size_t, kDigitMask + 1> starts{};
        for (const uint64_t number : sorted) {
            ++starts[(number >> shift) & kDigitMask];
        }
        // A digit every number shares orders nothing.
        if (std::find(starts.begin(), starts.end(), sorted.size()) != starts.end()) {
            continue;
        }
        size_t start = 0;
        for (size_t& count : starts) {
            start += std::exchange(count, start);
        }
        for (const uint64_t number : sorted) {
            spare[starts[(number >> shift) & kDigitMask]++] = number;
        }
        sorted.swap(spare);
    }
    return sorted;
}
