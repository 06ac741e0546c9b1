// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/StreamWait.h"

#include "platform/JumelixError.h"

#include <cerrno>
#include <poll.h>
#include <unistd.h>

bool WaitForStream(int fd, int milliseconds) {
    pollfd waiting{fd, POLLIN, 0};
    const int ready = ::poll(&waiting, 1, milliseconds);
    // A pipe whose writer has not come or says nothing yet; any other failure is the read's to
    // report.
    return !(ready == 0 || (ready < 0 && errno == EINTR));
}

std::optional<size_t> ReadFromStream(int fd, char* out, size_t n) {
    const ssize_t got = ::read(fd, out, n);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) {
        return std::nullopt;
    }
    if (got < 0) {
        throw JumelixError::fromErrno(errno);
    }
    return static_cast<size_t>(got);
}
