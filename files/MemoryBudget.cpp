// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/MemoryBudget.h"

#include "table/RowCells.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <iterator>
#include <sstream>
#include <sys/resource.h>
#include <unistd.h>

namespace {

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

/// The folder and each of its parents up to the mount point, deepest first.
void addWithAncestors(const std::string& mount, std::string path,
                      std::vector<std::string>& folders) {
    while (!path.empty() && path.back() == '/') {
        path.pop_back();
    }
    for (;;) {
        folders.push_back(mount + path);
        if (path.empty()) {
            return;
        }
        path.erase(path.rfind('/'));
    }
}

} // namespace

unsigned long long EstimateTableBytes(const TextShape& shape) {
    // Row by row: the row's block (count, cell ends, bytes), the allocator's overhead, its slot
    // in the row vector, and the row number in column 0; each separator adds a cell end.
    constexpr unsigned long long kPerRow = sizeof(RowCells) + 16 + 8 + 8 + 8;
    return shape.lines * kPerRow + shape.keptBytes + 4 * shape.separatorBytes;
}

unsigned long long AvailableBytesUnder(const MemoryCeilings& ceilings) {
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
    return available - available / 4;
}

std::optional<unsigned long long> ParseCgroupLimit(std::string_view text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) {
        text.remove_suffix(1);
    }
    unsigned long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt; // "max", or nothing readable
    }
    return value;
}

unsigned long long CgroupRoom(unsigned long long limit, unsigned long long usage,
                              std::string_view memoryStat) {
    unsigned long long own = 0;   // v2, or v1 without its hierarchy's totals
    unsigned long long total = 0; // v1, the group and its children
    bool hasTotal = false;
    while (!memoryStat.empty()) {
        const size_t end = memoryStat.find('\n');
        const std::string_view line = memoryStat.substr(0, end);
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
    const unsigned long long cache = hasTotal ? total : own;
    const unsigned long long used = usage - std::min(usage, cache);
    return limit > used ? limit - used : 0;
}

std::vector<std::string> CgroupMemoryFolders(std::string_view procSelfCgroup,
                                             const std::string& v2Mount,
                                             const std::string& v1MemoryMount) {
    std::vector<std::string> folders;
    std::istringstream lines{std::string(procSelfCgroup)};
    std::string line;
    while (std::getline(lines, line)) {
        // hierarchy-id:controllers:path
        const size_t first = line.find(':');
        const size_t second = first == std::string::npos ? first : line.find(':', first + 1);
        if (second == std::string::npos) {
            continue;
        }
        const std::string controllers = line.substr(first + 1, second - first - 1);
        const std::string path = line.substr(second + 1);
        if (line.compare(0, first, "0") == 0 && controllers.empty()) {
            addWithAncestors(v2Mount, path, folders);
        } else if (("," + controllers + ",").find(",memory,") != std::string::npos) {
            addWithAncestors(v1MemoryMount, path, folders);
        }
    }
    return folders;
}

MemoryCeilings CurrentMemoryCeilings() {
    MemoryCeilings ceilings;
    {
        std::ifstream meminfo("/proc/meminfo");
        std::string key;
        unsigned long long kilobytes = 0;
        std::string unit;
        while (meminfo >> key >> kilobytes >> unit) {
            if (key == "MemAvailable:") {
                ceilings.machineAvailable = kilobytes * 1024;
                break;
            }
        }
    }
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
        unsigned long long used = 0;
        std::ifstream statm("/proc/self/statm");
        unsigned long long pages = 0;
        if (statm >> pages) {
            used = pages * static_cast<unsigned long long>(::sysconf(_SC_PAGESIZE));
        }
        ceilings.addressSpaceRoom = limit.rlim_cur > used ? limit.rlim_cur - used : 0;
    }
    std::ifstream cgroupFile("/proc/self/cgroup");
    const std::string cgroup((std::istreambuf_iterator<char>(cgroupFile)),
                             std::istreambuf_iterator<char>());
    // Inside a container the path is often that of the host while the mount shows the
    // container's own group at its root: the root folders are looked at too.
    auto folders = CgroupMemoryFolders(cgroup, "/sys/fs/cgroup", "/sys/fs/cgroup/memory");
    folders.push_back("/sys/fs/cgroup");
    folders.push_back("/sys/fs/cgroup/memory");
    for (const std::string& folder : folders) {
        struct Files {
            const char* limit;
            const char* usage;
        };
        for (const Files files : {Files{"/memory.max", "/memory.current"},
                                  Files{"/memory.limit_in_bytes", "/memory.usage_in_bytes"}}) {
            std::ifstream limitFile(folder + files.limit);
            std::string text;
            if (!std::getline(limitFile, text)) {
                continue;
            }
            const auto ceiling = ParseCgroupLimit(text);
            if (!ceiling) {
                continue;
            }
            const unsigned long long usage = readNumberFile(folder + files.usage).value_or(0);
            std::ifstream statFile(folder + "/memory.stat");
            const std::string stat((std::istreambuf_iterator<char>(statFile)),
                                   std::istreambuf_iterator<char>());
            ceilings.cgroupRooms.push_back(CgroupRoom(*ceiling, usage, stat));
        }
    }
    return ceilings;
}

unsigned long long AvailableMemoryBytes() {
    return AvailableBytesUnder(CurrentMemoryCeilings());
}
