// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/SystemError.h"

#include <cerrno>

// On POSIX, errno already is the errno value the header promises, so it passes through unchanged.
int LastSystemError() {
    return errno;
}
