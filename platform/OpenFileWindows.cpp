// SPDX-License-Identifier: GPL-3.0-or-later
// A table file is opened through its handle, sharing every access: a spreadsheet or an editor
// that holds the file open for writing must not keep it from being read. The handle is then
// given to the C runtime as a binary descriptor, so that no CR LF is ever translated.
#include "platform/OpenFile.h"

#include "platform/JumelixError.h"
#include "platform/SystemError.h"
#include "platform/WideText.h"

#include <cerrno>
#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace {

/// The name standard input is read by, as on the systems that give it one.
constexpr const char* kStandardInputName = "/dev/stdin";

/// A handle of its own on standard input: closing what was read leaves the process's own.
HANDLE standardInput() {
    const HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
    if (input == INVALID_HANDLE_VALUE || input == nullptr) {
        throw JumelixError::fromErrno(EBADF);
    }
    HANDLE copy = nullptr;
    if (!::DuplicateHandle(::GetCurrentProcess(), input, ::GetCurrentProcess(), &copy, 0, FALSE,
                           DUPLICATE_SAME_ACCESS)) {
        throw JumelixError::fromErrno(LastSystemError());
    }
    return copy;
}

HANDLE openByName(const std::string& path) {
    const std::wstring wide = WideFromUtf8(path);
    const HANDLE handle = ::CreateFileW(wide.c_str(), GENERIC_READ,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
        return handle;
    }
    const DWORD failure = ::GetLastError();
    // A folder cannot be opened as a file at all: it is told as a folder, not as a refusal or a
    // missing file.
    if (IsFolder(path)) {
        throw JumelixError::fromErrno(EISDIR);
    }
    throw JumelixError::fromOpenErrno(ErrnoOfWindowsError(failure), path);
}

} // namespace

FileForReading OpenForReading(const std::string& path) {
    const HANDLE handle = path == kStandardInputName ? standardInput() : openByName(path);
    FileForReading file;
    file.fd.reset(::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY | _O_BINARY));
    if (!file.fd) {
        ::CloseHandle(handle);
        throw JumelixError::fromErrno(EMFILE);
    }
    switch (::GetFileType(handle)) {
    case FILE_TYPE_DISK: {
        BY_HANDLE_FILE_INFORMATION information{};
        if (!::GetFileInformationByHandle(handle, &information)) {
            throw JumelixError::fromErrno(LastSystemError());
        }
        if ((information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            throw JumelixError::fromErrno(EISDIR);
        }
        file.kind = FileKind::Regular;
        file.size = (static_cast<unsigned long long>(information.nFileSizeHigh) << 32U) |
                    information.nFileSizeLow;
        break;
    }
    case FILE_TYPE_CHAR:
        file.kind = FileKind::Device;
        break;
    case FILE_TYPE_PIPE:
        file.kind = FileKind::Stream;
        break;
    default:
        if (::GetLastError() != NO_ERROR) {
            throw JumelixError::fromErrno(LastSystemError());
        }
        file.kind = FileKind::Stream;
        break;
    }
    return file;
}

bool IsFolder(const std::string& path) {
    const std::wstring wide = WideFromUtf8(path);
    if (wide.empty()) {
        return false;
    }
    const DWORD attributes = ::GetFileAttributesW(wide.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

std::string FolderPartOf(const std::string& path) {
    const auto separator = path.find_last_of("/\\");
    if (separator != std::string::npos) {
        return path.substr(0, separator + 1);
    }
    // "C:name" lies in the drive's current folder, which "C:" names.
    if (path.size() >= 2 && path[1] == ':') {
        return path.substr(0, 2);
    }
    return ".";
}
