// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/RandomBytes.h"

#include <windows.h>

#include <bcrypt.h>

bool FillRandomBytes(void* out, size_t n) noexcept {
    auto* bytes = static_cast<unsigned char*>(out);
    while (n > 0) {
        // Each call takes at most 2^30 bytes, so its count fits a ULONG; 3 GiB takes three calls.
        const ULONG piece = static_cast<ULONG>(n > (1U << 30) ? (1U << 30) : n);
        // A nonzero status is a failure, and the bytes already filled stay as written.
        if (::BCryptGenRandom(nullptr, bytes, piece, BCRYPT_USE_SYSTEM_PREFERRED_RNG) != 0) {
            return false;
        }
        bytes += piece;
        n -= piece;
    }
    return true;
}

unsigned long CurrentProcessNumber() noexcept {
    return ::GetCurrentProcessId();
}
