// SPDX-License-Identifier: GPL-3.0-or-later
// Windows has no inode numbers (its C runtime fills st_ino with 0): a file is known by the serial
// number of its volume and its index on that volume, read from a handle. The handles are opened
// for attributes only, with every share mode, so that another program holding the file open
// neither stops the question nor is stopped by it; folders open too with backup semantics.
#include "platform/FileIdentity.h"
#include "platform/RandomBytes.h"
#include "platform/SystemError.h"
#include "platform/WideText.h"

#include <cerrno>
#include <io.h>
#include <vector>
#include <windows.h>

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

class Handle {
public:
    explicit Handle(HANDLE handle) : handle_(handle) {}
    ~Handle() {
        if (handle_ != INVALID_HANDLE_VALUE) {
            ::CloseHandle(handle_);
        }
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    [[nodiscard]] HANDLE get() const { return handle_; }
    [[nodiscard]] bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }

private:
    HANDLE handle_;
};

Handle openForAttributes(const std::string& path) {
    return Handle(::CreateFileW(WideFromUtf8(path).c_str(), FILE_READ_ATTRIBUTES, kShareAll,
                                nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

std::optional<FileStatus> statusOfHandle(HANDLE handle, int& error) {
    ::SetLastError(NO_ERROR); // an unknown type and a failure both answer FILE_TYPE_UNKNOWN
    switch (::GetFileType(handle)) {
    case FILE_TYPE_CHAR:
        return FileStatus{FileKind::CharacterDevice, {}};
    case FILE_TYPE_DISK:
        break;
    case FILE_TYPE_UNKNOWN:
        if (::GetLastError() != NO_ERROR) {
            error = LastSystemError();
            return std::nullopt;
        }
        [[fallthrough]];
    default:
        return FileStatus{FileKind::Other, {}};
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(handle, &info)) {
        if (::GetLastError() == ERROR_INVALID_HANDLE) {
            // A file handed over as a standard stream may answer no identity (Wine's do): it
            // is written as the stream it was opened as, and is never taken for another file.
            return FileStatus{FileKind::Other, {}};
        }
        error = LastSystemError();
        return std::nullopt;
    }
    const FileKind kind = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0
                              ? FileKind::Folder
                              : FileKind::Regular;
    return FileStatus{
        kind,
        {info.dwVolumeSerialNumber,
         (static_cast<unsigned long long>(info.nFileIndexHigh) << 32) | info.nFileIndexLow}};
}

bool isSeparator(char c) {
    return c == '/' || c == '\\';
}

/// Where the name starts: after the last separator, or after a drive's "C:".
size_t nameStart(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    if (slash != std::string::npos) {
        return slash + 1;
    }
    return path.size() >= 2 && path[1] == ':' ? 2 : 0;
}

/// Both files' identities, when both are files on a volume (a device or a pipe has none).
bool sameIdentity(const std::optional<FileStatus>& a, const std::optional<FileStatus>& b) {
    const auto known = [](const std::optional<FileStatus>& status) {
        return status && (status->kind == FileKind::Regular || status->kind == FileKind::Folder);
    };
    return known(a) && known(b) && a->identity == b->identity;
}

} // namespace

std::optional<FileStatus> StatusOfPath(const std::string& path, int& error) {
    const Handle handle = openForAttributes(path);
    if (!handle.valid()) {
        error = LastSystemError();
        return std::nullopt;
    }
    return statusOfHandle(handle.get(), error);
}

std::optional<FileStatus> StatusOfDescriptor(int fd, int& error) {
    const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
    if (handle == INVALID_HANDLE_VALUE) {
        error = EBADF;
        return std::nullopt;
    }
    return statusOfHandle(handle, error);
}

bool SameFile(const std::string& first, const std::string& second) {
    int error = 0;
    return sameIdentity(StatusOfPath(first, error), StatusOfPath(second, error));
}

bool SameFile(const std::string& path, int fd) {
    int error = 0;
    return sameIdentity(StatusOfPath(path, error), StatusOfDescriptor(fd, error));
}

std::string FolderOfPath(const std::string& path) {
    const size_t start = nameStart(path);
    if (start == 0) {
        return ".";
    }
    if (!isSeparator(path[start - 1])) {
        return path.substr(0, start) + "."; // "C:name": the drive's current folder
    }
    // The root keeps its separator ("\", "C:\"); any other folder drops it.
    const bool root = start == 1 || (start == 3 && path[1] == ':');
    return path.substr(0, root ? start : start - 1);
}

std::string NameInFolder(const std::string& path) {
    return path.substr(nameStart(path));
}

std::string NameAsCompared(std::string_view name) {
    // NTFS compares names through its table of upper-case letters, one UTF-16 unit at a time.
    std::wstring wide = WideFromUtf8(name);
    if (!wide.empty()) {
        ::CharUpperBuffW(wide.data(), static_cast<DWORD>(wide.size()));
    }
    return Utf8FromWide(wide);
}

std::string WhereNewFileGoes(const std::string& path) {
    return path;
}

std::string ResolvedPath(const std::string& path) {
    const Handle handle = openForAttributes(path);
    if (!handle.valid()) {
        return path;
    }
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD length = ::GetFinalPathNameByHandleW(
            handle.get(), buffer.data(), static_cast<DWORD>(buffer.size()), FILE_NAME_NORMALIZED);
        if (length == 0) {
            return path;
        }
        if (length < buffer.size()) {
            std::wstring resolved(buffer.data(), length);
            // "\\?\C:\..." is the drive's path; "\\?\UNC\server\share\..." a share's.
            if (resolved.rfind(L"\\\\?\\UNC\\", 0) == 0) {
                resolved = L"\\\\" + resolved.substr(8);
            } else if (resolved.rfind(L"\\\\?\\", 0) == 0) {
                resolved = resolved.substr(4);
            }
            return Utf8FromWide(resolved);
        }
        buffer.resize(length);
    }
}

int WriteAccessError(const std::string& path) {
    const std::wstring wide = WideFromUtf8(path);
    // The read-only attribute refuses every writer, administrators included; asked first, it
    // answers the same where an emulation lets a privileged user open the file anyway.
    const DWORD attributes = ::GetFileAttributesW(wide.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
        return EACCES;
    }
    const Handle handle(::CreateFileW(wide.c_str(), GENERIC_WRITE, kShareAll, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    return handle.valid() ? 0 : LastSystemError();
}

int NewFileErrorIn(const std::string& folder) {
    unsigned char random[8] = {};
    if (!FillRandomBytes(random, sizeof random)) {
        const unsigned long long mixed =
            ::GetTickCount64() ^ (static_cast<unsigned long long>(CurrentProcessNumber()) << 32);
        for (size_t i = 0; i < sizeof random; ++i) {
            random[i] = static_cast<unsigned char>(mixed >> (8 * i));
        }
    }
    std::string probe = folder;
    if (!probe.empty() && !isSeparator(probe.back()) && probe.back() != ':') {
        probe += '\\';
    }
    probe += ".jumelix-";
    for (const unsigned char byte : random) {
        probe += "0123456789abcdef"[byte >> 4];
        probe += "0123456789abcdef"[byte & 15];
    }
    // Removed by the system as the handle closes.
    const Handle handle(::CreateFileW(WideFromUtf8(probe).c_str(), GENERIC_WRITE | DELETE, 0,
                                      nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
    return handle.valid() ? 0 : LastSystemError();
}

bool IsOwnDescriptorPath(const std::string& /*path*/) {
    return false;
}
