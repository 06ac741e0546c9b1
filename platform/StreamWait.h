// SPDX-License-Identifier: GPL-3.0-or-later
// Reading a stream (a pipe, a device) in short waits, so that the reader can ask between them
// whether to go on: a writer that never comes or says nothing must not hang a cancel.
#pragma once

#include <cstddef>
#include <optional>

/// Waits at most `milliseconds` for the stream to have bytes or to end. False when the time ran
/// out or a signal came first: the caller asks whether to go on, then waits again. True also
/// where the system cannot tell without reading (the read then blocks until bytes come).
[[nodiscard]] bool WaitForStream(int fd, int milliseconds);

/// Reads what the stream holds, at most n bytes: their count, 0 at the stream's end, none when
/// nothing was there after all (an interruption, a stream with nothing yet). Throws JumelixError
/// with the system's error.
[[nodiscard]] std::optional<size_t> ReadFromStream(int fd, char* out, size_t n);
