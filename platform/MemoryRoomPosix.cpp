// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ControlGroups.h"
#include "platform/MemoryRoom.h"

#include <charconv>
#include <fstream>
#include <iterator>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// Takes the first word of the file and requires all of it to be a decimal number. A missing file,
// "max" or "12x" gives nullopt.
std::optional<unsigned long long> readNumberFile(const std::string& path) {
    std::ifstream in(path);
    std::string text;
    if (!(in >> text)) {
        return std::nullopt;
    }
    unsigned long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

// A file that cannot be opened gives an empty string.
std::string wholeFile(const std::string& path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace

MemoryRoom CurrentMemoryRoom() {
    MemoryRoom room;
    {
        std::ifstream meminfo("/proc/meminfo");
        std::string key;
        unsigned long long kilobytes = 0;
        std::string unit;
        // Reads "key value unit" triples and stops at MemAvailable, whose value is in kB. If the
        // key is never found, the figure stays unknown.
        while (meminfo >> key >> kilobytes >> unit) {
            if (key == "MemAvailable:") {
                room.machineAvailable = kilobytes * 1024;
                break;
            }
        }
    }
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
        unsigned long long used = 0;
        std::ifstream statm("/proc/self/statm");
        unsigned long long pages = 0;
        // The first figure of statm is the pages mapped. For a 4 GiB limit with 3 GiB mapped, the
        // room is 1 GiB; past the limit it is 0.
        if (statm >> pages) {
            used = pages * static_cast<unsigned long long>(::sysconf(_SC_PAGESIZE));
        }
        room.addressSpaceRoom = limit.rlim_cur > used ? limit.rlim_cur - used : 0;
    }
    // Inside a container the path is often that of the host while the mount shows the
    // container's own group at its root: the root folders are looked at too.
    auto folders = CgroupMemoryFolders(wholeFile("/proc/self/cgroup"), "/sys/fs/cgroup",
                                       "/sys/fs/cgroup/memory");
    folders.push_back("/sys/fs/cgroup");
    folders.push_back("/sys/fs/cgroup/memory");
    for (const std::string& folder : folders) {
        struct Files {
            const char* limit;
            const char* usage;
        };
        // Each folder is tried with the cgroup v2 file names and then the v1 names. Every pair
        // whose limit parses adds one entry.
        for (const Files files : {Files{"/memory.max", "/memory.current"},
                                  Files{"/memory.limit_in_bytes", "/memory.usage_in_bytes"}}) {
            std::ifstream limitFile(folder + files.limit);
            std::string text;
            if (!std::getline(limitFile, text)) {
                continue;
            }
            // A limit text ParseCgroupLimit gives nothing for is skipped along with its pair.
            const auto ceiling = ParseCgroupLimit(text);
            if (!ceiling) {
                continue;
            }
            // A usage file missing or unreadable counts as 0.
            room.groupLimits.push_back({*ceiling, readNumberFile(folder + files.usage).value_or(0),
                                        wholeFile(folder + "/memory.stat")});
        }
    }
    return room;
}
