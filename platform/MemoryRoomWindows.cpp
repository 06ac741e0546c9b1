// SPDX-License-Identifier: GPL-3.0-or-later
// Windows refuses memory when the commit charge would pass the commit limit (physical memory
// and the paging files), or when a job the process runs in sets a limit on the memory the
// process or the whole job commits.
#include "platform/MemoryRoom.h"

#include <algorithm>
#include <windows.h>
// After windows.h, whose types it uses.
#include <psapi.h>

namespace {

/// The memory this process has committed, which is what a job's limits count.
unsigned long long committedByThisProcess() {
    PROCESS_MEMORY_COUNTERS_EX counters{};
    counters.cb = sizeof counters;
    if (!::GetProcessMemoryInfo(::GetCurrentProcess(),
                                reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                                sizeof counters)) {
        return 0;
    }
    return counters.PrivateUsage;
}

} // namespace

MemoryRoom CurrentMemoryRoom() {
    MemoryRoom room;
    // A running process has some memory: a reading of none at all (Wine gives one now and then
    // while another thread reads a file) is taken again, and left unknown if it stays so.
    for (int attempt = 0; attempt < 3; ++attempt) {
        MEMORYSTATUSEX status{};
        status.dwLength = sizeof status;
        if (::GlobalMemoryStatusEx(&status) && status.ullTotalPhys != 0 &&
            status.ullAvailPhys != 0) {
            room.machineAvailable = status.ullAvailPhys;
            room.addressSpaceRoom = status.ullAvailPageFile;
            break;
        }
    }
    // Without a job around the process, the query fails or tells no limit.
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION job{};
    if (!::QueryInformationJobObject(nullptr, JobObjectExtendedLimitInformation, &job, sizeof job,
                                     nullptr)) {
        return room;
    }
    const DWORD flags = job.BasicLimitInformation.LimitFlags;
    const unsigned long long ownCommit = committedByThisProcess();
    if ((flags & JOB_OBJECT_LIMIT_PROCESS_MEMORY) != 0) {
        room.groupLimits.push_back({job.ProcessMemoryLimit, ownCommit, {}});
    }
    if ((flags & JOB_OBJECT_LIMIT_JOB_MEMORY) != 0) {
        // What the whole job commits now; where the system cannot tell, this process's share,
        // which the job holds at least.
        unsigned long long jobCommit = ownCommit;
        JOBOBJECT_LIMIT_VIOLATION_INFORMATION now{};
        if (::QueryInformationJobObject(nullptr, JobObjectLimitViolationInformation, &now,
                                        sizeof now, nullptr)) {
            jobCommit = std::max<unsigned long long>(jobCommit, now.JobMemory);
        }
        room.groupLimits.push_back({job.JobMemoryLimit, jobCommit, {}});
    }
    return room;
}
