// SPDX-License-Identifier: GPL-3.0-or-later
// Keys numbered slot by slot, then a row's numbers packed into one: each table's distinct keys of
// a slot numbered in order of first sight (both tables side by side), table 2's renumbered as
// table 1's, and a row's numbers of every slot in use laid side by side in the bits of one number.
#include "merge/PreviewKeyNumbers.h"

#include "table/PartsOnThreads.h"
#include "table/StringIds.h"

#include <algorithm>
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
/// A column's cells mostly repeat (names, classes, dates), so each distinct cell has its key
/// built once; in a column whose cells are mostly new (identifiers) that costs more than it
/// saves, and every key is built instead.
class SlotKeys {
public:
    SlotKeys(int column, int slot, const KeyOptions& options, size_t rows)
        : ofRow(rows), column_(column), slot_(slot), options_(options) {}

    /// Numbers the key of data row r (from 1), whose cells `rows` reads from `cells`. Rows are
    /// numbered in turn.
    void number(const SortedRows& rows, const RowCells& cells, int r) {
        const std::string_view cell = rows.cell(cells, column_, r);
        uint32_t number = 0;
        if (r > 1 && cell == previousCell_) {
            number = ofRow[static_cast<size_t>(r - 2)];
        } else if (cellsRepeat_) {
            const auto [id, added] = cells_.insert(cell);
            if (added) {
                keyOfCell_.push_back(keyNumber(cell));
            }
            number = keyOfCell_[id];
        } else {
            number = keyNumber(cell);
        }
        ofRow[static_cast<size_t>(r - 1)] = number;
        previousCell_ = cell;
    }
    /// Once rows 1..r are numbered: gives the cells' numbering up if most cells were new.
    void reviewCells(int r) {
        const bool mostlyNew = 2 * cells_.texts().size() > static_cast<size_t>(r);
        if (cellsRepeat_ && mostlyNew) {
            cellsRepeat_ = false;
            cells_ = TextNumbers();
            std::vector<uint32_t>().swap(keyOfCell_);
        }
    }

    TextNumbers keys;
    std::vector<uint32_t> ofRow;

private:
    uint32_t keyNumber(std::string_view cell) {
        key_.clear();
        AppendComparisonKey(cell, slot_, options_, key_);
        return keys.insert(key_).first;
    }

    int column_;
    int slot_;
    KeyOptions options_;
    TextNumbers cells_;
    std::vector<uint32_t> keyOfCell_;
    bool cellsRepeat_ = true;
    // A table sorted by this column (the window's, by its slot-1 field) holds each cell in a
    // run of rows: the row above tells the key without a lookup.
    std::string_view previousCell_;
    std::string key_;
};

/// Numbers the keys of every slot in use of one table, a row at a time: a row's cells are
/// fetched once for all its slots, a few rows ahead. False once cancelled.
bool numberTable(const SortedRows& rows, const std::vector<SlotInUse>& slots,
                 int SlotInUse::*column, const KeyOptions& options, std::vector<SlotKeys>& keys,
                 const std::atomic<bool>& cancelled) {
    const int rowCount = rows.rowCount();
    for (const SlotInUse& used : slots) {
        keys.emplace_back(used.*column, used.slot, options,
                          static_cast<size_t>(std::max(rowCount - 1, 0)));
    }
    constexpr int kAhead = 8;
    for (int first = 1; first < rowCount; first += std::min(kSlice, rowCount - first)) {
        if (cancelled.load(std::memory_order_relaxed)) {
            return false;
        }
        const int last = first + std::min(kSlice, rowCount - first);
        for (int r = first; r < last; ++r) {
            if (r + kAhead < rowCount) {
                const auto* ahead = static_cast<const char*>(rows.source(r + kAhead).storage());
                if (ahead != nullptr) {
                    __builtin_prefetch(ahead);
                    __builtin_prefetch(ahead + 64);
                }
            }
            const RowCells& cells = rows.source(r);
            for (SlotKeys& slot : keys) {
                slot.number(rows, cells, r);
            }
        }
        for (SlotKeys& slot : keys) {
            slot.reviewCells(last - 1);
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
    std::vector<SlotKeys> keys1;
    std::vector<SlotKeys> keys2;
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
        const auto count1 = static_cast<uint32_t>(keys1[s].keys.texts().size());
        const std::vector<std::string_view>& texts2 = keys2[s].keys.texts();
        std::vector<uint32_t> asTable1(texts2.size());
        for (size_t id2 = 0; id2 < texts2.size(); ++id2) {
            const uint32_t id1 = keys1[s].keys.insert(texts2[id2]).first;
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
        if (cancelled.load(std::memory_order_relaxed)) {
            return std::nullopt;
        }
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

std::vector<uint64_t> SortedKeyNumbers(std::vector<uint64_t> numbers, int bits) {
    // Least significant digit first, each pass stable, in as few passes as keep a digit's
    // counters in the processor's nearest cache; every pass counted while the numbers are first
    // read.
    constexpr int kMostDigitBits = 13;
    const int passes = (bits + kMostDigitBits - 1) / kMostDigitBits;
    const int digitBits = passes > 0 ? (bits + passes - 1) / passes : 0;
    const uint64_t digitMask = (uint64_t{1} << digitBits) - 1;
    std::vector<std::vector<uint32_t>> starts(static_cast<size_t>(passes),
                                              std::vector<uint32_t>(digitMask + 1, 0));
    std::vector<uint64_t> sorted = std::move(numbers);
    size_t kept = 0;
    for (const uint64_t number : sorted) {
        if (number != JoinedKeyNumbers::kNoMatch) {
            sorted[kept++] = number;
            for (int pass = 0; pass < passes; ++pass) {
                ++starts[static_cast<size_t>(pass)][(number >> (pass * digitBits)) & digitMask];
            }
        }
    }
    sorted.resize(kept);
    std::vector<uint64_t> spare(sorted.size());
    for (int pass = 0; pass < passes; ++pass) {
        std::vector<uint32_t>& start = starts[static_cast<size_t>(pass)];
        // A digit every number shares orders nothing.
        if (std::find(start.begin(), start.end(), sorted.size()) != start.end()) {
            continue;
        }
        uint32_t next = 0;
        for (uint32_t& count : start) {
            next += std::exchange(count, next);
        }
        const int shift = pass * digitBits;
        for (const uint64_t number : sorted) {
            spare[start[(number >> shift) & digitMask]++] = number;
        }
        sorted.swap(spare);
    }
    return sorted;
}
