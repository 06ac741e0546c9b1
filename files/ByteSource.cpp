#include "files/ByteSource.h"

#include "files/MemoryBudget.h"
#include "table/JumelixError.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <unistd.h>

namespace {

// Memory left free while a stream is read: the table built from it needs room too.
constexpr unsigned long long kStreamReserveBytes = 32ULL << 20;
// How often the free memory is looked at while a stream is read.
constexpr size_t kBlocksBetweenChecks = 16;

} // namespace

size_t MemoryByteSource::readAt(unsigned long long offset, char* out, size_t n) {
    if (offset >= bytes_.size()) {
        return 0;
    }
    const size_t count = std::min(n, bytes_.size() - static_cast<size_t>(offset));
    std::memcpy(out, bytes_.data() + offset, count);
    return count;
}

size_t FileByteSource::readAt(unsigned long long offset, char* out, size_t n) {
    for (;;) {
        const ssize_t got = ::pread(fd_, out, n, static_cast<off_t>(offset));
        if (got >= 0) {
            return static_cast<size_t>(got);
        }
        if (errno != EINTR) {
            throw JumelixError::fromErrno(errno);
        }
    }
}

StreamByteSource::StreamByteSource(int fd) {
    try {
        size_t filled = kBlockBytes; // bytes used in the last block
        for (;;) {
            if (filled == kBlockBytes) {
                if (blocks_.size() % kBlocksBetweenChecks == 0 &&
                    AvailableMemoryBytes() < kStreamReserveBytes + kBlockBytes) {
                    throw JumelixError::tooLarge();
                }
                blocks_.push_back(std::make_unique_for_overwrite<char[]>(kBlockBytes));
                filled = 0;
            }
            const ssize_t got = ::read(fd, blocks_.back().get() + filled, kBlockBytes - filled);
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got < 0 && errno == EAGAIN) {
                break;
            }
            if (got < 0) {
                throw JumelixError::fromErrno(errno);
            }
            if (got == 0) {
                break;
            }
            filled += static_cast<size_t>(got);
            size_ += static_cast<unsigned long long>(got);
        }
    } catch (const std::bad_alloc&) {
        // An endless device under a tight address-space limit.
        throw JumelixError::tooLarge();
    }
}

size_t StreamByteSource::readAt(unsigned long long offset, char* out, size_t n) {
    size_t copied = 0;
    while (copied < n && offset < size_) {
        const size_t block = static_cast<size_t>(offset / kBlockBytes);
        const size_t within = static_cast<size_t>(offset % kBlockBytes);
        const size_t count = static_cast<size_t>(
            std::min<unsigned long long>({n - copied, kBlockBytes - within, size_ - offset}));
        std::memcpy(out + copied, blocks_[block].get() + within, count);
        copied += count;
        offset += count;
    }
    return copied;
}
