// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/OpenFile.h"

#include "platform/JumelixError.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

FileForReading OpenForReading(const std::string& path) {
    // Without blocking: a named pipe without a writer must not hang the open itself; it is
    // waited for as a stream, where an interruption or a cancel can end the wait.
    FileForReading file;
    file.fd.reset(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!file.fd) {
        throw JumelixError::fromOpenErrno(errno, path);
    }
    struct stat status {};
    if (::fstat(file.fd.get(), &status) != 0) {
        throw JumelixError::fromErrno(errno);
    }
    if (S_ISDIR(status.st_mode)) {
        throw JumelixError::fromErrno(EISDIR);
    }
    if (S_ISREG(status.st_mode)) {
        // A file on disk is read with plain blocking reads at offsets.
        const int flags = ::fcntl(file.fd.get(), F_GETFL);
        if (flags >= 0) {
            ::fcntl(file.fd.get(), F_SETFL, flags & ~O_NONBLOCK);
        }
        file.kind = FileKind::Regular;
        file.size = static_cast<unsigned long long>(status.st_size);
    } else if (S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode)) {
        file.kind = FileKind::Device;
    } else {
        file.kind = FileKind::Stream;
    }
    return file;
}

bool IsFolder(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string FolderPartOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
}
