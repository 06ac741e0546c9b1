// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/OutputPaths.h"

#include "cli/Arguments.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char* kStandardOutput = "-";

[[noreturn]] void fail(const std::string& path, int errorNumber) {
    throw OutputError(path, JumelixError::fromOpenErrno(errorNumber, path).what());
}

/// The folder a path names its file in.
std::string folderOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

/// A name of one of this process's open descriptors: written as it was opened, wherever the
/// file it leads to lives.
bool namesOwnDescriptor(const std::string& path) {
    const std::string ownFolder = "/proc/" + std::to_string(::getpid()) + "/fd/";
    for (const std::string_view prefix :
         {std::string_view("/dev/fd/"), std::string_view("/proc/self/fd/"),
          std::string_view(ownFolder)}) {
        if (path.rfind(prefix, 0) == 0) {
            return true;
        }
    }
    return path == "/dev/stdout" || path == "/dev/stderr";
}

/// Asks the folder itself whether it takes a new file: one is created there under a hidden
/// unique name, then removed. An access check cannot tell: root passes it even where no file can
/// be made (/proc, /sys).
void checkFolderTakesFiles(const std::string& path, const std::string& folder) {
    std::string probe = folder + "/.jumelix-XXXXXX";
    const int descriptor = ::mkstemp(probe.data());
    if (descriptor < 0) {
        // The folder exists: "no such file" is how /proc refuses a new one.
        fail(path, errno == ENOENT ? EACCES : errno);
    }
    ::close(descriptor);
    ::unlink(probe.c_str());
}

/// What tells two outputs apart: the file itself when it exists, else its folder and name.
struct Identity {
    dev_t device = 0;
    ino_t inode = 0;
    std::string name; // empty for an existing file
    bool operator==(const Identity&) const = default;
};

/// The existing file a path leads to ("-": standard output's); none for a path that leads
/// nowhere and for a character device, which any number of tables may share.
std::optional<Identity> existingFile(const std::string& path) {
    struct stat info {};
    const int status =
        path == kStandardOutput ? ::fstat(STDOUT_FILENO, &info) : ::stat(path.c_str(), &info);
    if (status != 0 || S_ISCHR(info.st_mode)) {
        return std::nullopt;
    }
    return Identity{info.st_dev, info.st_ino, {}};
}

/// Checks one output and tells which file it is; nullopt for an output that may be shared
/// (a terminal or /dev/null take any number of tables).
std::optional<Identity> checkOne(const std::string& path) {
    struct stat info {};
    if (path == kStandardOutput) {
        if (::fstat(STDOUT_FILENO, &info) != 0) {
            fail(path, errno);
        }
    } else if (::stat(path.c_str(), &info) != 0) {
        if (errno != ENOENT) {
            fail(path, errno);
        }
        // A new file: its folder must exist and take it. A dangling link names its file in the
        // folder the link leads to.
        std::string target = path;
        char linked[PATH_MAX];
        for (int hops = 0; hops < 40; ++hops) {
            const ssize_t length = ::readlink(target.c_str(), linked, sizeof linked - 1);
            if (length < 0) {
                break;
            }
            const std::string text(linked, static_cast<size_t>(length));
            target = text[0] == '/' ? text : folderOf(target) + "/" + text;
        }
        const std::string folder = folderOf(target);
        struct stat folderInfo {};
        if (::stat(folder.c_str(), &folderInfo) != 0 || !S_ISDIR(folderInfo.st_mode)) {
            fail(path, ENOENT);
        }
        checkFolderTakesFiles(path, folder);
        return Identity{folderInfo.st_dev, folderInfo.st_ino,
                        target.substr(target.find_last_of('/') + 1)};
    } else if (S_ISDIR(info.st_mode)) {
        fail(path, EISDIR);
    } else if (S_ISREG(info.st_mode) && !namesOwnDescriptor(path)) {
        // An existing table is replaced through a file beside it, or written in place after a
        // backup copy beside it: either way its folder must take files.
        char* real = ::realpath(path.c_str(), nullptr);
        const std::string folder = real != nullptr ? folderOf(real) : folderOf(path);
        std::free(real);
        if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) {
            fail(path, errno);
        }
        checkFolderTakesFiles(path, folder);
    }
    if (S_ISCHR(info.st_mode)) {
        return std::nullopt;
    }
    return Identity{info.st_dev, info.st_ino, {}};
}

} // namespace

void CheckOutputPaths(const std::vector<std::string>& outputs,
                      const std::vector<std::string>& inputs) {
    // An input that cannot be found is told by its load; a link or another spelling of it is
    // the same file.
    std::vector<std::pair<Identity, std::string>> read;
    for (const auto& path : inputs) {
        if (const auto identity = existingFile(path)) {
            read.emplace_back(*identity, path);
        }
    }
    std::vector<std::pair<Identity, std::string>> seen;
    for (const auto& path : outputs) {
        // Before the checks of a file that can be written: a read-only table is still the
        // table the command reads.
        if (const auto identity = existingFile(path)) {
            for (const auto& [input, inputPath] : read) {
                if (input == *identity) {
                    throw UsageError("la sortie " + path + " d\u00e9signe la table lue " +
                                     inputPath);
                }
            }
        }
        const auto identity = checkOne(path);
        if (!identity) {
            continue;
        }
        for (const auto& [other, otherPath] : seen) {
            if (other == *identity) {
                throw UsageError("deux sorties d\u00e9signent le m\u00eame fichier : " + otherPath +
                                 " et " + path);
            }
        }
        seen.emplace_back(*identity, path);
    }
}

void WriteOutput(const std::string& path, const SaveContent& content) {
    try {
        if (path == kStandardOutput) {
            WriteToDescriptor(STDOUT_FILENO, content);
        } else {
            SaveSafely(path, content);
        }
    } catch (const JumelixError& error) {
        throw OutputError(path, error.what());
    }
}
