// SPDX-License-Identifier: GPL-3.0-or-later
// The physical memory this process holds, for the phase timings of a large merge.
#pragma once

#include <optional>

struct ProcessMemory {
    unsigned long long residentKilobytes = 0;     // held in physical memory now
    unsigned long long peakResidentKilobytes = 0; // the most held so far
};

/// This process's memory now; none when the system does not tell.
[[nodiscard]] std::optional<ProcessMemory> CurrentProcessMemory();
