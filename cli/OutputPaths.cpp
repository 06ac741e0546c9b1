// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/OutputPaths.h"

#include "cli/Arguments.h"
#include "platform/Console.h"
#include "platform/FileIdentity.h"

#include <cerrno>
#include <optional>

namespace {

constexpr const char* kStandardOutput = "-";

[[noreturn]] void fail(const std::string& path, int errorNumber) {
    throw OutputError(path, JumelixError::fromOpenErrno(errorNumber, path).what());
}

/// Asks the folder itself whether it takes a new file.
void checkFolderTakesFiles(const std::string& path, const std::string& folder) {
    if (const int error = NewFileErrorIn(folder)) {
        fail(path, error);
    }
}

/// What tells two outputs apart: the file itself when it exists, else its folder and name.
struct Identity {
    FileIdentity file;
    std::string name; // empty for an existing file; as the folder compares names otherwise
    bool operator==(const Identity&) const = default;
};

/// What a path leads to ("-": standard output).
std::optional<FileStatus> statusOf(const std::string& path, int& error) {
    return path == kStandardOutput ? StatusOfDescriptor(kStandardOutputFd, error)
                                   : StatusOfPath(path, error);
}

/// The existing file a path leads to ("-": standard output's); none for a path that leads
/// nowhere and for a character device, which any number of tables may share.
std::optional<Identity> existingFile(const std::string& path) {
    int error = 0;
    const auto status = statusOf(path, error);
    if (!status || status->kind == FileKind::CharacterDevice) {
        return std::nullopt;
    }
    return Identity{status->identity, {}};
}

/// The identity of a new file at path: its folder and its name there; none when it has no
/// folder. A dangling link names its file in the folder the link leads to.
std::optional<Identity> newFileIdentity(const std::string& path, std::string& folder) {
    const std::string target = WhereNewFileGoes(path);
    folder = FolderOfPath(target);
    int error = 0;
    const auto folderStatus = StatusOfPath(folder, error);
    if (!folderStatus || folderStatus->kind != FileKind::Folder) {
        return std::nullopt;
    }
    return Identity{folderStatus->identity, NameAsCompared(NameInFolder(target))};
}

/// Which file an output names, without checking that it can be written; nullopt for an output
/// that leads nowhere or may be shared.
std::optional<Identity> nameOnly(const std::string& path) {
    int error = 0;
    const auto status = statusOf(path, error);
    if (!status) {
        std::string folder;
        return path == kStandardOutput ? std::nullopt : newFileIdentity(path, folder);
    }
    if (status->kind == FileKind::CharacterDevice) {
        return std::nullopt;
    }
    return Identity{status->identity, {}};
}

/// Checks one output and tells which file it is; nullopt for an output that may be shared
/// (a terminal or the null device take any number of tables).
std::optional<Identity> checkOne(const std::string& path) {
    int error = 0;
    const auto status = statusOf(path, error);
    if (!status) {
        if (path == kStandardOutput || error != ENOENT) {
            fail(path, error);
        }
        // A new file: its folder must exist and take it.
        std::string folder;
        auto identity = newFileIdentity(path, folder);
        if (!identity) {
            fail(path, ENOENT);
        }
        checkFolderTakesFiles(path, folder);
        return identity;
    }
    if (path != kStandardOutput) {
        if (status->kind == FileKind::Folder) {
            fail(path, EISDIR);
        }
        if (status->kind == FileKind::Regular && !IsOwnDescriptorPath(path)) {
            // An existing table is replaced through a file beside it, or written in place after
            // a backup copy beside it: either way its folder must take files.
            const std::string folder = FolderOfPath(ResolvedPath(path));
            if (const int denied = WriteAccessError(path)) {
                fail(path, denied);
            }
            checkFolderTakesFiles(path, folder);
        }
    }
    if (status->kind == FileKind::CharacterDevice) {
        return std::nullopt;
    }
    return Identity{status->identity, {}};
}

} // namespace

void CheckOutputPaths(const std::vector<std::string>& outputs,
                      const std::vector<std::string>& inputs, OutputCheck check) {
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
        const auto identity = check == OutputCheck::Whole ? checkOne(path) : nameOnly(path);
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
            WriteToDescriptor(kStandardOutputFd, content);
        } else {
            SaveSafely(path, content);
        }
    } catch (const JumelixError& error) {
        throw OutputError(path, error.what());
    }
}
