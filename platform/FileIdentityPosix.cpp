// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/FileIdentity.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The identity is the device and inode for every kind, character devices included; any type other
// than regular, folder or character device is Other.
FileStatus statusOf(const struct stat& info) {
    FileKind kind = FileKind::Other;
    if (S_ISREG(info.st_mode)) {
        kind = FileKind::Regular;
    } else if (S_ISDIR(info.st_mode)) {
        kind = FileKind::Folder;
    } else if (S_ISCHR(info.st_mode)) {
        kind = FileKind::CharacterDevice;
    }
    return {kind,
            {static_cast<unsigned long long>(info.st_dev),
             static_cast<unsigned long long>(info.st_ino)}};
}

} // namespace

// stat follows links, so a link and its target give one status.
std::optional<FileStatus> StatusOfPath(const std::string& path, int& error) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        error = errno;
        return std::nullopt;
    }
    return statusOf(info);
}

std::optional<FileStatus> StatusOfDescriptor(int fd, int& error) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        error = errno;
        return std::nullopt;
    }
    return statusOf(info);
}

// False as soon as either stat fails, so a missing file never matches.
bool SameFile(const std::string& first, const std::string& second) {
    struct stat a {};
    struct stat b {};
    return ::stat(first.c_str(), &a) == 0 && ::stat(second.c_str(), &b) == 0 &&
           a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool SameFile(const std::string& path, int fd) {
    struct stat a {};
    struct stat b {};
    return ::stat(path.c_str(), &a) == 0 && ::fstat(fd, &b) == 0 && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
}

// "a/b" gives "a", "/a" gives "/", and "a" gives ".".
std::string FolderOfPath(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// With no slash, npos + 1 wraps to 0 and the whole path is the name.
std::string NameInFolder(const std::string& path) {
    return path.substr(path.find_last_of('/') + 1);
}

// Names are compared byte for byte, so the key is the name itself.
std::string NameAsCompared(std::string_view name) {
    return std::string(name);
}

// Follows up to 40 links; readlink fails on a path that is not a link or does not exist, which
// ends the walk. Relative link text joins the link's folder: "out" leading to "../x" becomes
// "./../x".
std::string WhereNewFileGoes(const std::string& path) {
    std::string target = path;
    char linked[PATH_MAX];
    for (int hops = 0; hops < 40; ++hops) {
        const ssize_t length = ::readlink(target.c_str(), linked, sizeof linked - 1);
        if (length < 0) {
            break;
        }
        const std::string text(linked, static_cast<size_t>(length));
        target = text[0] == '/' ? text : FolderOfPath(target) + "/" + text;
    }
    return target;
}

std::string ResolvedPath(const std::string& path) {
    // With a null buffer realpath allocates its result, which free releases; when realpath fails,
    // free gets null and does nothing.
    char* real = ::realpath(path.c_str(), nullptr);
    std::string resolved = real != nullptr ? std::string(real) : path;
    std::free(real);
    return resolved;
}

int WriteAccessError(const std::string& path) {
    // AT_EACCESS checks with the effective user and group, the ones an open would use.
    return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0 ? 0 : errno;
}

int NewFileErrorIn(const std::string& folder) {
    // mkstemp replaces the six X characters with unique ones and creates the file exclusively, so
    // no existing file is touched.
    std::string probe = folder + "/.jumelix-XXXXXX";
    const int descriptor = ::mkstemp(probe.data());
    if (descriptor < 0) {
        // The folder exists: "no such file" is how /proc refuses a new one.
        return errno == ENOENT ? EACCES : errno;
    }
    ::close(descriptor);
    ::unlink(probe.c_str());
    return 0;
}

bool IsOwnDescriptorPath(const std::string& path) {
    const std::string ownFolder = "/proc/" + std::to_string(::getpid()) + "/fd/";
    for (const std::string_view prefix :
         {std::string_view("/dev/fd/"), std::string_view("/proc/self/fd/"),
          std::string_view(ownFolder)}) {
        // rfind at position 0 is a prefix test; for process 1234, "/proc/1234/fd/3" matches the
        // third prefix.
        if (path.rfind(prefix, 0) == 0) {
            return true;
        }
    }
    return path == "/dev/stdout" || path == "/dev/stderr";
}
