// The raw bytes of an input, readable again from any offset: a file on disk, bytes already in
// memory, or what a pipe gave, kept in blocks. Every layer of the reader reads through this.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

class ByteSource {
public:
    virtual ~ByteSource() = default;
    /// Reads up to n bytes at offset into out; 0 at the end. Throws JumelixError on a read error.
    virtual size_t readAt(unsigned long long offset, char* out, size_t n) = 0;
    /// The total size when known up front (a regular file, memory).
    [[nodiscard]] virtual unsigned long long size() const = 0;
};

class MemoryByteSource final : public ByteSource {
public:
    explicit MemoryByteSource(std::string_view bytes) : bytes_(bytes) {}
    size_t readAt(unsigned long long offset, char* out, size_t n) override;
    [[nodiscard]] unsigned long long size() const override { return bytes_.size(); }

private:
    std::string_view bytes_;
};

/// A regular file read with pread; the descriptor stays owned by the caller.
class FileByteSource final : public ByteSource {
public:
    FileByteSource(int fd, unsigned long long fileBytes) : fd_(fd), size_(fileBytes) {}
    size_t readAt(unsigned long long offset, char* out, size_t n) override;
    [[nodiscard]] unsigned long long size() const override { return size_; }

private:
    int fd_;
    unsigned long long size_;
};

/// Everything a pipe or a device gave until its end, in fixed blocks so that a long stream never
/// needs one large contiguous allocation nor a copy when it grows.
class StreamByteSource final : public ByteSource {
public:
    /// Reads fd to its end. Memory, not a fixed size, bounds the stream: between blocks the
    /// free memory is checked, and the read is refused with the memory message when it runs out.
    explicit StreamByteSource(int fd);
    size_t readAt(unsigned long long offset, char* out, size_t n) override;
    [[nodiscard]] unsigned long long size() const override { return size_; }

    static constexpr size_t kBlockBytes = size_t{1} << 20;

private:
    std::vector<std::unique_ptr<char[]>> blocks_;
    unsigned long long size_ = 0;
};
