// SPDX-License-Identifier: GPL-3.0-or-later
// On Windows a file is staged beside its target in a hidden file created new, then put in place
// by ReplaceFileW, which keeps the target's security, attributes and streams, or moved in when
// the target is new. A file another program holds without sharing it is left alone.
#include "platform/StagedFile.h"

#include "platform/JumelixError.h"
#include "platform/OpenFile.h"
#include "platform/SaveInterruption.h"
#include "platform/SystemError.h"
#include "platform/UniqueFd.h"
#include "platform/WideText.h"

#include <algorithm>
#include <cerrno>
#include <cwchar>
#include <fcntl.h>
#include <io.h>
#include <optional>
#include <string>
#include <utility>
#include <vector>
#include <windows.h>

namespace {

// ---- Handles and bytes -----------------------------------------------------------------------

[[nodiscard]] JumelixError errorOf(DWORD code) {
    return JumelixError::fromErrno(ErrnoOfWindowsError(code));
}

/// A HANDLE owned by one object.
class Handle {
public:
    Handle() = default;
    explicit Handle(HANDLE handle) : handle_(handle) {}
    ~Handle() { reset(); }
    Handle(Handle&& other) noexcept : handle_(std::exchange(other.handle_, INVALID_HANDLE_VALUE)) {}
    Handle& operator=(Handle&& other) noexcept {
        if (this != &other) {
            reset();
            handle_ = std::exchange(other.handle_, INVALID_HANDLE_VALUE);
        }
        return *this;
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;

    [[nodiscard]] HANDLE get() const { return handle_; }
    [[nodiscard]] explicit operator bool() const { return handle_ != INVALID_HANDLE_VALUE; }
    void reset() {
        if (*this) {
            ::CloseHandle(handle_);
        }
        handle_ = INVALID_HANDLE_VALUE;
    }
    /// Closes now, for a writer; throws what the close reports.
    void closeOrThrow() {
        const HANDLE handle = std::exchange(handle_, INVALID_HANDLE_VALUE);
        if (handle != INVALID_HANDLE_VALUE && !::CloseHandle(handle)) {
            throw errorOf(::GetLastError());
        }
    }

private:
    HANDLE handle_ = INVALID_HANDLE_VALUE;
};

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

Handle openExisting(const std::wstring& path, DWORD access, DWORD share) {
    return Handle(::CreateFileW(path.c_str(), access, share, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

void writeAll(HANDLE handle, std::string_view bytes) {
    while (!bytes.empty()) {
        const DWORD piece = static_cast<DWORD>(std::min<size_t>(bytes.size(), 1U << 30));
        DWORD written = 0;
        if (!::WriteFile(handle, bytes.data(), piece, &written, nullptr)) {
            throw errorOf(::GetLastError());
        }
        bytes.remove_prefix(written);
    }
}

class HandleSink final : public ByteSink {
public:
    explicit HandleSink(HANDLE handle) : handle_(handle) {}
    void write(std::string_view bytes) override { writeAll(handle_, bytes); }

private:
    HANDLE handle_;
};

void flushToDisk(HANDLE handle) {
    if (!::FlushFileBuffers(handle)) {
        const DWORD code = ::GetLastError();
        // A device or a console keeps nothing to flush.
        if (code != ERROR_INVALID_HANDLE && code != ERROR_INVALID_FUNCTION) {
            throw errorOf(code);
        }
    }
}

void rewindAndEmpty(HANDLE handle) {
    if (!::SetFilePointerEx(handle, LARGE_INTEGER{}, nullptr, FILE_BEGIN) ||
        !::SetEndOfFile(handle)) {
        throw errorOf(::GetLastError());
    }
}

/// Copies every byte of one file, from its start, to where the other one's position is.
void copyFileBytes(HANDLE from, HANDLE to) {
    if (!::SetFilePointerEx(from, LARGE_INTEGER{}, nullptr, FILE_BEGIN)) {
        throw errorOf(::GetLastError());
    }
    std::vector<char> buffer(size_t{1} << 20);
    for (;;) {
        DWORD got = 0;
        if (!::ReadFile(from, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr)) {
            throw errorOf(::GetLastError());
        }
        if (got == 0) {
            return;
        }
        writeAll(to, std::string_view(buffer.data(), got));
    }
}

// ---- Names -----------------------------------------------------------------------------------

/// A path cut after its last separator; `folder` keeps the separator, so folder + name is the
/// path again ("" for a bare name, "C:" for a name on a drive's current folder).
struct PathParts {
    std::string folder;
    std::string name;
};

PathParts splitPath(const std::string& path) {
    const auto cut = path.find_last_of("/\\:");
    if (cut == std::string::npos) {
        return {"", path};
    }
    return {path.substr(0, cut + 1), path.substr(cut + 1)};
}

/// The error of a path that could not be opened, telling a missing folder on the way from a
/// missing file.
[[nodiscard]] JumelixError openError(DWORD code, const std::string& path) {
    return JumelixError::fromOpenErrno(ErrnoOfWindowsError(code), path);
}

bool sameFile(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b) {
    return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
           a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow;
}

/// A file made beside a target (a new content, a backup copy): hidden, removed unless it became
/// the target, even when an interruption ends the process while it exists.
class FileBeside {
public:
    /// Creates, exclusively, a name in the target's folder that nobody else holds. On failure
    /// created() is false and error() tells why.
    FileBeside(const PathParts& target, const char* suffix) {
        for (int attempt = 0; attempt < 100; ++attempt) {
            const std::string name = NameBeside(target.name, suffix);
            const std::wstring path = WideFromUtf8(target.folder + name);
            HeldInterruptions held;
            // Delete sharing lets an interruption remove it while it is still open.
            handle_ = Handle(::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                           FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                           FILE_ATTRIBUTE_HIDDEN, nullptr));
            if (handle_) {
                name_ = target.folder + name;
                path_ = path;
                slot_ = ArmForInterruption(path_);
                return;
            }
            error_ = ::GetLastError();
            if (error_ != ERROR_FILE_EXISTS && error_ != ERROR_ALREADY_EXISTS) {
                return;
            }
        }
    }
    ~FileBeside() {
        HeldInterruptions held;
        DisarmForInterruption(slot_);
        handle_.reset();
        if (!path_.empty()) {
            ::DeleteFileW(path_.c_str());
        }
    }
    FileBeside(const FileBeside&) = delete;
    FileBeside& operator=(const FileBeside&) = delete;

    [[nodiscard]] bool created() const { return static_cast<bool>(handle_); }
    [[nodiscard]] DWORD error() const { return error_; }
    [[nodiscard]] HANDLE handle() const { return handle_.get(); }
    [[nodiscard]] const std::wstring& path() const { return path_; }
    /// The path as the user gave the target's folder.
    [[nodiscard]] const std::string& name() const { return name_; }
    void close() { handle_.closeOrThrow(); }
    /// Opens the closed file again, to read its bytes.
    [[nodiscard]] Handle reopen() const {
        Handle reopened = openExisting(path_, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE);
        if (!reopened) {
            throw errorOf(::GetLastError());
        }
        return reopened;
    }
    /// The file is the target now, or holds the only copy of bytes the user must find: it stays
    /// where it is. Called with the interruptions held.
    void keep() {
        DisarmForInterruption(slot_);
        slot_ = -1;
        path_.clear();
    }

private:
    Handle handle_;
    std::string name_;
    std::wstring path_;
    DWORD error_ = 0;
    int slot_ = -1;
};

// ---- Where a save goes -----------------------------------------------------------------------

/// The target as the path leads to it.
struct Destination {
    enum class Kind { New, Regular, Device } kind = Kind::New;
    std::string path; // links followed
    PathParts parts;
    std::wstring wide;
    DWORD attributes = 0;
    BY_HANDLE_FILE_INFORMATION info{}; // of the file, when it exists
};

/// Whether the path names a device (NUL, CON, COM1, \\.\...): the system's full form of such a
/// name is in the device namespace.
bool namesDevice(const std::wstring& path) {
    wchar_t full[MAX_PATH];
    const DWORD length = ::GetFullPathNameW(path.c_str(), MAX_PATH, full, nullptr);
    // A full path too long for the buffer is a file's: a device's is short.
    return length >= 4 && length < MAX_PATH && std::wcsncmp(full, L"\\\\.\\", 4) == 0;
}

/// The absolute form of a path, or the path itself where the system gives none.
std::wstring fullPathOf(const std::wstring& path) {
    const DWORD length = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (length == 0) {
        return path;
    }
    std::wstring full(length, L'\0');
    const DWORD written = ::GetFullPathNameW(path.c_str(), length, full.data(), nullptr);
    if (written == 0 || written >= length) {
        return path;
    }
    full.resize(written);
    return full;
}

Destination locate(const std::string& requested) {
    Destination destination;
    destination.path = requested;
    destination.parts = splitPath(requested);
    destination.wide = WideFromUtf8(requested);
    if (destination.parts.name.empty()) {
        // "folder\": whatever it names, it is no file name.
        throw JumelixError::fromOpenErrno(IsFolder(requested) ? EISDIR : ENOENT, requested);
    }
    if (namesDevice(destination.wide)) {
        destination.kind = Destination::Kind::Device;
        return destination;
    }
    // The files beside the target and the replacement are named by full paths: a bare name
    // would leave the system to find its folder (and ReplaceFileW finds none for "t.csv" under
    // some implementations). Messages keep the path as the user gave it.
    destination.wide = fullPathOf(destination.wide);
    destination.parts = splitPath(Utf8FromWide(destination.wide));
    Handle file = openExisting(destination.wide, FILE_READ_ATTRIBUTES, kShareAll);
    if (!file) {
        const DWORD code = ::GetLastError();
        if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) {
            return destination; // new; a missing folder fails when the file is made
        }
        throw openError(code, destination.path);
    }
    if (!::GetFileInformationByHandle(file.get(), &destination.info)) {
        throw errorOf(::GetLastError());
    }
    if (destination.info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        throw JumelixError::fromErrno(EISDIR);
    }
    if (::GetFileType(file.get()) != FILE_TYPE_DISK) {
        destination.kind = Destination::Kind::Device;
        return destination;
    }
    if (::GetFileAttributesW(destination.wide.c_str()) & FILE_ATTRIBUTE_REPARSE_POINT) {
        // A link: the file it leads to is replaced, and the link stays.
        std::wstring final(MAX_PATH, L'\0');
        DWORD length = ::GetFinalPathNameByHandleW(file.get(), final.data(),
                                                   static_cast<DWORD>(final.size()), 0);
        if (length >= final.size()) {
            final.resize(length);
            length = ::GetFinalPathNameByHandleW(file.get(), final.data(),
                                                 static_cast<DWORD>(final.size()), 0);
        }
        if (length == 0 || length >= final.size()) {
            throw errorOf(::GetLastError());
        }
        final.resize(length);
        destination.wide = final;
        destination.path = Utf8FromWide(final);
        destination.parts = splitPath(destination.path);
    }
    destination.kind = Destination::Kind::Regular;
    destination.attributes = destination.info.dwFileAttributes;
    return destination;
}

/// Opens the target to write it, or fails with what keeps it from being written: read-only,
/// refused, or held by another program that does not share it.
Handle openTargetToWrite(const Destination& destination, DWORD share) {
    if (destination.attributes & FILE_ATTRIBUTE_READONLY) {
        throw JumelixError::fromErrno(EACCES);
    }
    // Without backup semantics: a privilege the saver holds must not open what its rights refuse.
    Handle target(::CreateFileW(destination.wide.c_str(), GENERIC_READ | GENERIC_WRITE, share,
                                nullptr, OPEN_EXISTING, 0, nullptr));
    if (!target) {
        throw openError(::GetLastError(), destination.path);
    }
    return target;
}

/// The attributes a file's new content gets: the former file's, or a plain creation's. The
/// archive bit is set either way, as any write sets it: the file has changed since its last
/// backup.
DWORD attributesToGive(const Destination& destination) {
    constexpr DWORD kKept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                            FILE_ATTRIBUTE_NOT_CONTENT_INDEXED | FILE_ATTRIBUTE_OFFLINE;
    const DWORD former =
        destination.kind == Destination::Kind::Regular ? destination.attributes & kKept : 0;
    return former | FILE_ATTRIBUTE_ARCHIVE;
}

/// Writes an open descriptor as bytes: a descriptor in text mode would turn each line feed into
/// a carriage return and a line feed.
void writeToDescriptor(int fd, const SaveContent& content) {
    if (::_get_osfhandle(fd) == -1) {
        throw JumelixError::fromErrno(EBADF);
    }
    const int formerMode = ::_setmode(fd, _O_BINARY);
    struct ModeBack {
        int fd;
        int mode;
        ~ModeBack() {
            if (mode != -1) {
                ::_setmode(fd, mode);
            }
        }
    } modeBack{fd, formerMode};
    class DescriptorSink final : public ByteSink {
    public:
        explicit DescriptorSink(int fd) : fd_(fd) {}
        void write(std::string_view bytes) override { WriteAllToDescriptor(fd_, bytes); }

    private:
        int fd_;
    } sink(fd);
    content(sink);
}

/// A device is not ours to replace: it is opened by its name and written.
void writeToDevice(const Destination& destination, const SaveContent& content) {
    Handle device(::CreateFileW(destination.wide.c_str(), GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                                nullptr));
    if (!device) {
        throw openError(::GetLastError(), destination.path);
    }
    HandleSink sink(device.get());
    content(sink);
    device.closeOrThrow();
}

/// One output of a save: its whole new content is made beside it (staged) before any output is
/// touched, then put in place (committed) by a replacement, or written in place from the staged
/// copy after a backup copy where a replacement would not keep the file what it was (a second
/// hard link) or the folder refuses it. A stream (a device, a descriptor) is written when staged.
class WindowsStagedFile final : public StagedFile {
public:
    WindowsStagedFile(int descriptor, const SaveContent& content)
        : descriptor_(descriptor), content_(content) {}

    WindowsStagedFile(const std::string& path, const SaveContent& content) : content_(content) {
        destination_ = locate(path);
        exists_ = destination_.kind == Destination::Kind::Regular;
        if (exists_) {
            // Refused now, before any file is made: a read-only table stays read-only, and one
            // a spreadsheet holds stays as the spreadsheet has it.
            openTargetToWrite(destination_, kShareAll);
        }
    }

    [[nodiscard]] bool isFile() const override {
        return descriptor_ < 0 && destination_.kind != Destination::Kind::Device;
    }

    void stage() override {
        if (descriptor_ >= 0) {
            writeToDescriptor(descriptor_, content_);
            return;
        }
        if (!isFile()) {
            writeToDevice(destination_, content_);
            return;
        }
        staged_.emplace(destination_.parts, "");
        if (!staged_->created()) {
            // A folder that takes no new file takes no backup copy either: refused.
            throw openError(staged_->error(), destination_.path);
        }
        HandleSink sink(staged_->handle());
        content_(sink);
        flushToDisk(staged_->handle());
        staged_->close();
        inPlace_ = exists_ && destination_.info.nNumberOfLinks > 1;
        if (inPlace_) {
            prepareInPlace();
        } else if (!::SetFileAttributesW(staged_->path().c_str(), attributesToGive(destination_))) {
            throw errorOf(::GetLastError());
        }
    }

    /// Puts the staged content in place. Called with the interruptions held.
    void commit() override {
        if (!inPlace_) {
            if (!exists_) {
                moveIn();
                return;
            }
            checkStillThere();
            if (::ReplaceFileW(destination_.wide.c_str(), staged_->path().c_str(), nullptr,
                               REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)) {
                staged_->keep();
                return;
            }
            const DWORD code = ::GetLastError();
            if (code == ERROR_UNABLE_TO_MOVE_REPLACEMENT) {
                // The former file is gone and the new one still has its temporary name.
                if (::MoveFileExW(staged_->path().c_str(), destination_.wide.c_str(),
                                  MOVEFILE_WRITE_THROUGH)) {
                    staged_->keep();
                    return;
                }
                const std::string kept = staged_->name();
                staged_->keep();
                throw JumelixError(std::string(errorOf(code).what()) +
                                   " (le nouveau contenu est dans " + kept + ")");
            }
            const bool refused = code == ERROR_ACCESS_DENIED || code == ERROR_SHARING_VIOLATION ||
                                 code == ERROR_LOCK_VIOLATION ||
                                 code == ERROR_UNABLE_TO_REMOVE_REPLACED;
            if (!refused) {
                throw errorOf(code);
            }
            // The folder, or a program that shares the file for writing but not for renaming,
            // refused the replacement while the file itself may be written: in place.
            prepareInPlace();
        }
        writeInPlace();
    }

private:
    void moveIn() {
        // No replacing: a file that appeared meanwhile is another program's.
        if (::MoveFileExW(staged_->path().c_str(), destination_.wide.c_str(),
                          MOVEFILE_WRITE_THROUGH)) {
            staged_->keep();
            return;
        }
        const DWORD code = ::GetLastError();
        if (code == ERROR_ALREADY_EXISTS || code == ERROR_FILE_EXISTS) {
            throw TargetChangedMeanwhile();
        }
        throw errorOf(code);
    }

    /// Fails when the name no longer holds the file the save started from.
    void checkStillThere() const {
        const Handle now = openExisting(destination_.wide, FILE_READ_ATTRIBUTES, kShareAll);
        BY_HANDLE_FILE_INFORMATION info{};
        if (!now || !::GetFileInformationByHandle(now.get(), &info) ||
            !sameFile(info, destination_.info)) {
            throw TargetChangedMeanwhile();
        }
    }

    /// Opens the target, nobody else writing it meanwhile, and copies its former bytes into a
    /// backup beside it, kept until the new bytes are on disk.
    void prepareInPlace() {
        target_ = openTargetToWrite(destination_, FILE_SHARE_READ);
        BY_HANDLE_FILE_INFORMATION opened{};
        if (!::GetFileInformationByHandle(target_.get(), &opened) ||
            !sameFile(opened, destination_.info)) {
            throw TargetChangedMeanwhile();
        }
        backup_.emplace(destination_.parts, "~");
        if (!backup_->created()) {
            // No backup, no write: a failure half-way would lose the table.
            throw openError(backup_->error(), destination_.path);
        }
        copyFileBytes(target_.get(), backup_->handle());
        flushToDisk(backup_->handle());
    }

    /// From here the file is neither old nor new until the end; on failure the backup is copied
    /// back. The file stays the same file: its links, security and attributes do not change.
    void writeInPlace() {
        try {
            const Handle source = staged_->reopen();
            rewindAndEmpty(target_.get());
            copyFileBytes(source.get(), target_.get());
            flushToDisk(target_.get());
            target_.closeOrThrow();
        } catch (const std::exception& failure) {
            const std::string message = failure.what();
            try {
                if (!target_) {
                    throw JumelixError::fromErrno(EBADF);
                }
                rewindAndEmpty(target_.get());
                copyFileBytes(backup_->handle(), target_.get());
                flushToDisk(target_.get());
            } catch (...) {
                const std::string kept = backup_->name();
                // Where the user can see it.
                ::SetFileAttributesW(backup_->path().c_str(), FILE_ATTRIBUTE_NORMAL);
                backup_->keep();
                throw JumelixError(message + " (l'ancien contenu est dans " + kept + ")");
            }
            throw;
        }
    }

    int descriptor_ = -1;
    const SaveContent& content_;
    Destination destination_;
    bool exists_ = false;
    bool inPlace_ = false;
    std::optional<FileBeside> staged_;
    Handle target_;
    std::optional<FileBeside> backup_;
};

} // namespace

std::unique_ptr<StagedFile> StagedFile::ofPath(const std::string& path,
                                               const SaveContent& content) {
    return std::make_unique<WindowsStagedFile>(path, content);
}

std::unique_ptr<StagedFile> StagedFile::ofDescriptor(int descriptor, const SaveContent& content) {
    return std::make_unique<WindowsStagedFile>(descriptor, content);
}
