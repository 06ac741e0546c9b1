// SPDX-License-Identifier: GPL-3.0-or-later
// Windows has no unnamed file: the spool is a file of a random name in the temporary folder that
// the system deletes once its one handle is closed, the process's end included.
#include "platform/Spool.h"

#include "platform/JumelixError.h"
#include "platform/RandomBytes.h"
#include "platform/SystemError.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <string>
#include <windows.h>

namespace {

// GetTempPathW returns the length without its terminator when the path fits, otherwise the size
// needed with it. The loop grows the buffer until the path fits, so a path of any length is taken.
std::wstring temporaryFolder() {
    std::wstring folder(MAX_PATH + 1, L'\0');
    for (;;) {
        const DWORD length = ::GetTempPathW(static_cast<DWORD>(folder.size()), folder.data());
        if (length == 0) {
            throw JumelixError::fromErrno(LastSystemError());
        }
        if (length < folder.size()) {
            folder.resize(length); // ends with its separator
            return folder;
        }
        // For example, a 300-character path in a 261-slot buffer returns 301. Resizing to 302
        // makes the next call return 300, which fits.
        folder.resize(length + 1);
    }
}

std::wstring randomName(unsigned attempt) {
    unsigned long long bits = 0;
    if (!FillRandomBytes(&bits, sizeof bits)) {
        // Without random bytes the name need only differ: `attempt` changes it on each retry, and
        // CREATE_NEW refuses a taken name.
        bits = (static_cast<unsigned long long>(CurrentProcessNumber()) << 32U) ^
               ::GetTickCount64() ^ attempt;
    }
    wchar_t name[40];
    // The name is 35 characters plus its terminator, within 40.
    std::swprintf(name, sizeof name / sizeof name[0], L"jumelix-stream-%016llx.tmp", bits);
    return name;
}

} // namespace

UniqueFd CreateSpool() {
    const std::wstring folder = temporaryFolder();
    for (unsigned attempt = 0;; ++attempt) {
        const std::wstring path = folder + randomName(attempt);
        // Share mode 0 lets no other opener in.
        const HANDLE handle =
            ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                          FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            const DWORD failure = ::GetLastError();
            // A taken name is retried for attempts 0 to 99, so at most 101 creations are tried.
            if ((failure == ERROR_FILE_EXISTS || failure == ERROR_ALREADY_EXISTS) &&
                attempt < 100) {
                continue;
            }
            throw JumelixError::fromErrno(ErrnoOfWindowsError(failure));
        }
        const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDWR | _O_BINARY);
        // The handle is still ours here; closing it deletes the file.
        if (fd < 0) {
            ::CloseHandle(handle);
            throw JumelixError::fromErrno(EMFILE);
        }
        return UniqueFd(fd);
    }
}
