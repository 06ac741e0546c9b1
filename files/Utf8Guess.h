// SPDX-License-Identifier: GPL-3.0-or-later
// Whether a text without signature, guessed to be UTF-8 from a byte above ASCII, is read as UTF-8
// or as Windows-1252. A UTF-8 export damaged in a few places (a file cut in the middle of a
// letter, a stray byte pasted in) stays UTF-8, its broken sequences read as "?"; a Windows-1252
// text, whose accents are broken sequences nearly all of them, stays Windows-1252.
#pragma once

#include "files/ByteSource.h"

#include <cstddef>

/// What the bytes of a text read as UTF-8 showed so far.
struct Utf8Evidence {
    unsigned long long multibyte = 0;       // valid sequences of two bytes or more
    unsigned long long broken = 0;          // sequences that are no UTF-8, each one "?"
    unsigned long long firstBrokenLine = 0; // from 0
    unsigned long long bytesRead = 0;       // of the text
    unsigned long long bytesLeft = 0;       // of the text at most; 0 once it is over
};

enum class Utf8Verdict {
    Undecided, // more of the text could still change the answer
    Utf8,      // valid, or broken in a few places past its first line
    Windows1252,
    Windows1252ThoughMostlyUtf8, // turned down although most of its sequences were valid
};

/// At most one broken sequence for this many valid ones, over the whole text.
inline constexpr unsigned long long kValidSequencesPerBroken = 1000;
/// Once UTF-8 is ruled out, whether most of the text was UTF-8 is judged on at least this many
/// bytes read (or the whole text): four of the reader's pieces.
inline constexpr unsigned long long kJudgedBytes = 1ULL << 20;

/// The one rule that decides how a guessed UTF-8 text is read, from what its bytes showed.
[[nodiscard]] Utf8Verdict JudgeUtf8(const Utf8Evidence& evidence);

/// Gathers the evidence of a text read from start, a piece of bytes at a time. Valid sequences
/// are counted only once a broken one is met, so that a valid text (the common case) costs
/// nothing more to read: the bytes before the first broken sequence, all of them valid, are then
/// counted once again from the source, and the later ones as each piece is passed.
class Utf8Guess {
public:
    Utf8Guess(ByteSource& source, unsigned long long start) : source_(source), start_(start) {}

    [[nodiscard]] bool anyBroken() const { return evidence_.broken > 0; }
    /// A broken sequence at offset at of the piece bytes (which starts at pieceStart in the
    /// source), in the line given (from 0).
    void broken(const unsigned char* bytes, unsigned long long pieceStart, size_t at,
                unsigned long long line);
    /// The bytes of the piece up to upTo have been read.
    void passed(const unsigned char* bytes, size_t upTo);
    /// The next piece starts where the last one was passed up to.
    void nextPiece() { countedTo_ = 0; }
    /// The verdict with the text read up to position (in the source), over there or not.
    [[nodiscard]] Utf8Verdict verdict(unsigned long long position, bool textOver);
    [[nodiscard]] const Utf8Evidence& evidence() const { return evidence_; }

private:
    ByteSource& source_;
    unsigned long long start_;
    Utf8Evidence evidence_;
    unsigned long long leadBytes_ = 0;   // bytes C0-FF counted so far
    unsigned long long brokenLeads_ = 0; // broken sequences starting with one of them
    size_t countedTo_ = 0;               // in the piece under way
};

/// Bytes C0-FF in bytes: each valid sequence of two bytes or more starts with one, and holds no
/// other.
[[nodiscard]] size_t CountLeadBytes(const unsigned char* bytes, size_t size);
