// SPDX-License-Identifier: GPL-3.0-or-later
// Opening a table file for reading, whatever it is: a file on disk, a pipe, a device. A folder is
// refused; a named pipe's writer is not waited for here but by the read, which can be stopped.
#pragma once

#include "platform/UniqueFd.h"

#include <string>

/// What an open file is, as a reader must take it.
enum class FileKind {
    Regular, // bytes on disk of a known size, readable again at any offset
    Stream,  // a pipe or a socket: read once, as its writer gives
    Device,  // a character or block device: read once, like a stream
};

struct FileForReading {
    UniqueFd fd;
    FileKind kind = FileKind::Regular;
    unsigned long long size = 0; // a regular file's bytes; 0 otherwise
};

/// Opens the file at path (a UTF-8 name) for reading; "/dev/stdin" is standard input. A stream is
/// opened without waiting for its writer, and another program's write handle does not keep it
/// from being read. Throws JumelixError: the open's error as JumelixError::fromOpenErrno words it
/// with the path, the status's error, or "c'est un dossier" for a folder.
[[nodiscard]] FileForReading OpenForReading(const std::string& path);

/// Whether path names an existing folder (through links).
[[nodiscard]] bool IsFolder(const std::string& path);

/// The folder a file's path names, up to and with its last separator; "." for a bare name.
[[nodiscard]] std::string FolderPartOf(const std::string& path);
