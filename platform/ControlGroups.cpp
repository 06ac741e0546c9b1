// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ControlGroups.h"

#include <charconv>
#include <sstream>

namespace {

/// The folder and each of its parents up to the mount point, deepest first.
void addWithAncestors(const std::string& mount, std::string path,
                      std::vector<std::string>& folders) {
    // Trailing slashes are dropped first, so "/a/b/" yields the same folders as "/a/b", and "/"
    // yields only the mount.
    while (!path.empty() && path.back() == '/') {
        path.pop_back();
    }
    for (;;) {
        folders.push_back(mount + path);
        if (path.empty()) {
            return;
        }
        // With mount "/sys/fs/cgroup" and path "/a/b" the folders are "/sys/fs/cgroup/a/b",
        // "/sys/fs/cgroup/a", then "/sys/fs/cgroup".
        path.erase(path.rfind('/'));
    }
}

} // namespace

std::optional<unsigned long long> ParseCgroupLimit(std::string_view text) {
    // "536870912\n" reads as 536870912; "max" or "12k" fail the full-length parse and give no
    // limit.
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

std::vector<std::string> CgroupMemoryFolders(std::string_view procSelfCgroup,
                                             const std::string& v2Mount,
                                             const std::string& v1MemoryMount) {
    std::vector<std::string> folders;
    std::istringstream lines{std::string(procSelfCgroup)};
    std::string line;
    while (std::getline(lines, line)) {
        // hierarchy-id:controllers:path
        const size_t first = line.find(':');
        // Lines without two colons are skipped.
        const size_t second = first == std::string::npos ? first : line.find(':', first + 1);
        if (second == std::string::npos) {
            continue;
        }
        const std::string controllers = line.substr(first + 1, second - first - 1);
        const std::string path = line.substr(second + 1);
        // A v2 line has hierarchy "0" and no controllers, as "0::/user.slice"; a v1 line names
        // memory among its controllers, as "5:cpu,memory:/x", and the added commas make only a
        // whole controller name match.
        if (line.compare(0, first, "0") == 0 && controllers.empty()) {
            addWithAncestors(v2Mount, path, folders);
        } else if (("," + controllers + ",").find(",memory,") != std::string::npos) {
            addWithAncestors(v1MemoryMount, path, folders);
        }
    }
    // Folders come in the order of the lines, each line's deepest first.
    return folders;
}
