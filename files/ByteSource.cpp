// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/ByteSource.h"

#include "files/LineCutter.h"
#include "files/MemoryBudget.h"
#include "files/SeparatorChoice.h"
#include "files/TextDecoding.h"
#include "platform/FileHoles.h"
#include "platform/JumelixError.h"
#include "platform/Spool.h"
#include "platform/StreamWait.h"
#include "platform/UniqueFd.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <optional>
#include <string_view>

size_t MemoryByteSource::readAt(unsigned long long offset, char* out, size_t n) {
    if (offset >= bytes_.size()) {
        return 0;
    }
    const size_t count = std::min(n, bytes_.size() - static_cast<size_t>(offset));
    std::memcpy(out, bytes_.data() + offset, count);
    return count;
}

size_t FileByteSource::readAt(unsigned long long offset, char* out, size_t n) {
    return ReadAtOffset(fd_, offset, out, n);
}

unsigned long long FileByteSource::dataFrom(unsigned long long offset) {
    if (offset >= size_) {
        return offset;
    }
    return NextDataFrom(fd_, offset, size_);
}

namespace {

// After the end of an 8-bit text, a stream is read on only to finish its first line and to
// learn whether text follows the end; endless zeros stop being read this far after it.
constexpr unsigned long long kAfterEndBytes = 64ULL << 20;
// How long one wait for a silent stream lasts before `keepGoing` is asked again.
constexpr int kWaitMilliseconds = 100;

/// How a stream's text ends: at a NUL byte, or, for sixteen-bit text, at a code unit 0 or 0x1A.
enum class TextUnits { Bytes, Utf16Le, Utf16Be };

/// Follows a text as a stream gives it, to tell when nothing more can change what it reads as:
/// the text has ended, its first line has ended (at a CR, LF or 0x1A byte, which the end of the
/// text does not end) and some text is known to follow the end.
class TextEndWatch {
public:
    explicit TextEndWatch(TextUnits units) : units_(units) {}
    void see(const char* bytes, size_t count) {
        const std::string_view piece(bytes, count);
        firstLine_.feed(piece);
        size_t from = 0;
        if (!ended_) {
            const size_t end = endIn(piece);
            if (end == std::string_view::npos) {
                return;
            }
            ended_ = true;
            from = end;
        }
        if (!textAfterEnd_) {
            textAfterEnd_ = piece.find_first_not_of('\0', from) != std::string_view::npos;
        }
        afterEnd_ += count - from;
    }
    [[nodiscard]] bool nothingMoreCounts() const {
        return ended_ && ((firstLine_.complete() && textAfterEnd_) || afterEnd_ >= kAfterEndBytes);
    }

private:
    /// Where the bytes after the text's end start in the piece; npos while the text goes on.
    size_t endIn(std::string_view piece) {
        if (units_ == TextUnits::Bytes) {
            const size_t nul = piece.find('\0');
            return nul == std::string_view::npos ? nul : nul + 1;
        }
        for (size_t i = 0; i < piece.size(); ++i) {
            const auto byte = static_cast<unsigned char>(piece[i]);
            if (!pending_) {
                low_ = byte;
                pending_ = true;
                continue;
            }
            pending_ = false;
            const unsigned unit =
                units_ == TextUnits::Utf16Le ? low_ | (byte << 8U) : (low_ << 8U) | byte;
            if (unit == 0 || unit == 0x1A) {
                return i + 1;
            }
        }
        return std::string_view::npos;
    }

    TextUnits units_;
    bool pending_ = false; // a code unit's first byte was the last of the piece before
    unsigned low_ = 0;     // that byte
    bool ended_ = false;
    FirstLineScan firstLine_;
    bool textAfterEnd_ = false;
    unsigned long long afterEnd_ = 0;
};

/// The units a text ends in, from the encoding asked for or, left to the bytes, the first
/// byte: 0xFF starts little-endian sixteen-bit text, 0xFE big-endian.
TextUnits unitsOf(TextEncoding encoding, unsigned char first) {
    if (encoding == TextEncoding::Utf16Le || (encoding == TextEncoding::Auto && first == 0xFF)) {
        return TextUnits::Utf16Le;
    }
    if (encoding == TextEncoding::Utf16Be || (encoding == TextEncoding::Auto && first == 0xFE)) {
        return TextUnits::Utf16Be;
    }
    return TextUnits::Bytes;
}

} // namespace

StreamByteSource::StreamByteSource(int fd, StreamKeeping keeping, TextEncoding encoding,
                                   const std::function<void()>& keepGoing)
    : keeping_(keeping) {
    if (keeping == StreamKeeping::Disk) {
        spool_ = CreateSpool();
    }
    try {
        std::unique_ptr<char[]> buffer = std::make_unique_for_overwrite<char[]>(kBlockBytes);
        std::optional<TextEndWatch> end;
        unsigned long long breaks = 0;
        size_t blocksSinceCheck = 0;
        for (;;) {
            if (keepGoing) {
                keepGoing();
            }
            if (!WaitForStream(fd, kWaitMilliseconds)) {
                continue; // a pipe whose writer has not come or says nothing yet
            }
            const std::optional<size_t> got = ReadFromStream(fd, buffer.get(), kBlockBytes);
            if (!got) {
                continue;
            }
            if (*got == 0) {
                break;
            }
            const size_t count = *got;
            if (!end) {
                end.emplace(unitsOf(encoding, static_cast<unsigned char>(buffer[0])));
            }
            keep(buffer.get(), count);
            if (keeping == StreamKeeping::Memory) {
                // Every CR and every LF: an upper bound of the lines the piece adds to a table.
                const std::string_view piece(buffer.get(), count);
                breaks += CountByte(piece, '\n') + CountByte(piece, '\r');
                blocksSinceCheck += count;
                if (blocksSinceCheck >= kBlockBytes * 16) {
                    blocksSinceCheck = 0;
                    // The table these bytes would give must fit beside them, as a file's table
                    // must fit (the bytes kept already count as used).
                    const TextShape shape{breaks + 1, size_, 0};
                    if (EstimateTableBytes(shape) > AvailableMemoryBytes()) {
                        throw JumelixError::tooLarge();
                    }
                }
            }
            end->see(buffer.get(), count);
            if (end->nothingMoreCounts()) {
                break;
            }
        }
    } catch (const std::bad_alloc&) {
        // An endless device under a tight address-space limit.
        throw JumelixError::tooLarge();
    }
}

StreamByteSource::~StreamByteSource() = default;

void StreamByteSource::keep(const char* bytes, size_t count) {
    if (keeping_ == StreamKeeping::Disk) {
        WriteAllToDescriptor(spool_.get(), std::string_view(bytes, count));
        size_ += count;
        return;
    }
    while (count > 0) {
        const size_t filled = static_cast<size_t>(size_ % kBlockBytes);
        if (filled == 0) {
            blocks_.push_back(std::make_unique_for_overwrite<char[]>(kBlockBytes));
        }
        const size_t taken = std::min(count, kBlockBytes - filled);
        std::memcpy(blocks_.back().get() + filled, bytes, taken);
        bytes += taken;
        count -= taken;
        size_ += taken;
    }
}

size_t StreamByteSource::readAt(unsigned long long offset, char* out, size_t n) {
    if (keeping_ == StreamKeeping::Disk) {
        if (offset >= size_) {
            return 0;
        }
        FileByteSource spooled(spool_.get(), size_);
        return spooled.readAt(offset, out, n);
    }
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
