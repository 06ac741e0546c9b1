// SPDX-License-Identifier: GPL-3.0-or-later
// How much memory a load may still take, and how much a table of a given shape will take: a
// table is refused with the memory message before the machine or a limit runs out.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

/// What a table built from a text costs, counted with its lines already cut at 4,096 bytes.
struct TextShape {
    unsigned long long lines = 0;
    unsigned long long keptBytes = 0;      // bytes of the lines as kept
    unsigned long long separatorBytes = 0; // separators within the kept bytes
};

/// Bytes the table of that shape takes in memory.
[[nodiscard]] unsigned long long EstimateTableBytes(const TextShape& shape);

/// The memory ceilings seen by the process; each is absent when unknown or unlimited.
struct MemoryCeilings {
    std::optional<unsigned long long> machineAvailable; // physical memory free for use
    std::optional<unsigned long long> addressSpaceRoom; // what the process may still map
    std::vector<unsigned long long> cgroupRooms; // each group limit (control group, job) less usage
};

/// The smallest ceiling, less a margin for the allocator and for what follows the load.
[[nodiscard]] unsigned long long AvailableBytesUnder(const MemoryCeilings& ceilings);

/// What a group of processes may still take: its limit less what it uses, where the usage counts
/// the file cache the kernel drops before it refuses memory (a control group's memory.stat: its
/// active and inactive file pages; v1 writes them with a "total_" prefix for the group and its
/// children). Without statistics (a Windows job) the usage counts as read.
[[nodiscard]] unsigned long long CgroupRoom(unsigned long long limit, unsigned long long usage,
                                            std::string_view memoryStat);

/// The ceilings of this process now.
[[nodiscard]] MemoryCeilings CurrentMemoryCeilings();

/// Bytes the process may still allocate, from the ceilings of this process now.
[[nodiscard]] unsigned long long AvailableMemoryBytes();
