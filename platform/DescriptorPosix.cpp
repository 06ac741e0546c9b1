// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/JumelixError.h"
#include "platform/UniqueFd.h"

#include <cerrno>
#include <sys/types.h>
#include <unistd.h>

// Loops until every byte is written: a short write drops only the bytes it took, an interrupted
// write is retried, and any other failure throws.
void WriteAllToDescriptor(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw JumelixError::fromErrno(errno);
        }
        bytes.remove_prefix(static_cast<size_t>(written));
    }
}

// pread keeps the descriptor's position where it was; fewer than n bytes may come back, and 0 at
// or past the end.
size_t ReadAtOffset(int fd, unsigned long long offset, char* out, size_t n) {
    for (;;) {
        const ssize_t got = ::pread(fd, out, n, static_cast<off_t>(offset));
        if (got >= 0) {
            return static_cast<size_t>(got);
        }
        if (errno != EINTR) {
            throw JumelixError::fromErrno(errno);
        }
    }
}
