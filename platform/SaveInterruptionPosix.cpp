// SPDX-License-Identifier: GPL-3.0-or-later
// On POSIX an interruption is a signal: INT, TERM and HUP remove the armed files, then end the
// process by the same signal; a file-size limit (XFSZ) is ignored so the write fails with EFBIG.
#include "platform/SaveInterruption.h"

#include <array>
#include <climits>
#include <csignal>
#include <cstring>
#include <pthread.h>
#include <unistd.h>

namespace {

/// The signals that end the process in the middle of a save unless it removes its files first.
constexpr std::array kEndingSignals = {SIGINT, SIGTERM, SIGHUP};

// What the signal handler needs to remove the files a save has made beside its targets (the
// new contents and the backup copies): fixed storage, since a handler may neither allocate nor
// lock. A slot is filled only while the ending signals are blocked.
struct ArmedFile {
    char name[NAME_MAX + 1];
    int folder;
    volatile sig_atomic_t armed;
};
constexpr size_t kArmedFiles = 16;
ArmedFile g_armedFiles[kArmedFiles];

// The dispositions a save replaces, given back when it ends (one save at a time).
struct sigaction g_formerSizeLimit {};
std::array<struct sigaction, kEndingSignals.size()> g_former{};
std::array<bool, kEndingSignals.size()> g_installed{};

// A hold inside a hold changes nothing; the outermost one gives the former mask back.
thread_local int t_holdDepth = 0;
thread_local sigset_t t_formerMask{};

extern "C" void removeTemporaryAndEnd(int signalNumber) {
    for (ArmedFile& file : g_armedFiles) {
        if (file.armed != 0) {
            ::unlinkat(file.folder, file.name, 0);
            file.armed = 0;
        }
    }
    // Die of the same signal, so whoever started us sees the usual status (130, 143, 129).
    ::signal(signalNumber, SIG_DFL);
    ::raise(signalNumber);
}

} // namespace

SaveInterruptions::SaveInterruptions() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGXFSZ, &ignore, &g_formerSizeLimit);
    for (size_t i = 0; i < kEndingSignals.size(); ++i) {
        struct sigaction former {};
        ::sigaction(kEndingSignals[i], nullptr, &former);
        g_installed[i] = former.sa_handler == SIG_DFL;
        if (g_installed[i]) {
            struct sigaction cleanup {};
            cleanup.sa_handler = removeTemporaryAndEnd;
            sigemptyset(&cleanup.sa_mask);
            for (const int other : kEndingSignals) {
                sigaddset(&cleanup.sa_mask, other);
            }
            ::sigaction(kEndingSignals[i], &cleanup, &g_former[i]);
        }
    }
}

SaveInterruptions::~SaveInterruptions() {
    for (size_t i = 0; i < kEndingSignals.size(); ++i) {
        if (g_installed[i]) {
            ::sigaction(kEndingSignals[i], &g_former[i], nullptr);
        }
    }
    ::sigaction(SIGXFSZ, &g_formerSizeLimit, nullptr);
}

HeldInterruptions::HeldInterruptions() {
    if (t_holdDepth++ > 0) {
        return;
    }
    sigset_t held;
    sigemptyset(&held);
    for (const int signalNumber : kEndingSignals) {
        sigaddset(&held, signalNumber);
    }
    ::pthread_sigmask(SIG_BLOCK, &held, &t_formerMask);
}

HeldInterruptions::~HeldInterruptions() {
    if (--t_holdDepth == 0) {
        ::pthread_sigmask(SIG_SETMASK, &t_formerMask, nullptr);
    }
}

int ArmForInterruption(int folder, const std::string& name) {
    for (size_t i = 0; i < kArmedFiles; ++i) {
        ArmedFile& file = g_armedFiles[i];
        if (file.armed == 0 && name.size() < sizeof file.name) {
            std::memcpy(file.name, name.c_str(), name.size() + 1);
            file.folder = folder;
            file.armed = 1;
            return static_cast<int>(i);
        }
    }
    return -1;
}

void DisarmForInterruption(int slot) {
    if (slot >= 0) {
        g_armedFiles[static_cast<size_t>(slot)].armed = 0;
    }
}
