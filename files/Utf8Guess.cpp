// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/Utf8Guess.h"

#include <algorithm>
#include <bit>
#include <memory>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr size_t kPieceBytes = size_t{256} << 10;

/// Bytes C0-FF in the source from offset from up to offset to.
unsigned long long countLeadBytesIn(ByteSource& source, unsigned long long from,
                                    unsigned long long to) {
    unsigned long long count = 0;
    if (from >= to) {
        return count;
    }
    const auto buffer = std::make_unique_for_overwrite<unsigned char[]>(kPieceBytes);
    while (from < to) {
        const auto wanted =
            static_cast<size_t>(std::min<unsigned long long>(kPieceBytes, to - from));
        const size_t got = source.readAt(from, reinterpret_cast<char*>(buffer.get()), wanted);
        if (got == 0) {
            break;
        }
        count += CountLeadBytes(buffer.get(), got);
        from += got;
    }
    return count;
}

} // namespace

Utf8Verdict JudgeUtf8(const Utf8Evidence& evidence) {
    const bool textOver = evidence.bytesLeft == 0;
    const bool clean = evidence.broken == 0;
    // A header is written by the program that wrote the file and read by every user of it: a
    // broken sequence there is no accident of the data.
    const bool brokenInFirstLine = !clean && evidence.firstBrokenLine == 0;
    // The rest of the text holds at most one valid sequence for every two of its bytes.
    const unsigned long long mostValidReachable = evidence.multibyte + evidence.bytesLeft / 2;
    const bool fewBrokenReachable =
        evidence.broken * kValidSequencesPerBroken <= mostValidReachable;
    const bool utf8StillPossible = !brokenInFirstLine && fewBrokenReachable;
    const bool mostlyValid = evidence.multibyte > evidence.broken;
    const bool judgedOnEnough = textOver || evidence.bytesRead >= kJudgedBytes;

    if (utf8StillPossible) {
        // Over, the reachable bound is the count itself.
        return textOver ? Utf8Verdict::Utf8 : Utf8Verdict::Undecided;
    }
    if (!judgedOnEnough) {
        return Utf8Verdict::Undecided;
    }
    return mostlyValid ? Utf8Verdict::Windows1252ThoughMostlyUtf8 : Utf8Verdict::Windows1252;
}

void Utf8Guess::broken(const unsigned char* bytes, unsigned long long pieceStart, size_t at,
                       unsigned long long line) {
    if (evidence_.broken == 0) {
        evidence_.firstBrokenLine = line;
        // Every byte before this one belongs to a valid sequence or is ASCII.
        leadBytes_ = countLeadBytesIn(source_, start_, pieceStart);
        countedTo_ = 0;
    }
    ++evidence_.broken;
    passed(bytes, at);
    // Counted with the piece's lead bytes when passed, and taken back from them here.
    brokenLeads_ += bytes[at] >= 0xC0 ? 1 : 0;
}

void Utf8Guess::passed(const unsigned char* bytes, size_t upTo) {
    if (evidence_.broken == 0 || upTo <= countedTo_) {
        return;
    }
    leadBytes_ += CountLeadBytes(bytes + countedTo_, upTo - countedTo_);
    countedTo_ = upTo;
}

Utf8Verdict Utf8Guess::verdict(unsigned long long position, bool textOver) {
    evidence_.multibyte = evidence_.broken == 0 ? 0 : leadBytes_ - brokenLeads_;
    evidence_.bytesRead = position - start_;
    evidence_.bytesLeft = textOver || source_.size() <= position ? 0 : source_.size() - position;
    return JudgeUtf8(evidence_);
}

size_t CountLeadBytes(const unsigned char* bytes, size_t size) {
    size_t count = 0;
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i high = _mm_set1_epi8(static_cast<char>(0xC0));
    for (; i + 16 <= size; i += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
        const __m128i leads = _mm_cmpeq_epi8(_mm_and_si128(block, high), high);
        count +=
            static_cast<size_t>(std::popcount(static_cast<unsigned>(_mm_movemask_epi8(leads))));
    }
#endif
    for (; i < size; ++i) {
        count += bytes[i] >= 0xC0 ? 1 : 0;
    }
    return count;
}
