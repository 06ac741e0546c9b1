// SPDX-License-Identifier: GPL-3.0-or-later
// The raw bytes of an input, readable again from any offset: a file on disk, bytes already in
// memory, or what a pipe gave, kept in blocks. Every layer of the reader reads through this.
#pragma once

#include "platform/UniqueFd.h"

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

enum class TextEncoding; // files/TextDecoding.h

class ByteSource {
public:
    virtual ~ByteSource() = default;
    /// Reads up to n bytes at offset into out; 0 at the end. Throws JumelixError on a read error.
    virtual size_t readAt(unsigned long long offset, char* out, size_t n) = 0;
    /// The total size when known up front (a regular file, memory).
    [[nodiscard]] virtual unsigned long long size() const = 0;
    /// The first offset at or after `offset` where a byte other than zero may lie: a sparse
    /// file's holes, which read as zeros, are passed over without reading them.
    [[nodiscard]] virtual unsigned long long dataFrom(unsigned long long offset) { return offset; }
};

class MemoryByteSource final : public ByteSource {
public:
    explicit MemoryByteSource(std::string_view bytes) : bytes_(bytes) {}
    size_t readAt(unsigned long long offset, char* out, size_t n) override;
    [[nodiscard]] unsigned long long size() const override { return bytes_.size(); }

private:
    std::string_view bytes_;
};

/// A regular file read at offsets; the descriptor stays owned by the caller.
class FileByteSource final : public ByteSource {
public:
    FileByteSource(int fd, unsigned long long fileBytes) : fd_(fd), size_(fileBytes) {}
    size_t readAt(unsigned long long offset, char* out, size_t n) override;
    [[nodiscard]] unsigned long long size() const override { return size_; }
    [[nodiscard]] unsigned long long dataFrom(unsigned long long offset) override;

private:
    int fd_;
    unsigned long long size_;
};

/// Where the bytes a stream gave are kept until the reader has read them twice.
enum class StreamKeeping {
    Memory, // blocks in memory: the table built from them is held in memory anyway
    Disk,   // an unnamed temporary file: a stream passed through line by line is never held
};

/// Everything a pipe or a device gave until its end, kept in fixed blocks (so that a long
/// stream never needs one large contiguous allocation nor a copy when it grows) or in an
/// unnamed temporary file. A stream is read while it gives bytes and waited for while it gives
/// none, `keepGoing` being called between reads and every tenth of a second of waiting (it
/// throws to stop the read). An 8-bit text is not read further once it has ended (at its first
/// NUL byte, or code unit 0 or 0x1A of sixteen-bit text) and nothing after can change what it
/// gives; a stream that gives endless zeros after its end is cut 64 MiB later. Kept in memory, the
/// stream stops with the memory message once it and the table it would give no longer fit.
class StreamByteSource final : public ByteSource {
public:
    /// Reads fd to its end (where it stands); `encoding` is the one the text is read in
    /// (Auto: its first bytes tell).
    StreamByteSource(int fd, StreamKeeping keeping, TextEncoding encoding,
                     const std::function<void()>& keepGoing);
    ~StreamByteSource() override;
    StreamByteSource(const StreamByteSource&) = delete;
    StreamByteSource& operator=(const StreamByteSource&) = delete;
    size_t readAt(unsigned long long offset, char* out, size_t n) override;
    [[nodiscard]] unsigned long long size() const override { return size_; }

    static constexpr size_t kBlockBytes = size_t{1} << 20;

private:
    void keep(const char* bytes, size_t count);

    StreamKeeping keeping_;
    std::vector<std::unique_ptr<char[]>> blocks_;
    UniqueFd spool_; // the temporary file, for Disk
    unsigned long long size_ = 0;
};
