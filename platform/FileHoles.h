// SPDX-License-Identifier: GPL-3.0-or-later
// The holes of a sparse file: ranges the file system keeps no bytes for, which read as zeros.
#pragma once

/// The first offset at or after `offset` where the file may hold a byte other than zero: the end
/// (fileBytes) when only a hole follows; `offset` itself where the system cannot tell.
[[nodiscard]] unsigned long long NextDataFrom(int fd, unsigned long long offset,
                                              unsigned long long fileBytes);
