// SPDX-License-Identifier: GPL-3.0-or-later
// Scratch arrays of a million entries in large pages: the system maps each large page in one
// fault rather than one per 4 kB page, and a lookup at random into a table of megabytes misses
// the processor's cache of page addresses far less often.
#pragma once

#include "platform/LargePages.h"

#include <cstddef>

/// Reserves room for n elements and asks for it in large pages where the system gives them on
/// request. Only advice: where it is refused the pages are ordinary ones. The room must be
/// reserved before anything is written into it.
template <typename Vector> void ReserveOnLargePages(Vector& vector, size_t n) {
    vector.reserve(n);
    AdviseLargePages(vector.data(), n * sizeof(typename Vector::value_type));
}
