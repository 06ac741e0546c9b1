// SPDX-License-Identifier: GPL-3.0-or-later
// Linux control groups' files read as the kernel writes them. Plain text work, built on every
// system so that it is checked everywhere; only the POSIX memory room reads the files.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// A control group memory limit as its file reads ("max" or a byte count); none when unlimited.
/// cgroup v1 writes "unlimited" as a huge count, which is kept: it is never the smallest.
[[nodiscard]] std::optional<unsigned long long> ParseCgroupLimit(std::string_view text);

/// The control group folders of this process under the mounts, from /proc/self/cgroup lines:
/// for v2 the unified hierarchy, for v1 the memory controller's, each with its ancestors.
[[nodiscard]] std::vector<std::string> CgroupMemoryFolders(std::string_view procSelfCgroup,
                                                           const std::string& v2Mount,
                                                           const std::string& v1MemoryMount);
