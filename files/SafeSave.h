// SPDX-License-Identifier: GPL-3.0-or-later
// The one way bytes reach a path: whatever fails, is killed or is interrupted, the target holds
// either its former bytes or the complete new ones, and keeps its rights, owner and links.
#pragma once

#include "platform/ByteSink.h"

#include <string>
#include <vector>

/// Saves the content at path. A regular file (or a new one) is written beside the target under
/// a temporary name, flushed to disk and renamed over it; where a rename would not keep the
/// file what it was (a second hard link, an owner the saver cannot give back, a shared folder
/// refusing the rename) the file is written in place after a complete backup copy, which is
/// copied back on failure. A target that exists and is not a regular file (a device, a pipe,
/// one of this process's open descriptors) is written directly. In a world-writable sticky
/// folder a planted link or another user's file is refused. Throws JumelixError.
void SaveSafely(const std::string& path, const SaveContent& content);

/// One output of a save of several: a path, or an open descriptor (standard output) when
/// `descriptor` is not -1.
struct SaveItem {
    std::string path;
    int descriptor = -1;
    SaveContent content;
};

/// What a save of several outputs did: the output it failed at (the number of outputs when
/// none failed) and, for each output, whether it holds its new content (a stream, or a file
/// put in place before the failure).
struct SaveSetReport {
    size_t failed = 0;
    std::vector<bool> written;
};

/// Saves several outputs as one: every file's new content is made in full beside it first,
/// then the streams are written, then, with the interruptions held, the files are put in
/// place one after the other, each as SaveSafely would. A failure before that last step changes
/// no file. Throws JumelixError, the failed output's; `report` tells which one and what was
/// written.
void SaveTogether(const std::vector<SaveItem>& items, SaveSetReport& report);

/// Writes the content to an open descriptor (standard output), at its offset or appending as it
/// was opened. Throws JumelixError.
void WriteToDescriptor(int fd, const SaveContent& content);
