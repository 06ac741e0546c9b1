// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/FileHoles.h"

#include <cerrno>
#include <sys/types.h>
#include <unistd.h>

unsigned long long NextDataFrom(int fd, unsigned long long offset, unsigned long long fileBytes) {
    const off_t data = ::lseek(fd, static_cast<off_t>(offset), SEEK_DATA);
    if (data >= 0) {
        return static_cast<unsigned long long>(data);
    }
    // Nothing but a hole up to the end; a file system that cannot tell is read as it is.
    return errno == ENXIO ? fileBytes : offset;
}
