// SPDX-License-Identifier: GPL-3.0-or-later
// On Windows an interruption is a console control event (Ctrl-C, Ctrl-Break, the console
// closed), handled on a thread of its own: the handler waits for any hold to end, removes the
// armed files and ends the process as Ctrl-C ends it. There is no file-size signal to turn off.
#include "platform/SaveInterruption.h"

#include <vector>
#include <windows.h>

namespace {

/// What a hold takes and the handler waits for. Recursive, so a hold inside a hold is free.
struct HoldLock {
    HoldLock() { ::InitializeCriticalSection(&section); }
    CRITICAL_SECTION section;
};

CRITICAL_SECTION& holdLock() {
    static HoldLock lock;
    return lock.section;
}

/// The files an interruption removes; an empty path is a free slot. Changed and read only with
/// the hold lock taken.
std::vector<std::wstring>& armedFiles() {
    static std::vector<std::wstring> files;
    return files;
}

BOOL WINAPI removeTemporaryAndEnd(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) {
        return FALSE;
    }
    // A commit under way finishes first; the lock is never given back, so the save stops here.
    ::EnterCriticalSection(&holdLock());
    for (const std::wstring& path : armedFiles()) {
        if (!path.empty()) {
            // The file is opened with delete sharing: it goes when the process's handles close.
            ::DeleteFileW(path.c_str());
        }
    }
    ::ExitProcess(STATUS_CONTROL_C_EXIT);
}

} // namespace

SaveInterruptions::SaveInterruptions() {
    holdLock(); // made before the handler can need it
    ::SetConsoleCtrlHandler(removeTemporaryAndEnd, TRUE);
}

SaveInterruptions::~SaveInterruptions() {
    ::SetConsoleCtrlHandler(removeTemporaryAndEnd, FALSE);
}

HeldInterruptions::HeldInterruptions() {
    ::EnterCriticalSection(&holdLock());
}

HeldInterruptions::~HeldInterruptions() {
    ::LeaveCriticalSection(&holdLock());
}

int ArmForInterruption(const std::wstring& path) {
    auto& files = armedFiles();
    for (size_t i = 0; i < files.size(); ++i) {
        if (files[i].empty()) {
            files[i] = path;
            return static_cast<int>(i);
        }
    }
    files.push_back(path);
    return static_cast<int>(files.size() - 1);
}

void DisarmForInterruption(int slot) {
    if (slot >= 0) {
        armedFiles()[static_cast<size_t>(slot)].clear();
    }
}
