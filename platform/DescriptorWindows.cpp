// SPDX-License-Identifier: GPL-3.0-or-later
// Descriptors on Windows are the C runtime's, opened in binary mode; a read at an offset goes to
// the file's handle so that the descriptor's own position does not move.
#include "platform/JumelixError.h"
#include "platform/SystemError.h"
#include "platform/UniqueFd.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <io.h>
#include <windows.h>

void WriteAllToDescriptor(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const unsigned piece = static_cast<unsigned>(std::min<size_t>(bytes.size(), 1U << 30));
        const int written = ::_write(fd, bytes.data(), piece);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw JumelixError::fromErrno(errno);
        }
        bytes.remove_prefix(static_cast<size_t>(written));
    }
}

size_t ReadAtOffset(int fd, unsigned long long offset, char* out, size_t n) {
    const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
    if (handle == INVALID_HANDLE_VALUE) {
        throw JumelixError::fromErrno(EBADF);
    }
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD got = 0;
    const DWORD wanted = static_cast<DWORD>(std::min<size_t>(n, 1U << 30));
    if (!::ReadFile(handle, out, wanted, &got, &at)) {
        const DWORD failure = ::GetLastError();
        if (failure == ERROR_HANDLE_EOF || failure == ERROR_BROKEN_PIPE) {
            return 0;
        }
        throw JumelixError::fromErrno(ErrnoOfWindowsError(failure));
    }
    return got;
}
