// SPDX-License-Identifier: GPL-3.0-or-later
// POSIX only: the files a save makes beside its target (the new content, the backup copy): their
// exclusive creation, their removal whatever happens, and the former file's rights taken over.
#pragma once

#include "platform/UniqueFd.h"

#include <string>
#include <sys/stat.h>

/// A path cut at its last slash.
struct PathParts {
    std::string folder; // "." for a bare name
    std::string name;
};

PathParts SplitPath(const std::string& path);
std::string JoinPath(const std::string& folder, const std::string& name);

/// Closes fd now, throwing what a close can still report (a delayed write error).
void CloseOrThrow(UniqueFd& fd);

/// A file made beside a target (a new content, a backup copy): removed unless it became the
/// target, even when a signal ends the process while it exists (within SaveInterruptions).
class FileBeside {
public:
    /// Creates, exclusively, a name in the open folder that nobody else holds (NameBeside). On
    /// failure created() is false and errno tells why.
    FileBeside(int folder, const std::string& name, const char* suffix, mode_t mode);
    ~FileBeside();
    FileBeside(const FileBeside&) = delete;
    FileBeside& operator=(const FileBeside&) = delete;

    [[nodiscard]] bool created() const { return static_cast<bool>(fd_); }
    [[nodiscard]] int fd() const { return fd_.get(); }
    [[nodiscard]] const std::string& name() const { return name_; }
    void close() { CloseOrThrow(fd_); }
    /// Renames the file over the target; afterwards there is nothing left to remove. Returns
    /// the rename's errno, 0 on success. Called with the interruptions held.
    int renameOver(const std::string& target, bool mustNotExist);
    /// Leaves the file where it is when this object goes (a backup that could not be copied
    /// back holds the only former bytes).
    void keep();

private:
    void disarm();

    int folder_;
    UniqueFd fd_;
    std::string name_;
    int slot_ = -1; // in the list a signal removes, -1 when not on it
};

/// Gives the new file the former file's owner, group, mode, access list and other extended
/// attributes. False when that cannot be done (then the file must be written in place).
bool TakeOverRights(int temporary, const std::string& former, const struct stat& formerInfo);
