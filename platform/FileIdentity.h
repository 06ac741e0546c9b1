// SPDX-License-Identifier: GPL-3.0-or-later
// Which file a path or a descriptor leads to, whatever the spelling: two names of one file (a
// link, another letter case where the system ignores it, a "./" or a "\" in the path) give the
// same identity. An output must never name the table a command reads, nor another output.
#pragma once

#include <optional>
#include <string>
#include <string_view>

/// What a path leads to, as far as an output cares.
enum class FileKind {
    Regular,
    Folder,
    CharacterDevice, // a terminal, the null device: any number of tables may share it
    Other,           // a pipe, a socket
};

/// Equal for two names of one file: the device and the inode (POSIX), the volume's serial number
/// and the file's index on it (Windows).
struct FileIdentity {
    unsigned long long volume = 0;
    unsigned long long file = 0;
    bool operator==(const FileIdentity&) const = default;
};

struct FileStatus {
    FileKind kind = FileKind::Other;
    FileIdentity identity; // zero for a character device, which has none worth comparing
};

/// The file `path` leads to, links followed. On failure, none and `error` holds the errno value
/// (ENOENT: nothing there).
[[nodiscard]] std::optional<FileStatus> StatusOfPath(const std::string& path, int& error);

/// The file an open descriptor leads to. On failure, none and `error` holds the errno value.
[[nodiscard]] std::optional<FileStatus> StatusOfDescriptor(int fd, int& error);

/// Whether two paths name the same existing file; false when either cannot be found.
[[nodiscard]] bool SameFile(const std::string& first, const std::string& second);

/// Whether a path names the file an open descriptor leads to.
[[nodiscard]] bool SameFile(const std::string& path, int fd);

/// The folder a path names its file in ("." for a bare name).
[[nodiscard]] std::string FolderOfPath(const std::string& path);

/// The last part of a path: the file's name in its folder.
[[nodiscard]] std::string NameInFolder(const std::string& path);

/// A file's name as its folder compares names: two names that lead to one file give the same
/// key (Windows ignores letter case).
[[nodiscard]] std::string NameAsCompared(std::string_view name);

/// The path a new file made at `path` would get: a link leading nowhere is followed to where it
/// leads, as the system does when it creates the file.
[[nodiscard]] std::string WhereNewFileGoes(const std::string& path);

/// The path with every link resolved, or the path as given when it cannot be.
[[nodiscard]] std::string ResolvedPath(const std::string& path);

/// 0 when an existing file may be opened for writing by this process, else the errno value.
[[nodiscard]] int WriteAccessError(const std::string& path);

/// 0 when the folder takes a new file, else the errno value. Asks the folder itself: a file is
/// created there under a hidden unique name, then removed. An access check cannot tell: root
/// passes it even where no file can be made (/proc, /sys).
[[nodiscard]] int NewFileErrorIn(const std::string& folder);

/// Whether the path names one of this process's open descriptors (/dev/fd/3, /dev/stdout):
/// written as it was opened, wherever the file it leads to lives. Never on Windows.
[[nodiscard]] bool IsOwnDescriptorPath(const std::string& path);
