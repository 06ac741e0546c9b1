// The one way bytes reach a path: whatever fails, is killed or is interrupted, the target holds
// either its former bytes or the complete new ones, and keeps its rights, owner and links.
#pragma once

#include <functional>
#include <string>
#include <string_view>

/// Where the bytes of a save go, piece by piece. A conversion (another character set) can sit
/// in front of a sink as a sink of its own that passes its converted bytes on.
class ByteSink {
public:
    virtual ~ByteSink() = default;
    /// Takes the next piece; throws JumelixError when it cannot be written.
    virtual void write(std::string_view bytes) = 0;
};

/// Produces the whole content of a save into the sink it is handed.
using SaveContent = std::function<void(ByteSink&)>;

/// Saves the content at path. A regular file (or a new one) is written beside the target under
/// a temporary name, flushed to disk and renamed over it; where a rename would not keep the
/// file what it was (a second hard link, an owner the saver cannot give back, a shared folder
/// refusing the rename) the file is written in place after a complete backup copy, which is
/// copied back on failure. A target that exists and is not a regular file (a device, a pipe,
/// one of this process's open descriptors) is written directly. In a world-writable sticky
/// folder a planted link or another user's file is refused. Throws JumelixError.
void SaveSafely(const std::string& path, const SaveContent& content);

/// Writes the content to an open descriptor (standard output), at its offset or appending as it
/// was opened. Throws JumelixError.
void WriteToDescriptor(int fd, const SaveContent& content);
