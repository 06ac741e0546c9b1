// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/RandomBytes.h"

#include <cerrno>
#include <sys/random.h>
#include <unistd.h>

bool FillRandomBytes(void* out, size_t n) noexcept {
    auto* bytes = static_cast<unsigned char*>(out);
    size_t got = 0;
    while (got < n) {
        // getrandom may give fewer bytes than asked, so the loop goes on until n are in. An
        // interrupted call is retried, and any other error returns false.
        const ssize_t count = ::getrandom(bytes + got, n - got, 0);
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        got += static_cast<size_t>(count);
    }
    return true;
}

unsigned long CurrentProcessNumber() noexcept {
    return static_cast<unsigned long>(::getpid());
}
