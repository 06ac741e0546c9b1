// SPDX-License-Identifier: GPL-3.0-or-later
// The memory figures the system gives a process: what the machine has free, what the process may
// still map or commit, and the limits set on a group of processes it belongs to. What a load may
// take is decided from them above this floor.
#pragma once

#include <optional>
#include <string>
#include <vector>

/// A limit the system sets on the memory of a group of processes this one belongs to (a control
/// group on Linux, a job on Windows), or on this process within its job.
struct MemoryGroupLimit {
    unsigned long long limit = 0;
    unsigned long long usage = 0; // what the group holds now, as the system counts it
    std::string statistics;       // the group's memory statistics as the system writes them
                                  // (Linux memory.stat); empty where there are none
};

/// The memory figures of this process now; each is absent when unknown or unlimited.
struct MemoryRoom {
    std::optional<unsigned long long> machineAvailable; // physical memory free for use
    /// What the process may still map: its address-space limit less what it has mapped (POSIX),
    /// the system's commit limit less its commit charge (Windows).
    std::optional<unsigned long long> addressSpaceRoom;
    std::vector<MemoryGroupLimit> groupLimits;
};

[[nodiscard]] MemoryRoom CurrentMemoryRoom();
