// SPDX-License-Identifier: GPL-3.0-or-later
// What a save does about signals: Ctrl-C, TERM and HUP remove the files it has made beside its
// targets before the process ends, and a file-size limit fails a write instead of killing.
#pragma once

#include <array>
#include <csignal>
#include <string>

/// The signals that end the process in the middle of a save unless it removes its files first.
inline constexpr std::array kEndingSignals = {SIGINT, SIGTERM, SIGHUP};

/// For the length of one save: Ctrl-C, TERM and HUP remove the armed files before ending the
/// process (a signal the process ignores stays ignored), and a file-size limit makes the write
/// fail with its error instead of killing the process. One save at a time: the armed files are
/// one table for the whole process.
class SaveSignals {
public:
    SaveSignals();
    ~SaveSignals();
    SaveSignals(const SaveSignals&) = delete;
    SaveSignals& operator=(const SaveSignals&) = delete;

private:
    struct sigaction formerSizeLimit_ {};
    std::array<struct sigaction, kEndingSignals.size()> former_{};
    std::array<bool, kEndingSignals.size()> installed_{};
};

/// Holds Ctrl-C, TERM and HUP back while it lives; they arrive when it ends.
class HeldSignals {
public:
    HeldSignals();
    ~HeldSignals();
    HeldSignals(const HeldSignals&) = delete;
    HeldSignals& operator=(const HeldSignals&) = delete;

private:
    sigset_t former_{};
};

/// Puts the file `name` of the open folder on the list a signal removes before the process
/// ends. Returns its slot, or -1 when the list is full or the name too long (the file is then
/// removed by its owner only). Called with the signals held.
int ArmForSignals(int folder, const std::string& name);

/// Takes the file of `slot` off the list (nothing for -1). Called with the signals held.
void DisarmForSignals(int slot);
