// SPDX-License-Identifier: GPL-3.0-or-later
// One output of a save as the system sees it: its whole new content made beside the target
// first (staged), then put in the target's place (committed), so that the target holds either
// its former bytes or the complete new ones.
#pragma once

#include "platform/ByteSink.h"
#include "platform/JumelixError.h"

#include <memory>
#include <string>

class StagedFile {
public:
    /// An output named by a path. Finds the file the path leads to and refuses at once what
    /// cannot be saved there (a folder, a read-only file, a file another program holds, a
    /// planted link). `content` must outlive the object. Throws JumelixError.
    [[nodiscard]] static std::unique_ptr<StagedFile> ofPath(const std::string& path,
                                                            const SaveContent& content);
    /// An open descriptor (standard output): written at its offset, or appended, as it was
    /// opened. `content` must outlive the object.
    [[nodiscard]] static std::unique_ptr<StagedFile> ofDescriptor(int descriptor,
                                                                  const SaveContent& content);
    virtual ~StagedFile() = default;

    /// Whether the output is a file that waits for the commit (not a stream: a device, a pipe,
    /// a descriptor).
    [[nodiscard]] virtual bool isFile() const = 0;
    /// Makes the file's whole new content beside it, on disk, or writes a stream. Throws
    /// JumelixError; a file then keeps its former bytes and nothing is left beside it.
    virtual void stage() = 0;
    /// Puts a file's staged content in place: renamed over the target, or written into it after
    /// a backup copy where a rename would not keep the file what it was. Called with the
    /// interruptions held (HeldInterruptions). Throws JumelixError.
    virtual void commit() = 0;
};

/// The error of a save whose target was replaced or created by another program meanwhile: it is
/// left as that program made it.
[[nodiscard]] JumelixError TargetChangedMeanwhile();

/// The name of a file made beside a target (a new content, a backup copy): hidden, made from the
/// target's name cut so the whole fits where any name fits, random letters, then `suffix`.
[[nodiscard]] std::string NameBeside(const std::string& target, const char* suffix);
