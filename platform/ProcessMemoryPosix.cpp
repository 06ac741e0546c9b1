// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ProcessMemory.h"

#include <fstream>
#include <sstream>
#include <string>

std::optional<ProcessMemory> CurrentProcessMemory() {
    // The kernel's own counts, in kB: "VmRSS:\t  1234 kB".
    std::ifstream status("/proc/self/status");
    ProcessMemory memory;
    int found = 0;
    for (std::string line; std::getline(status, line);) {
        // Both prefixes are six characters, so substr(6) leaves the number followed by "kB". The
        // extraction stops at the space before the unit.
        unsigned long long* figure = line.starts_with("VmRSS:")   ? &memory.residentKilobytes
                                     : line.starts_with("VmHWM:") ? &memory.peakResidentKilobytes
                                                                  : nullptr;
        if (figure != nullptr && (std::istringstream(line.substr(6)) >> *figure)) {
            ++found;
        }
    }
    // Unless both figures were read, the process memory is unknown.
    if (found != 2) {
        return std::nullopt;
    }
    return memory;
}
