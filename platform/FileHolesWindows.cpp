// SPDX-License-Identifier: GPL-3.0-or-later
// Holes are not looked for: a sparse file is read whole, its holes as the zeros they hold.
#include "platform/FileHoles.h"

unsigned long long NextDataFrom(int /*fd*/, unsigned long long offset,
                                unsigned long long /*fileBytes*/) {
    return offset;
}
