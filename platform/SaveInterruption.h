// SPDX-License-Identifier: GPL-3.0-or-later
// What a save does about being interrupted (Ctrl-C, a request to end, a closed terminal or
// console): the files it has made beside its targets are removed before the process ends, and
// the moment the targets change is not cut in two.
#pragma once

#include <string>

/// For the length of one save: an interruption removes the armed files before ending the
/// process (one the process ignores stays ignored), and a file-size limit makes the write fail
/// with its error instead of ending the process. One save at a time: the armed files are one
/// list for the whole process.
class SaveInterruptions {
public:
    SaveInterruptions();
    ~SaveInterruptions();
    SaveInterruptions(const SaveInterruptions&) = delete;
    SaveInterruptions& operator=(const SaveInterruptions&) = delete;
};

/// Holds interruptions back while it lives (nested holds included); one that came meanwhile
/// takes effect when the outermost hold ends.
class HeldInterruptions {
public:
    HeldInterruptions();
    ~HeldInterruptions();
    HeldInterruptions(const HeldInterruptions&) = delete;
    HeldInterruptions& operator=(const HeldInterruptions&) = delete;
};

#ifdef _WIN32
/// Puts the file at `path` on the list an interruption removes before the process ends.
/// Returns its slot. Called with the interruptions held.
int ArmForInterruption(const std::wstring& path);
#else
/// Puts the file `name` of the open folder on the list an interruption removes before the
/// process ends. Returns its slot, or -1 when the list is full or the name too long (the file is
/// then removed by its owner only). Called with the interruptions held.
int ArmForInterruption(int folder, const std::string& name);
#endif

/// Takes the file of `slot` off the list (nothing for -1). Called with the interruptions held.
void DisarmForInterruption(int slot);
