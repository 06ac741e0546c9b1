// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ProcessMemory.h"

#include <windows.h>
// After windows.h, whose types it uses.
#include <psapi.h>

std::optional<ProcessMemory> CurrentProcessMemory() {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    if (!::GetProcessMemoryInfo(::GetCurrentProcess(), &counters, sizeof counters)) {
        return std::nullopt;
    }
    // The counters are in bytes; dividing by 1024 rounds down to the kB the POSIX figures use.
    return ProcessMemory{counters.WorkingSetSize / 1024, counters.PeakWorkingSetSize / 1024};
}
