// SPDX-License-Identifier: GPL-3.0-or-later
// How the decoders read an input: a chunk at a time from any offset, a character cut by a
// chunk's end read again at the start of the next, and runs of plain ASCII found sixteen bytes
// at a time.
#pragma once

#include "files/ByteSource.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// A chunk and the text decoded from it stay in the processor's cache while the reader's passes
// take them.
inline constexpr size_t kDecodeChunkBytes = size_t{256} << 10;

/// Reads the source a chunk at a time from offset, handing each to step(bytes, size, atEnd),
/// which returns how many bytes it used; bytes not used (a character cut by the chunk's end)
/// are read again at the start of the next chunk. step returns npos to stop.
template <typename Step>
void ForEachChunk(ByteSource& source, unsigned long long offset, Step&& step) {
    // A text of known size smaller than a chunk takes a buffer of its size (a little more, so
    // that its end shows as a short read); a text whose size is unknown takes a whole chunk.
    const unsigned long long remaining = source.size() > offset ? source.size() - offset : 0;
    const size_t chunkBytes = remaining == 0 || remaining >= kDecodeChunkBytes
                                  ? kDecodeChunkBytes
                                  : static_cast<size_t>(remaining) + 4096;
    auto buffer = std::make_unique_for_overwrite<unsigned char[]>(chunkBytes);
    for (;;) {
        const size_t got = source.readAt(offset, reinterpret_cast<char*>(buffer.get()), chunkBytes);
        if (got == 0) {
            return;
        }
        const bool atEnd = got < chunkBytes || offset + got >= source.size();
        const size_t used = step(buffer.get(), got, atEnd);
        if (used == std::string_view::npos) {
            return;
        }
        offset += std::max<size_t>(used, atEnd ? got : 1);
    }
}

/// Length of the run of ASCII bytes other than NUL at the start of bytes.
inline size_t AsciiRun(const unsigned char* bytes, size_t size) {
    size_t i = 0;
#if defined(__SSE2__)
    // Sixteen bytes at a time: a byte with its high bit set or equal to zero ends the run.
    const __m128i zero = _mm_setzero_si128();
    for (; i + 16 <= size; i += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
        const int stop = _mm_movemask_epi8(block) | _mm_movemask_epi8(_mm_cmpeq_epi8(block, zero));
        if (stop != 0) {
            return i + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(stop)));
        }
    }
#else
    constexpr uint64_t kHigh = 0x8080808080808080ULL;
    constexpr uint64_t kLow = 0x0101010101010101ULL;
    for (; i + 8 <= size; i += 8) {
        uint64_t word = 0;
        std::memcpy(&word, bytes + i, 8);
        const bool highBit = (word & kHigh) != 0;
        const bool zeroByte = ((word - kLow) & ~word & kHigh) != 0;
        if (highBit || zeroByte) {
            break;
        }
    }
#endif
    while (i < size && bytes[i] != 0 && bytes[i] < 0x80) {
        ++i;
    }
    return i;
}
