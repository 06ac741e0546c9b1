// SPDX-License-Identifier: GPL-3.0-or-later
// Where a table text's lines end, in one place: CR LF, a lone CR and a lone LF each end a line.
// The cutter cuts a text handed over in chunks of any size into lines: a break at the very end
// opens no further line, and a line keeps at most its first bytes (4,096 in a table file). A
// CR LF split between two chunks is one break.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

/// How many times byte stands in text.
inline unsigned long long CountByte(std::string_view text, char byte) {
    unsigned long long count = 0;
    size_t i = 0;
#if defined(__SSE2__)
    // Matches are summed per byte lane, then lane by lane before a lane could overflow.
    const __m128i wanted = _mm_set1_epi8(byte);
    while (i + 16 <= text.size()) {
        __m128i lanes = _mm_setzero_si128();
        for (int round = 0; round < 255 && i + 16 <= text.size(); ++round, i += 16) {
            const __m128i block =
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
            lanes = _mm_sub_epi8(lanes, _mm_cmpeq_epi8(block, wanted));
        }
        const __m128i sums = _mm_sad_epu8(lanes, _mm_setzero_si128());
        count += static_cast<unsigned long long>(_mm_cvtsi128_si32(sums)) +
                 static_cast<unsigned long long>(_mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
    }
#endif
    for (; i < text.size(); ++i) {
        count += text[i] == byte ? 1 : 0;
    }
    return count;
}

/// Bits set in a 16-bit mask, without the processor's own count, which not every x86-64 has.
inline unsigned BitsSet16(unsigned mask) {
    mask = mask - ((mask >> 1) & 0x5555U);
    mask = (mask & 0x3333U) + ((mask >> 2) & 0x3333U);
    mask = (mask + (mask >> 4)) & 0x0F0FU;
    return (mask + (mask >> 8)) & 0x1FU;
}

/// The first CR or LF at or after pos; npos when there is none.
inline size_t FindLineBreak(std::string_view text, size_t pos) {
    const char* const data = text.data();
    size_t i = pos;
#if defined(__SSE2__)
    // Sixteen bytes at a time, both line-end bytes in one sweep.
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    for (; i + 16 <= text.size(); i += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
        const int found =
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(block, cr), _mm_cmpeq_epi8(block, lf)));
        if (found != 0) {
            return i + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(found)));
        }
    }
#endif
    for (; i < text.size(); ++i) {
        if (data[i] == '\r' || data[i] == '\n') {
            return i;
        }
    }
    return std::string_view::npos;
}

/// The line breaks in text, a CR LF being one; afterCr tells whether the text before ended
/// with CR, and is left telling whether this one does.
inline unsigned long long CountLineBreaks(std::string_view text, bool& afterCr) {
    unsigned long long breaks = 0;
    bool previousCr = afterCr;
    size_t i = 0;
#if defined(__SSE2__)
    // Sixteen bytes at a time: every CR, and every LF not just after a CR.
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    for (; i + 16 <= text.size(); i += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
        const auto crs = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, cr)));
        const auto lfs = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, lf)));
        const unsigned afterCrs = (crs << 1 | (previousCr ? 1U : 0U)) & 0xFFFFU;
        breaks += BitsSet16(crs) + BitsSet16(lfs & ~afterCrs);
        previousCr = (crs & 0x8000U) != 0;
    }
#endif
    for (; i < text.size(); ++i) {
        const char byte = text[i];
        breaks += byte == '\r' || (byte == '\n' && !previousCr) ? 1 : 0;
        previousCr = byte == '\r';
    }
    afterCr = previousCr;
    return breaks;
}

class LineCutter {
public:
    static constexpr size_t kTableLineBytes = 4096;

    explicit LineCutter(size_t maxLineBytes = kTableLineBytes) : maxLineBytes_(maxLineBytes) {}

    /// Cuts the next chunk, calling onLine(std::string_view) for every line it completes.
    template <typename OnLine> void feed(std::string_view chunk, OnLine&& onLine);
    /// Ends the text: a last line without a break is handed over now.
    template <typename OnLine> void finish(OnLine&& onLine);

    /// Lines handed over so far.
    [[nodiscard]] unsigned long long lines() const { return lines_; }
    /// Lines that were longer than the limit, and the index (from 0) of the first of them.
    [[nodiscard]] unsigned long long cutLines() const { return cutLines_; }
    [[nodiscard]] unsigned long long firstCutLine() const { return firstCutLine_; }

private:
    template <typename OnLine> void hand(std::string_view line, bool cut, OnLine& onLine) {
        if (cut) {
            if (cutLines_ == 0) {
                firstCutLine_ = lines_;
            }
            ++cutLines_;
        }
        ++lines_;
        onLine(line);
    }
    size_t maxLineBytes_;
    std::string pending_; // the start of a line cut by a chunk boundary, within the limit
    bool pendingOpen_ = false;
    bool pendingCut_ = false;
    bool skipLf_ = false; // the chunk before ended with CR: a leading LF completes that break
    unsigned long long lines_ = 0;
    unsigned long long cutLines_ = 0;
    unsigned long long firstCutLine_ = 0;
};

template <typename OnLine> void LineCutter::feed(std::string_view chunk, OnLine&& onLine) {
    size_t pos = 0;
    if (skipLf_ && !chunk.empty()) {
        pos = chunk[0] == '\n' ? 1 : 0;
        skipLf_ = false;
    }
    while (pos < chunk.size()) {
        const size_t end = FindLineBreak(chunk, pos);
        const size_t stop = end == std::string_view::npos ? chunk.size() : end;
        const std::string_view piece = chunk.substr(pos, stop - pos);
        if (end == std::string_view::npos || pendingOpen_) {
            const size_t room = maxLineBytes_ - std::min(maxLineBytes_, pending_.size());
            pending_.append(piece.substr(0, room));
            pendingCut_ = pendingCut_ || piece.size() > room;
            pendingOpen_ = true;
            if (end == std::string_view::npos) {
                return;
            }
            hand(pending_, pendingCut_, onLine);
            pending_.clear();
            pendingOpen_ = false;
            pendingCut_ = false;
        } else {
            hand(piece.substr(0, maxLineBytes_), piece.size() > maxLineBytes_, onLine);
        }
        pos = end + 1;
        if (chunk[end] == '\r') {
            if (pos == chunk.size()) {
                skipLf_ = true;
            } else if (chunk[pos] == '\n') {
                ++pos;
            }
        }
    }
}

template <typename OnLine> void LineCutter::finish(OnLine&& onLine) {
    if (pendingOpen_) {
        hand(pending_, pendingCut_, onLine);
        pending_.clear();
        pendingOpen_ = false;
        pendingCut_ = false;
    }
    skipLf_ = false;
}
