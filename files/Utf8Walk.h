// SPDX-License-Identifier: GPL-3.0-or-later
// The one walk over UTF-8 bytes that both the decoder and the outline make: the same chunks,
// the same runs of plain text, letters of Latin-1, other characters, broken sequences and end of
// text, handed to a sink that writes the Windows-1252 text or only counts what it would be.
#pragma once

#include "files/TextChunks.h"
#include "files/TextDecoding.h"
#include "files/Utf8Guess.h"

#include <unicode/utf8.h>

/// Walks UTF-8 from start, handing each part to sink:
///   startChunk(bytes, size)   a chunk begins;
///   plain(bytes, size)        takes the plain run at bytes (size bytes left), returns its length;
///   latin1(byte)              a character of U+0080-U+00FF, written in two bytes;
///   character(c)              any other character;
///   broken()                  a sequence that is no UTF-8;
///   endAtTerminator(after)    a NUL ends the text, with text after it or not;
///   endChunk()                the chunk is over up to where the walk got.
/// With a guess (a sink that judges it, Sink::kJudges), the evidence of the bytes is gathered
/// as they are read, and the walk stops as soon as the text is found to be 8-bit; returns the
/// verdict (Utf8 without a guess).
template <typename Sink>
Utf8Verdict WalkUtf8(ByteSource& source, unsigned long long start, Utf8Guess* guess, Sink& sink) {
    if constexpr (!Sink::kJudges) {
        guess = nullptr;
    }
    Utf8Verdict verdict = Utf8Verdict::Undecided;
    unsigned long long consumed = start;
    auto settled = [&](unsigned long long position) {
        verdict = guess->verdict(position, false);
        return verdict == Utf8Verdict::Windows1252 ||
               verdict == Utf8Verdict::Windows1252ThoughMostlyUtf8;
    };
    ForEachChunk(source, start, [&](const unsigned char* bytes, size_t size, bool atEnd) {
        sink.startChunk(bytes, size);
        // Away from the end of the input, a character starting in the last three bytes may
        // run into the next chunk: it is read again from there.
        const size_t limit = atEnd ? size : size - std::min<size_t>(size, 3);
        size_t i = 0;
        while (i < limit) {
            if (const size_t run = sink.plain(bytes + i, size - i); run > 0) {
                i += run;
                continue;
            }
            const unsigned char byte = bytes[i];
            if ((byte == 0xC2 || byte == 0xC3) && i + 1 < size && (bytes[i + 1] & 0xC0) == 0x80) {
                sink.latin1(static_cast<unsigned char>((byte & 0x1F) << 6 | (bytes[i + 1] & 0x3F)));
                i += 2;
                continue;
            }
            if (byte == 0) {
                sink.endAtTerminator(AnyTextFrom(source, consumed + i + 1));
                if (guess != nullptr) {
                    guess->passed(bytes, i);
                }
                consumed += i;
                return std::string_view::npos;
            }
            UChar32 c = 0;
            const size_t sequenceStart = i;
            int32_t at = static_cast<int32_t>(i);
            U8_NEXT(bytes, at, static_cast<int32_t>(size), c);
            i = static_cast<size_t>(at);
            if (c >= 0) {
                sink.character(static_cast<char32_t>(c));
                continue;
            }
            sink.broken();
            if constexpr (Sink::kJudges) {
                if (guess != nullptr) {
                    guess->broken(bytes, consumed, sequenceStart, sink.lineIndex());
                    guess->passed(bytes, i);
                    if (settled(consumed + i)) {
                        return std::string_view::npos;
                    }
                }
            }
        }
        if (guess != nullptr) {
            if (guess->anyBroken()) {
                guess->passed(bytes, i);
                if (settled(consumed + i)) {
                    return std::string_view::npos;
                }
            }
            guess->nextPiece();
        }
        consumed += i;
        sink.endChunk();
        return i;
    });
    if (guess == nullptr) {
        return Utf8Verdict::Utf8;
    }
    if (verdict == Utf8Verdict::Windows1252 ||
        verdict == Utf8Verdict::Windows1252ThoughMostlyUtf8) {
        return verdict;
    }
    return guess->verdict(consumed, true);
}
