// SPDX-License-Identifier: GPL-3.0-or-later
// A pipe cannot be polled: it is peeked at in short steps until bytes come, its writer goes or the
// wait is over. A console or a device cannot even be peeked at: it is read with a plain blocking
// read.
#include "platform/StreamWait.h"

#include "platform/JumelixError.h"
#include "platform/SystemError.h"

#include <algorithm>
#include <cerrno>
#include <io.h>
#include <windows.h>

namespace {

// Short enough that bytes arriving in a pause are not left waiting, long enough that a silent
// writer costs no processor time.
constexpr DWORD kPeekStepMilliseconds = 10;

HANDLE handleOf(int fd) {
    return reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
}

} // namespace

bool WaitForStream(int fd, int milliseconds) {
    const HANDLE handle = handleOf(fd);
    if (handle == INVALID_HANDLE_VALUE || ::GetFileType(handle) != FILE_TYPE_PIPE) {
        return true;
    }
    const DWORD limit = static_cast<DWORD>(std::max(milliseconds, 0));
    DWORD waited = 0;
    for (;;) {
        DWORD available = 0;
        if (!::PeekNamedPipe(handle, nullptr, 0, nullptr, &available, nullptr)) {
            return true; // the writer has gone, or the pipe cannot be peeked at: the read tells
        }
        if (available > 0) {
            return true;
        }
        if (waited >= limit) {
            return false;
        }
        const DWORD step = std::min(kPeekStepMilliseconds, limit - waited);
        ::Sleep(step);
        waited += step;
    }
}

std::optional<size_t> ReadFromStream(int fd, char* out, size_t n) {
    const HANDLE handle = handleOf(fd);
    if (handle == INVALID_HANDLE_VALUE) {
        throw JumelixError::fromErrno(EBADF);
    }
    DWORD got = 0;
    const DWORD wanted = static_cast<DWORD>(std::min<size_t>(n, size_t{1} << 30));
    if (!::ReadFile(handle, out, wanted, &got, nullptr)) {
        const DWORD failure = ::GetLastError();
        if (failure == ERROR_BROKEN_PIPE || failure == ERROR_HANDLE_EOF) {
            return 0;
        }
        if (failure == ERROR_NO_DATA || failure == ERROR_OPERATION_ABORTED) {
            return std::nullopt;
        }
        throw JumelixError::fromErrno(ErrnoOfWindowsError(failure));
    }
    if (got == 0 && ::GetFileType(handle) == FILE_TYPE_PIPE) {
        // A writer's empty write: a pipe ends only when its writer goes.
        return std::nullopt;
    }
    return got;
}
