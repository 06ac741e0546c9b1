// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/FileBeside.h"

#include "platform/JumelixError.h"
#include "platform/SaveInterruption.h"
#include "platform/StagedFile.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace {

/// A name beside the target that nobody else holds, created exclusively. Every step works
/// relative to the open folder, so the length of the folder's path never matters.
UniqueFd createBeside(int folder, const std::string& name, const char* suffix, mode_t mode,
                      std::string& created) {
    // Each attempt asks NameBeside for a candidate, and EEXIST means the name is taken, so another
    // is tried; after 100 taken names errno is set to EEXIST for the caller.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string candidate = NameBeside(name, suffix);
        HeldInterruptions held;
        const int fd = ::openat(folder, candidate.c_str(),
                                O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0) {
            created = candidate;
            return UniqueFd(fd);
        }
        // Any other failure ends the search at once, with errno as openat set it.
        if (errno != EEXIST) {
            return UniqueFd();
        }
    }
    errno = EEXIST;
    return UniqueFd();
}

// Parses the list as names each ended by a zero byte; when the buffer is too small (ERANGE) it
// grows fourfold, 1024 to 4096 to 16384, and the list is asked for again.
std::vector<std::string> attributeNames(const std::function<ssize_t(char*, size_t)>& list) {
    std::vector<char> buffer(1024);
    for (;;) {
        const ssize_t size = list(buffer.data(), buffer.size());
        if (size >= 0) {
            std::vector<std::string> names;
            for (size_t at = 0; at < static_cast<size_t>(size);) {
                names.emplace_back(buffer.data() + at);
                at += names.back().size() + 1;
            }
            return names;
        }
        if (errno == ERANGE) {
            buffer.resize(buffer.size() * 4);
            continue;
        }
        return {}; // a file system without attributes has none to keep
    }
}

// lgetxattr reads the path's own attributes, never a link's target; the buffer grows fourfold on
// ERANGE, as for the names.
std::optional<std::string> attributeValue(const std::string& path, const std::string& name) {
    std::string value(256, '\0');
    for (;;) {
        const ssize_t size = ::lgetxattr(path.c_str(), name.c_str(), value.data(), value.size());
        if (size >= 0) {
            value.resize(static_cast<size_t>(size));
            return value;
        }
        if (errno != ERANGE) {
            return std::nullopt;
        }
        value.resize(value.size() * 4);
    }
}

} // namespace

// "a/b/c" gives {"a/b", "c"}, "/c" gives {"/", "c"}, and "c" gives {".", "c"}.
PathParts SplitPath(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return {".", path};
    }
    return {slash == 0 ? std::string("/") : path.substr(0, slash), path.substr(slash + 1)};
}

// The root gets no second slash: ("/", "c") gives "/c", not "//c".
std::string JoinPath(const std::string& folder, const std::string& name) {
    return folder == "/" ? "/" + name : folder + "/" + name;
}

void CloseOrThrow(UniqueFd& fd) {
    // An interrupted close is not reported as a failure.
    if (const int error = fd.close(); error != 0 && error != EINTR) {
        throw JumelixError::fromErrno(error);
    }
}

// On failure name_ stays empty, so the destructor removes nothing.
FileBeside::FileBeside(int folder, const std::string& name, const char* suffix, mode_t mode)
    : folder_(folder) {
    HeldInterruptions held;
    fd_ = createBeside(folder, name, suffix, mode, name_);
    if (fd_) {
        slot_ = ArmForInterruption(folder, name_);
    }
}

// The name leaves the signal's list first, then the descriptor closes; the unlink runs only while
// name_ is set, so not after a failed creation, renameOver or keep.
FileBeside::~FileBeside() {
    HeldInterruptions held;
    disarm();
    fd_ = UniqueFd();
    if (!name_.empty()) {
        ::unlinkat(folder_, name_.c_str(), 0);
    }
}

int FileBeside::renameOver(const std::string& target, bool mustNotExist) {
    int result = 0;
    if (mustNotExist) {
        result = ::renameat2(folder_, name_.c_str(), folder_, target.c_str(), RENAME_NOREPLACE);
        // The plain renameat below replaces an existing target instead of failing with EEXIST.
        if (result != 0 && errno == EINVAL) {
            // A file system without the exclusive rename.
            result = ::renameat(folder_, name_.c_str(), folder_, target.c_str());
        }
    } else {
        result = ::renameat(folder_, name_.c_str(), folder_, target.c_str());
    }
    if (result != 0) {
        return errno;
    }
    // The file is now the target, so neither a signal nor the destructor may remove it.
    disarm();
    name_.clear();
    return 0;
}

void FileBeside::keep() {
    HeldInterruptions held;
    disarm();
    name_.clear();
}

void FileBeside::disarm() {
    DisarmForInterruption(slot_);
    slot_ = -1;
}

// The owner is set first, then the mode, then the extended attributes, and any failing step
// returns false at once. The mode keeps the permission, set-id and sticky bits: 0100755 & 07777
// gives 0755.
bool TakeOverRights(int temporary, const std::string& former, const struct stat& formerInfo) {
    struct stat info {};
    if (::fstat(temporary, &info) != 0) {
        return false;
    }
    // fchown runs only when the owner or group differ, so no change is asked for when they already
    // match.
    if ((info.st_uid != formerInfo.st_uid || info.st_gid != formerInfo.st_gid) &&
        ::fchown(temporary, formerInfo.st_uid, formerInfo.st_gid) != 0) {
        return false;
    }
    // After the owner: a change of owner clears the set-id bits.
    if (::fchmod(temporary, formerInfo.st_mode & 07777) != 0) {
        return false;
    }
    const auto kept = attributeNames(
        [&](char* list, size_t size) { return ::llistxattr(former.c_str(), list, size); });
    const auto inherited = attributeNames(
        [&](char* list, size_t size) { return ::flistxattr(temporary, list, size); });
    // What the folder gave the new file (its default access list) goes unless the former file
    // had it too.
    for (const auto& name : inherited) {
        // Only names missing from the former file's list are removed; the rest are overwritten by
        // the next loop.
        if (std::find(kept.begin(), kept.end(), name) == kept.end() &&
            ::fremovexattr(temporary, name.c_str()) != 0) {
            return false;
        }
    }
    for (const auto& name : kept) {
        const auto value = attributeValue(former, name);
        // A value that cannot be read fails the whole take-over, just as a failed set does.
        if (!value || ::fsetxattr(temporary, name.c_str(), value->data(), value->size(), 0) != 0) {
            return false;
        }
    }
    return true;
}
