// SPDX-License-Identifier: GPL-3.0-or-later
// On POSIX a file is staged beside its target under a name created exclusively, then renamed
// over it; its mode, owner and attributes are taken over, and the shared-folder rules of the
// kernel are kept.
#include "platform/StagedFile.h"

#include "platform/FileBeside.h"
#include "platform/JumelixError.h"
#include "platform/SaveInterruption.h"
#include "platform/UniqueFd.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <linux/magic.h>
#include <memory>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// ---- Descriptors and bytes -------------------------------------------------------------------

class DescriptorSink final : public ByteSink {
public:
    explicit DescriptorSink(int fd) : fd_(fd) {}
    void write(std::string_view bytes) override {
        WriteAllToDescriptor(fd_, bytes);
        written_ += bytes.size();
        if (written_ - handedToDisk_ >= kWritebackStep) {
            // The disk starts on what is written while the rest is produced, so the flush that
            // ends the save waits for the last few megabytes only. A hint: a descriptor that
            // takes none (a pipe, a device) is written all the same.
            ::sync_file_range(fd_, static_cast<off_t>(handedToDisk_),
                              static_cast<off_t>(written_ - handedToDisk_), SYNC_FILE_RANGE_WRITE);
            handedToDisk_ = written_;
        }
    }

private:
    static constexpr unsigned long long kWritebackStep = 8ULL << 20;
    int fd_;
    unsigned long long written_ = 0;
    unsigned long long handedToDisk_ = 0;
};

void syncToDisk(int fd) {
    if (::fsync(fd) != 0 && errno != EINVAL && errno != EROFS) {
        throw JumelixError::fromErrno(errno);
    }
}

/// Copies every byte of one file into another, both from their start.
void copyFileBytes(int from, int to) {
    std::vector<char> buffer(size_t{1} << 20);
    off_t offset = 0;
    for (;;) {
        const ssize_t got = ::pread(from, buffer.data(), buffer.size(), offset);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw JumelixError::fromErrno(errno);
        }
        if (got == 0) {
            return;
        }
        WriteAllToDescriptor(to, std::string_view(buffer.data(), static_cast<size_t>(got)));
        offset += got;
    }
}

// ---- Where a save goes -----------------------------------------------------------------------

bool isSharedStickyFolder(const struct stat& folder) {
    return (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
}

/// The target as the path leads to it.
struct Destination {
    enum class Kind { New, Regular, Other, OwnDescriptor } kind = Kind::New;
    std::string path; // the file itself, every link followed
    PathParts parts;
    struct stat info {};       // of the file, when it exists
    struct stat folderInfo {}; // of its folder, when known
    int descriptor = -1;       // for OwnDescriptor
};

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

/// Follows the links at the end of the path to the file they name, refusing what the kernel's
/// shared-folder rules refuse: a link planted in a world-writable sticky folder by someone who
/// is neither the saver nor the folder's owner. A link of /proc naming one of this process's
/// descriptors (/dev/stdout, /dev/fd/1) is that descriptor: it is written as it was opened.
Destination locate(const std::string& requested) {
    std::string path = requested;
    const uid_t saver = ::geteuid();
    for (int hops = 0; hops < 40; ++hops) {
        Destination destination;
        destination.path = path;
        destination.parts = SplitPath(path);
        if (destination.parts.name.empty()) {
            // "folder/": whatever it names, it is no file name.
            struct stat info {};
            const bool isFolder = ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
            throw JumelixError::fromOpenErrno(isFolder ? EISDIR : ENOENT, path);
        }
        if (::lstat(path.c_str(), &destination.info) != 0) {
            if (errno != ENOENT) {
                throw JumelixError::fromOpenErrno(errno, path);
            }
            destination.kind = Destination::Kind::New;
            return destination;
        }
        if (::stat(destination.parts.folder.c_str(), &destination.folderInfo) != 0) {
            throw JumelixError::fromOpenErrno(errno, path);
        }
        if (!S_ISLNK(destination.info.st_mode)) {
            destination.kind = S_ISREG(destination.info.st_mode) ? Destination::Kind::Regular
                                                                 : Destination::Kind::Other;
            return destination;
        }
        const bool plantedByAnother = destination.info.st_uid != saver &&
                                      isSharedStickyFolder(destination.folderInfo) &&
                                      destination.info.st_uid != destination.folderInfo.st_uid;
        if (plantedByAnother) {
            throw JumelixError::fromErrno(EACCES);
        }
        struct statfs folderSystem {};
        if (::statfs(destination.parts.folder.c_str(), &folderSystem) == 0 &&
            folderSystem.f_type == PROC_SUPER_MAGIC) {
            // Its text is no path to follow: the kernel opens the object itself.
            struct stat ownDescriptors {};
            int fd = -1;
            const auto& name = destination.parts.name;
            if (::stat("/proc/self/fd", &ownDescriptors) == 0 &&
                sameFile(ownDescriptors, destination.folderInfo) && !name.empty() &&
                name.find_first_not_of("0123456789") == std::string::npos && name.size() < 10) {
                fd = std::stoi(name);
            }
            if (fd >= 0) {
                destination.kind = Destination::Kind::OwnDescriptor;
                destination.descriptor = fd;
            } else {
                destination.kind = Destination::Kind::Other;
                if (::stat(path.c_str(), &destination.info) != 0) {
                    throw JumelixError::fromOpenErrno(errno, path);
                }
            }
            return destination;
        }
        std::string text(PATH_MAX, '\0');
        const ssize_t length = ::readlink(path.c_str(), text.data(), text.size());
        if (length < 0) {
            throw JumelixError::fromOpenErrno(errno, path);
        }
        text.resize(static_cast<size_t>(length));
        path = (!text.empty() && text[0] == '/') ? text : JoinPath(destination.parts.folder, text);
    }
    throw JumelixError::fromErrno(ELOOP);
}

/// What the kernel's protected_regular and protected_fifos rules refuse: opening, to write,
/// another user's file in a world-writable sticky folder that is not the folder owner's either.
void refuseAnotherUsersFileInSharedFolder(const Destination& destination) {
    const bool guarded = S_ISREG(destination.info.st_mode) || S_ISFIFO(destination.info.st_mode);
    const uid_t owner = destination.info.st_uid;
    if (guarded && isSharedStickyFolder(destination.folderInfo) && owner != ::geteuid() &&
        owner != destination.folderInfo.st_uid) {
        throw JumelixError::fromErrno(EACCES);
    }
}

void writeInto(int fd, const SaveContent& content) {
    DescriptorSink sink(fd);
    content(sink);
}

/// Keeps a whole content in memory, for a target that can only be written in place and has no
/// folder of its own to stage it in.
class MemorySink final : public ByteSink {
public:
    void write(std::string_view bytes) override { bytes_.append(bytes); }
    [[nodiscard]] const std::string& bytes() const { return bytes_; }

private:
    std::string bytes_;
};

/// A device, a pipe or a socket is not ours to replace: it is opened by its path and written.
void writeToOtherFile(const Destination& destination, const SaveContent& content) {
    if (S_ISDIR(destination.info.st_mode)) {
        throw JumelixError::fromErrno(EISDIR);
    }
    refuseAnotherUsersFileInSharedFolder(destination);
    // A pipe nobody reads fails at once (ENXIO) rather than waiting for a reader; once open it
    // is written like any pipe.
    const bool pipe = S_ISFIFO(destination.info.st_mode);
    UniqueFd fd(::open(destination.path.c_str(),
                       O_WRONLY | O_NOCTTY | O_CLOEXEC | (pipe ? O_NONBLOCK : 0)));
    if (!fd) {
        throw JumelixError::fromOpenErrno(errno, destination.path);
    }
    if (pipe) {
        ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
    }
    struct stat opened {};
    if (::fstat(fd.get(), &opened) == 0 && S_ISREG(opened.st_mode)) {
        // A file reached through another process's descriptor: its content is ours to set, but
        // only once the whole new content is there.
        MemorySink staged;
        content(staged);
        HeldInterruptions held;
        if (::ftruncate(fd.get(), 0) != 0) {
            throw JumelixError::fromErrno(errno);
        }
        WriteAllToDescriptor(fd.get(), staged.bytes());
        CloseOrThrow(fd);
        return;
    }
    writeInto(fd.get(), content);
    CloseOrThrow(fd);
}

/// Fails when the name no longer holds the file the save started from.
void checkStillThere(int folder, const Destination& destination) {
    struct stat now {};
    const bool present =
        ::fstatat(folder, destination.parts.name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0;
    if (!present || !sameFile(now, destination.info)) {
        throw TargetChangedMeanwhile();
    }
}

bool renameKeepsTheFile(const Destination& destination) {
    const uid_t saver = ::geteuid();
    const bool secondLink = destination.info.st_nlink > 1;
    const bool ownerCannotBeGivenBack = saver != 0 && destination.info.st_uid != saver;
    // The sticky bit lets only the file's or the folder's owner rename over a file.
    const bool folderRefusesRename = saver != 0 && (destination.folderInfo.st_mode & S_ISVTX) &&
                                     destination.info.st_uid != saver &&
                                     destination.folderInfo.st_uid != saver;
    return !secondLink && !ownerCannotBeGivenBack && !folderRefusesRename;
}

/// One output of a save: its whole new content is made beside it (staged) before any output is
/// touched, then put in place (committed). A regular file is replaced by a rename, or written
/// in place from the staged copy after a backup copy where a rename would not keep the file
/// what it was. A stream (a device, a pipe, a descriptor) cannot wait: it is written when staged.
class PosixStagedFile final : public StagedFile {
public:
    PosixStagedFile(int descriptor, const SaveContent& content)
        : descriptor_(descriptor), content_(content) {}

    PosixStagedFile(const std::string& path, const SaveContent& content) : content_(content) {
        destination_ = locate(path);
        if (isFile()) {
            exists_ = destination_.kind == Destination::Kind::Regular;
            if (exists_) {
                refuseAnotherUsersFileInSharedFolder(destination_);
                // A read-only table stays read-only, even where its folder would let it be
                // replaced.
                if (::faccessat(AT_FDCWD, destination_.path.c_str(), W_OK, AT_EACCESS) != 0) {
                    throw JumelixError::fromErrno(errno);
                }
            }
        }
    }

    /// Whether the output is a file that waits for the commit (not a stream).
    [[nodiscard]] bool isFile() const override {
        return descriptor_ < 0 && (destination_.kind == Destination::Kind::New ||
                                   destination_.kind == Destination::Kind::Regular);
    }

    void stage() override {
        if (!isFile()) {
            writeStream();
            return;
        }
        folder_ =
            UniqueFd(::open(destination_.parts.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!folder_) {
            throw JumelixError::fromOpenErrno(errno == ENOTDIR ? ENOENT : errno, destination_.path);
        }
        inPlace_ = exists_ && !renameKeepsTheFile(destination_);
        // A new file gets what a plain creation gives it (the umask or the folder's default
        // access list); a replacement stays private until it has the former file's rights.
        staged_.emplace(folder_.get(), destination_.parts.name, "", exists_ ? 0600 : 0666);
        if (!staged_->created()) {
            // A folder that takes no new file takes no backup copy either: refused.
            throw JumelixError::fromOpenErrno(errno, destination_.path);
        }
        writeInto(staged_->fd(), content_);
        if (!inPlace_ && exists_ &&
            !TakeOverRights(staged_->fd(), destination_.path, destination_.info)) {
            inPlace_ = true;
        }
        syncToDisk(staged_->fd());
        if (inPlace_) {
            prepareInPlace();
        } else {
            staged_->close();
        }
    }

    /// Puts the staged content in place. Called with the interruptions held.
    void commit() override {
        if (!inPlace_) {
            if (exists_) {
                checkStillThere(folder_.get(), destination_);
            }
            const int failure = staged_->renameOver(destination_.parts.name, !exists_);
            if (failure == 0) {
                syncToDisk(folder_.get());
                return;
            }
            if (failure == EEXIST) {
                throw TargetChangedMeanwhile();
            }
            if (!exists_ || (failure != EPERM && failure != EACCES)) {
                throw JumelixError::fromErrno(failure);
            }
            // The folder refused the rename while the file itself may be written: in place.
            UniqueFd reopened(
                ::openat(folder_.get(), staged_->name().c_str(), O_RDONLY | O_CLOEXEC));
            if (!reopened) {
                throw JumelixError::fromErrno(errno);
            }
            stagedBytes_ = std::move(reopened);
            prepareInPlace();
        }
        writeInPlace();
    }

private:
    void writeStream() {
        if (descriptor_ >= 0) {
            writeInto(descriptor_, content_);
            return;
        }
        if (destination_.kind == Destination::Kind::OwnDescriptor) {
            if (::fcntl(destination_.descriptor, F_GETFL) < 0) {
                throw JumelixError::fromErrno(errno);
            }
            writeInto(destination_.descriptor, content_);
            return;
        }
        writeToOtherFile(destination_, content_);
    }

    /// Opens the target and copies its former bytes into a backup beside it, kept until the new
    /// bytes are on disk.
    void prepareInPlace() {
        target_ = UniqueFd(::openat(folder_.get(), destination_.parts.name.c_str(),
                                    O_RDWR | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
        if (!target_) {
            throw JumelixError::fromOpenErrno(errno, destination_.path);
        }
        struct stat opened {};
        if (::fstat(target_.get(), &opened) != 0 || !sameFile(opened, destination_.info)) {
            throw TargetChangedMeanwhile();
        }
        backup_.emplace(folder_.get(), destination_.parts.name, "~", 0600);
        if (!backup_->created()) {
            // No backup, no write: a failure half-way would lose the table.
            throw JumelixError::fromOpenErrno(errno, destination_.path);
        }
        copyFileBytes(target_.get(), backup_->fd());
        syncToDisk(backup_->fd());
    }

    /// From here the file is neither old nor new until the end; on failure the backup is copied
    /// back. The file stays the same file: its links, owner, rights and attributes do not
    /// change.
    void writeInPlace() {
        const int source = stagedBytes_ ? stagedBytes_.get() : staged_->fd();
        try {
            if (::ftruncate(target_.get(), 0) != 0 || ::lseek(target_.get(), 0, SEEK_SET) != 0) {
                throw JumelixError::fromErrno(errno);
            }
            copyFileBytes(source, target_.get());
            syncToDisk(target_.get());
            CloseOrThrow(target_);
        } catch (const std::exception& failure) {
            const std::string message = failure.what();
            try {
                if (!target_ || ::ftruncate(target_.get(), 0) != 0 ||
                    ::lseek(target_.get(), 0, SEEK_SET) != 0) {
                    throw JumelixError::fromErrno(errno);
                }
                copyFileBytes(backup_->fd(), target_.get());
                syncToDisk(target_.get());
            } catch (...) {
                const std::string kept = JoinPath(destination_.parts.folder, backup_->name());
                backup_->keep();
                throw JumelixError(message + " (l'ancien contenu est dans " + kept + ")");
            }
            throw;
        }
        syncToDisk(folder_.get());
    }

    int descriptor_ = -1;
    const SaveContent& content_;
    Destination destination_;
    bool exists_ = false;
    bool inPlace_ = false;
    UniqueFd folder_;
    std::optional<FileBeside> staged_;
    UniqueFd stagedBytes_; // the staged file opened again after a refused rename
    UniqueFd target_;
    std::optional<FileBeside> backup_;
};

} // namespace

std::unique_ptr<StagedFile> StagedFile::ofPath(const std::string& path,
                                               const SaveContent& content) {
    return std::make_unique<PosixStagedFile>(path, content);
}

std::unique_ptr<StagedFile> StagedFile::ofDescriptor(int descriptor, const SaveContent& content) {
    return std::make_unique<PosixStagedFile>(descriptor, content);
}
