// SPDX-License-Identifier: GPL-3.0-or-later
// Random bytes from the system, for what an outsider must not guess: hash seeds, the names of the
// files a save makes beside its target.
#pragma once

#include <cstddef>

/// Fills `out` with n bytes from the system's random source. False when the source gave none
/// (then the caller mixes in what it has: the time, the process number).
[[nodiscard]] bool FillRandomBytes(void* out, size_t n) noexcept;

/// The number of this process.
[[nodiscard]] unsigned long CurrentProcessNumber() noexcept;
