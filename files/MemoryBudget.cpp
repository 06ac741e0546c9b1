// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/MemoryBudget.h"

#include "platform/MemoryRoom.h"
#include "table/RowCells.h"

#include <algorithm>
#include <charconv>

unsigned long long EstimateTableBytes(const TextShape& shape) {
    // Row by row: the row's block (count, cell ends, bytes), the allocator's overhead, its slot
    // in the row vector, and the row number in column 0; each separator adds a cell end.
    constexpr unsigned long long kPerRow = sizeof(RowCells) + 16 + 8 + 8 + 8;
    // The per-row constant is sizeof(RowCells) plus 40 bytes, and each separator costs 4 bytes for
    // its cell end. For example, 2 lines of 20 kept bytes with 3 separators cost 2 * kPerRow + 20
    // + 12.
    return shape.lines * kPerRow + shape.keptBytes + 4 * shape.separatorBytes;
}

unsigned long long AvailableBytesUnder(const MemoryCeilings& ceilings) {
    // The largest value stands for no limit, so an absent ceiling never lowers the minimum.
    unsigned long long available = ~0ULL;
    if (ceilings.machineAvailable) {
        available = std::min(available, *ceilings.machineAvailable);
    }
    if (ceilings.addressSpaceRoom) {
        available = std::min(available, *ceilings.addressSpaceRoom);
    }
    for (const unsigned long long room : ceilings.cgroupRooms) {
        available = std::min(available, room);
    }
    // Three quarters are kept, rounded up: 1,001 bytes less 250 gives 751.
    return available - available / 4;
}

// memory.stat is read one "key value" line at a time. A line without a blank, or whose number
// from_chars cannot read, is skipped.
unsigned long long CgroupRoom(unsigned long long limit, unsigned long long usage,
                              std::string_view memoryStat) {
    unsigned long long own = 0;   // v2, or v1 without its hierarchy's totals
    unsigned long long total = 0; // v1, the group and its children
    bool hasTotal = false;
    while (!memoryStat.empty()) {
        const size_t end = memoryStat.find('\n');
        const std::string_view line = memoryStat.substr(0, end);
        // A last line without a newline takes the rest of the text, so the loop ends after it.
        memoryStat.remove_prefix(end == std::string_view::npos ? memoryStat.size() : end + 1);
        const size_t blank = line.find(' ');
        if (blank == std::string_view::npos) {
            continue;
        }
        const std::string_view key = line.substr(0, blank);
        const std::string_view number = line.substr(blank + 1);
        unsigned long long value = 0;
        if (std::from_chars(number.data(), number.data() + number.size(), value).ec !=
            std::errc()) {
            continue;
        }
        if (key == "active_file" || key == "inactive_file") {
            own += value;
        } else if (key == "total_active_file" || key == "total_inactive_file") {
            total += value;
            hasTotal = true;
        }
    }
    // Any "total_" key makes the v1 totals count in place of the group's own pages.
    const unsigned long long cache = hasTotal ? total : own;
    // A cache above the usage leaves nothing used, and usage above the limit leaves no room. For
    // example, limit 1000, usage 900 and cache 300 give 600 used and 400 of room.
    const unsigned long long used = usage - std::min(usage, cache);
    return limit > used ? limit - used : 0;
}

MemoryCeilings CurrentMemoryCeilings() {
    const MemoryRoom room = CurrentMemoryRoom();
    MemoryCeilings ceilings{room.machineAvailable, room.addressSpaceRoom, {}};
    // Every group limit becomes one room through CgroupRoom, in the order given.
    for (const MemoryGroupLimit& group : room.groupLimits) {
        ceilings.cgroupRooms.push_back(CgroupRoom(group.limit, group.usage, group.statistics));
    }
    return ceilings;
}

unsigned long long AvailableMemoryBytes() {
    return AvailableBytesUnder(CurrentMemoryCeilings());
}
