// SPDX-License-Identifier: GPL-3.0-or-later
// A system call's failure as one error number, whatever the system: an errno value. Windows
// error codes are mapped to the errno of the same cause, so that every failure is worded once.
#pragma once

/// A file that another program holds open and locked (a spreadsheet, on Windows): its own
/// number, beyond the errno values, since no errno says it.
inline constexpr int kFileInUse = 100001;

/// The error of the calling thread's last failed system call, as an errno value.
[[nodiscard]] int LastSystemError();

#ifdef _WIN32
/// The errno value of a Windows error code (GetLastError()); kFileInUse for a sharing or lock
/// violation; EIO for a code no errno matches.
[[nodiscard]] int ErrnoOfWindowsError(unsigned long code);
#endif
