#include "files/SafeSave.h"

#include "files/UniqueFd.h"
#include "table/JumelixError.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <linux/magic.h>
#include <memory>
#include <mutex>
#include <optional>
#include <pthread.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// ---- Signals ---------------------------------------------------------------------------------

// What the signal handler needs to remove the files a save has made beside its targets (the
// new contents and the backup copies): fixed storage, since a handler may neither allocate nor
// lock. A slot is filled only while the signals below are blocked.
struct ArmedFile {
    char name[NAME_MAX + 1];
    int folder;
    volatile sig_atomic_t armed;
};
constexpr size_t kArmedFiles = 16;
ArmedFile g_armedFiles[kArmedFiles];

constexpr std::array kEndingSignals = {SIGINT, SIGTERM, SIGHUP};

extern "C" void removeTemporaryAndEnd(int signalNumber) {
    for (ArmedFile& file : g_armedFiles) {
        if (file.armed != 0) {
            ::unlinkat(file.folder, file.name, 0);
            file.armed = 0;
        }
    }
    // Die of the same signal, so whoever started us sees the usual status (130, 143, 129).
    ::signal(signalNumber, SIG_DFL);
    ::raise(signalNumber);
}

/// For the length of one save: Ctrl-C, TERM and HUP remove the temporary file before ending the
/// process (a signal the process ignores stays ignored), and a file-size limit makes the write
/// fail with its error instead of killing the process.
class SaveSignals {
public:
    SaveSignals() {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        ::sigaction(SIGXFSZ, &ignore, &formerSizeLimit_);
        for (size_t i = 0; i < kEndingSignals.size(); ++i) {
            struct sigaction former {};
            ::sigaction(kEndingSignals[i], nullptr, &former);
            installed_[i] = former.sa_handler == SIG_DFL;
            if (installed_[i]) {
                struct sigaction cleanup {};
                cleanup.sa_handler = removeTemporaryAndEnd;
                sigemptyset(&cleanup.sa_mask);
                for (const int other : kEndingSignals) {
                    sigaddset(&cleanup.sa_mask, other);
                }
                ::sigaction(kEndingSignals[i], &cleanup, &former_[i]);
            }
        }
    }
    ~SaveSignals() {
        for (size_t i = 0; i < kEndingSignals.size(); ++i) {
            if (installed_[i]) {
                ::sigaction(kEndingSignals[i], &former_[i], nullptr);
            }
        }
        ::sigaction(SIGXFSZ, &formerSizeLimit_, nullptr);
    }
    SaveSignals(const SaveSignals&) = delete;
    SaveSignals& operator=(const SaveSignals&) = delete;

private:
    struct sigaction formerSizeLimit_ {};
    std::array<struct sigaction, kEndingSignals.size()> former_{};
    std::array<bool, kEndingSignals.size()> installed_{};
};

/// Holds Ctrl-C, TERM and HUP back while it lives; they arrive when it ends.
class HeldSignals {
public:
    HeldSignals() {
        sigset_t held;
        sigemptyset(&held);
        for (const int signalNumber : kEndingSignals) {
            sigaddset(&held, signalNumber);
        }
        ::pthread_sigmask(SIG_BLOCK, &held, &former_);
    }
    ~HeldSignals() { ::pthread_sigmask(SIG_SETMASK, &former_, nullptr); }
    HeldSignals(const HeldSignals&) = delete;
    HeldSignals& operator=(const HeldSignals&) = delete;

private:
    sigset_t former_{};
};

// ---- Descriptors and bytes -------------------------------------------------------------------

/// Closes fd now, throwing what a close can still report (a delayed write error).
void closeOrThrow(UniqueFd& fd) {
    if (const int error = fd.close(); error != 0 && error != EINTR) {
        throw JumelixError::fromErrno(error);
    }
}

void writeAll(int fd, const char* data, size_t size) {
    WriteAllToDescriptor(fd, std::string_view(data, size));
}

class DescriptorSink final : public ByteSink {
public:
    explicit DescriptorSink(int fd) : fd_(fd) {}
    void write(std::string_view bytes) override {
        writeAll(fd_, bytes.data(), bytes.size());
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
        writeAll(to, buffer.data(), static_cast<size_t>(got));
        offset += got;
    }
}

// ---- Names -----------------------------------------------------------------------------------

struct PathParts {
    std::string folder; // "." for a bare name
    std::string name;
};

PathParts splitPath(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return {".", path};
    }
    return {slash == 0 ? std::string("/") : path.substr(0, slash), path.substr(slash + 1)};
}

std::string joinPath(const std::string& folder, const std::string& name) {
    return folder == "/" ? "/" + name : folder + "/" + name;
}

/// A name beside the target that nobody else holds, created exclusively. The target's own name
/// is cut so the temporary name fits where any name fits; every step works relative to the
/// open folder, so the length of the folder's path never matters.
UniqueFd createBeside(int folder, const std::string& name, const char* suffix, mode_t mode,
                      std::string& created) {
    static constexpr char kLetters[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    const size_t room = NAME_MAX - 2 - 6 - std::strlen(suffix);
    const std::string stem = "." + name.substr(0, std::min(name.size(), room)) + ".";
    for (int attempt = 0; attempt < 100; ++attempt) {
        unsigned char random[6];
        if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
            for (size_t i = 0; i < sizeof random; ++i) {
                random[i] = static_cast<unsigned char>(::getpid() * 31 + attempt * 7 + i);
            }
        }
        std::string candidate = stem;
        for (const unsigned char byte : random) {
            candidate.push_back(kLetters[byte % (sizeof kLetters - 1)]);
        }
        candidate += suffix;
        HeldSignals held;
        const int fd = ::openat(folder, candidate.c_str(),
                                O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0) {
            created = candidate;
            return UniqueFd(fd);
        }
        if (errno != EEXIST) {
            return UniqueFd();
        }
    }
    errno = EEXIST;
    return UniqueFd();
}

/// A file made beside a target (a new content, a backup copy): removed unless it became the
/// target, even when a signal ends the process while it exists.
class FileBeside {
public:
    FileBeside(int folder, const std::string& name, const char* suffix, mode_t mode)
        : folder_(folder) {
        HeldSignals held;
        fd_ = createBeside(folder, name, suffix, mode, name_);
        if (!fd_) {
            return;
        }
        for (size_t i = 0; i < kArmedFiles; ++i) {
            ArmedFile& file = g_armedFiles[i];
            if (file.armed == 0 && name_.size() < sizeof file.name) {
                std::memcpy(file.name, name_.c_str(), name_.size() + 1);
                file.folder = folder;
                file.armed = 1;
                slot_ = static_cast<int>(i);
                break;
            }
        }
    }
    ~FileBeside() {
        HeldSignals held;
        disarm();
        fd_ = UniqueFd();
        if (!name_.empty()) {
            ::unlinkat(folder_, name_.c_str(), 0);
        }
    }
    FileBeside(const FileBeside&) = delete;
    FileBeside& operator=(const FileBeside&) = delete;

    [[nodiscard]] bool created() const { return static_cast<bool>(fd_); }
    [[nodiscard]] int fd() const { return fd_.get(); }
    [[nodiscard]] const std::string& name() const { return name_; }
    void close() { closeOrThrow(fd_); }
    /// Renames the file over the target; afterwards there is nothing left to remove. Returns
    /// the rename's errno, 0 on success. Called with the signals held.
    int renameOver(const std::string& target, bool mustNotExist) {
        int result = 0;
        if (mustNotExist) {
            result = ::renameat2(folder_, name_.c_str(), folder_, target.c_str(), RENAME_NOREPLACE);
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
        disarm();
        name_.clear();
        return 0;
    }
    /// Leaves the file where it is when this object goes (a backup that could not be copied
    /// back holds the only former bytes).
    void keep() {
        HeldSignals held;
        disarm();
        name_.clear();
    }

private:
    void disarm() {
        if (slot_ >= 0) {
            g_armedFiles[static_cast<size_t>(slot_)].armed = 0;
            slot_ = -1;
        }
    }

    int folder_;
    UniqueFd fd_;
    std::string name_;
    int slot_ = -1;
};

// ---- Rights and attributes -------------------------------------------------------------------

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

/// Gives the new file the former file's owner, group, mode, access list and other extended
/// attributes. False when that cannot be done (then the file must be written in place).
bool takeOverRights(int temporary, const std::string& former, const struct stat& formerInfo) {
    struct stat info {};
    if (::fstat(temporary, &info) != 0) {
        return false;
    }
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
        if (std::find(kept.begin(), kept.end(), name) == kept.end() &&
            ::fremovexattr(temporary, name.c_str()) != 0) {
            return false;
        }
    }
    for (const auto& name : kept) {
        const auto value = attributeValue(former, name);
        if (!value || ::fsetxattr(temporary, name.c_str(), value->data(), value->size(), 0) != 0) {
            return false;
        }
    }
    return true;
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
        destination.parts = splitPath(path);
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
        path = (!text.empty() && text[0] == '/') ? text : joinPath(destination.parts.folder, text);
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

[[nodiscard]] JumelixError changedMeanwhile() {
    return JumelixError("Le fichier a \u00e9t\u00e9 remplac\u00e9 par un autre programme pendant "
                        "l'enregistrement");
}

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
        HeldSignals held;
        if (::ftruncate(fd.get(), 0) != 0) {
            throw JumelixError::fromErrno(errno);
        }
        writeAll(fd.get(), staged.bytes().data(), staged.bytes().size());
        closeOrThrow(fd);
        return;
    }
    writeInto(fd.get(), content);
    closeOrThrow(fd);
}

/// Fails when the name no longer holds the file the save started from.
void checkStillThere(int folder, const Destination& destination) {
    struct stat now {};
    const bool present =
        ::fstatat(folder, destination.parts.name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0;
    if (!present || !sameFile(now, destination.info)) {
        throw changedMeanwhile();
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
class StagedOutput {
public:
    explicit StagedOutput(const SaveItem& item) : item_(item) {
        if (item.descriptor >= 0) {
            return;
        }
        destination_ = locate(item.path);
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
    [[nodiscard]] bool isFile() const {
        return item_.descriptor < 0 && (destination_.kind == Destination::Kind::New ||
                                        destination_.kind == Destination::Kind::Regular);
    }

    void stage() {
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
        writeInto(staged_->fd(), item_.content);
        if (!inPlace_ && exists_ &&
            !takeOverRights(staged_->fd(), destination_.path, destination_.info)) {
            inPlace_ = true;
        }
        syncToDisk(staged_->fd());
        if (inPlace_) {
            prepareInPlace();
        } else {
            staged_->close();
        }
    }

    /// Puts the staged content in place. Called with the signals held.
    void commit() {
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
                throw changedMeanwhile();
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
        if (item_.descriptor >= 0) {
            writeInto(item_.descriptor, item_.content);
            return;
        }
        if (destination_.kind == Destination::Kind::OwnDescriptor) {
            if (::fcntl(destination_.descriptor, F_GETFL) < 0) {
                throw JumelixError::fromErrno(errno);
            }
            writeInto(destination_.descriptor, item_.content);
            return;
        }
        writeToOtherFile(destination_, item_.content);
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
            throw changedMeanwhile();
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
            closeOrThrow(target_);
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
                const std::string kept = joinPath(destination_.parts.folder, backup_->name());
                backup_->keep();
                throw JumelixError(message + " (l'ancien contenu est dans " + kept + ")");
            }
            throw;
        }
        syncToDisk(folder_.get());
    }

    const SaveItem& item_;
    Destination destination_;
    bool exists_ = false;
    bool inPlace_ = false;
    UniqueFd folder_;
    std::optional<FileBeside> staged_;
    UniqueFd stagedBytes_; // the staged file opened again after a refused rename
    UniqueFd target_;
    std::optional<FileBeside> backup_;
};

std::mutex g_oneSaveAtATime; // the signal handler's table is shared

/// Runs one step for one output; a failure is told as that output's and goes on up unchanged.
template <typename Step> void forOutput(size_t index, SaveSetReport& report, Step&& step) {
    try {
        step();
    } catch (...) {
        report.failed = index;
        throw;
    }
}

} // namespace

void SaveTogether(const std::vector<SaveItem>& items, SaveSetReport& report) {
    report.failed = items.size();
    report.written.assign(items.size(), false);
    const std::lock_guard<std::mutex> lock(g_oneSaveAtATime);
    const SaveSignals signals;
    std::vector<std::unique_ptr<StagedOutput>> outputs;
    outputs.reserve(items.size());
    for (size_t i = 0; i < items.size(); ++i) {
        forOutput(i, report, [&] { outputs.push_back(std::make_unique<StagedOutput>(items[i])); });
    }
    // Files first: a stream written cannot be taken back, so it waits until every file's new
    // content is made.
    for (const bool files : {true, false}) {
        for (size_t i = 0; i < outputs.size(); ++i) {
            if (outputs[i]->isFile() == files) {
                forOutput(i, report, [&] { outputs[i]->stage(); });
                report.written[i] = !files;
            }
        }
    }
    // Every new content is on disk: the files change one after the other, and an interruption
    // waits until the last one has.
    HeldSignals held;
    for (size_t i = 0; i < outputs.size(); ++i) {
        if (outputs[i]->isFile()) {
            forOutput(i, report, [&] { outputs[i]->commit(); });
            report.written[i] = true;
        }
    }
}

void SaveSafely(const std::string& path, const SaveContent& content) {
    SaveSetReport report;
    SaveTogether({SaveItem{path, -1, content}}, report);
}

void WriteToDescriptor(int fd, const SaveContent& content) {
    SaveSetReport report;
    SaveTogether({SaveItem{{}, fd, content}}, report);
}
