// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/SaveSignals.h"

#include <climits>
#include <cstring>
#include <pthread.h>
#include <unistd.h>

namespace {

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

SaveSignals::SaveSignals() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGXFSZ, &ignore, &formerSizeLimit_);
    for (size_t i = 0; i < kEndingSignals.size(); ++i) {
        struct sigaction former {};
        ::sigaction(kEndingSignals[i], nullptr, &former);
        installed_[i] = former.sa_handler == SIG_DFL;
        if (installed_[i]) {
            struct sigaction cleanup {};
            cleanup.sa_handler = removeTemporaryAndEnd;
            sigemptyset(&cleanup.sa_mask);
            for (const int other : kEndingSignals) {
                sigaddset(&cleanup.sa_mask, other);
            }
            ::sigaction(kEndingSignals[i], &cleanup, &former_[i]);
        }
    }
}

SaveSignals::~SaveSignals() {
    for (size_t i = 0; i < kEndingSignals.size(); ++i) {
        if (installed_[i]) {
            ::sigaction(kEndingSignals[i], &former_[i], nullptr);
        }
    }
    ::sigaction(SIGXFSZ, &formerSizeLimit_, nullptr);
}

HeldSignals::HeldSignals() {
    sigset_t held;
    sigemptyset(&held);
    for (const int signalNumber : kEndingSignals) {
        sigaddset(&held, signalNumber);
    }
    ::pthread_sigmask(SIG_BLOCK, &held, &former_);
}

HeldSignals::~HeldSignals() {
    ::pthread_sigmask(SIG_SETMASK, &former_, nullptr);
}

int ArmForSignals(int folder, const std::string& name) {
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

void DisarmForSignals(int slot) {
    if (slot >= 0) {
        g_armedFiles[static_cast<size_t>(slot)].armed = 0;
    }
}
