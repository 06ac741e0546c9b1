// SPDX-License-Identifier: GPL-3.0-or-later
#include "table/DistinctRows.h"

#include "table/LargePages.h"
#include "table/SeededHash.h"

#include <algorithm>
#include <array>

DistinctRows::DistinctRows(const TableGrid& grid, std::span<const int> columns) {
    const size_t rowCount = static_cast<size_t>(std::max(0, grid.rowCount() - 1));
    ofRow_.resize(rowCount);
    size_t size = 16;
    while (size < 2 * rowCount) {
        size *= 2;
    }
    const size_t mask = size - 1;
    // A slot holds the high half of the row's hash beside its number + 1 (0 is free): rows that
    // merely share a slot are told apart without reading their cells. In large pages: megabytes
    // looked up at random, mapped in few faults.
    std::vector<uint64_t> table;
    ReserveOnLargePages(table, size);
    table.assign(size, 0);
    const auto sameCells = [&](int r, int other) {
        for (const int column : columns) {
            if (grid.cell(column, r) != grid.cell(column, other)) {
                return false;
            }
        }
        return true;
    };
    const auto rowHash = [&](int r) {
        SeededHash hash;
        for (const int column : columns) {
            hash.add(grid.cell(column, r));
        }
        return hash.value();
    };
    // Rows land anywhere in the table: the hashes of the rows a little further on are worked
    // out ahead, and their slots fetched meanwhile.
    constexpr int kAhead = 16;
    std::array<uint64_t, kAhead> hashAhead{};
    const auto hashAheadOf = [&](int r) {
        uint64_t& h = hashAhead[static_cast<size_t>(r % kAhead)];
        h = rowHash(r);
        __builtin_prefetch(&table[h & mask]);
    };
    for (int r = 1; r < grid.rowCount() && r <= kAhead; ++r) {
        hashAheadOf(r);
    }
    for (int r = 1; r < grid.rowCount(); ++r) {
        const uint64_t h = hashAhead[static_cast<size_t>(r % kAhead)];
        if (r + kAhead < grid.rowCount()) {
            hashAheadOf(r + kAhead);
        }
        const uint64_t tag = h & 0xFFFFFFFF00000000ULL;
        size_t at = h & mask;
        size_t walked = 0;
        uint32_t number = 0;
        for (; table[at] != 0; at = (at + 1) & mask, ++walked) {
            const auto held = static_cast<uint32_t>(table[at]);
            if ((table[at] & 0xFFFFFFFF00000000ULL) == tag && sameCells(r, firstRows_[held - 1])) {
                number = held;
                break;
            }
        }
        longestProbe_ = std::max(longestProbe_, walked);
        if (number == 0) {
            firstRows_.push_back(r);
            number = static_cast<uint32_t>(firstRows_.size());
            table[at] = tag | number;
        }
        ofRow_[static_cast<size_t>(r - 1)] = number - 1;
    }
}
