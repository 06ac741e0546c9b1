// SPDX-License-Identifier: GPL-3.0-or-later
// Where the UTF-8 and UTF-16 decoders write the table's Windows-1252 text: characters in, the
// text handed on a piece at a time, with what decoding changed counted in the report.
#pragma once

#include "files/Cp1252BestFit.h"
#include "files/TextDecoding.h"

#include <string>
#include <string_view>

/// Writes characters into the Windows-1252 text, counting those replaced and composing an
/// accent written apart ("e" then U+0301) with its letter when Windows-1252 has the pair.
class Cp1252Writer {
public:
    /// Hands the text on to sink in pieces, out holding what is not handed on yet. Where
    /// nothing is told (countBreaks false: the report is dropped), the lines handed on are not
    /// counted.
    Cp1252Writer(std::string& out, DecodeReport& report, const TextPieceSink& sink,
                 bool countBreaks)
        : out_(out), report_(report), sink_(sink), countBreaks_(countBreaks) {}

    /// Hands on the text written so far but its last byte, which an accent written apart may
    /// still change.
    void handOn() {
        if (out_.size() > 1) {
            handFirst(out_.size() - 1);
        }
    }
    /// Hands on the rest of the text.
    void finish() {
        if (!out_.empty()) {
            handFirst(out_.size());
        }
    }

    void ascii(char byte) {
        out_.push_back(byte);
        lastOwn_ = true;
    }
    /// Room at the end of the text for up to n characters that are their own byte, to be
    /// written there directly and then told with written(); nothing else may be written between.
    char* room(size_t n) {
        roomStart_ = out_.size();
        out_.resize(roomStart_ + n);
        return out_.data() + roomStart_;
    }
    /// The text written into the room runs from room to end.
    void written(const char* room, const char* end) {
        const auto count = static_cast<size_t>(end - room);
        out_.resize(roomStart_ + count);
        if (count > 0) {
            lastOwn_ = true;
        }
    }
    void character(char32_t c);
    /// Bytes that are no character (broken UTF-8, a lone surrogate) stand as "?".
    void broken() { replacedBy("?"); }
    /// A byte of no use left over (the odd last byte of UTF-16) is dropped, and counted.
    void dropped() { replacedBy(""); }

    void endAtTerminator(bool textAfter);

private:
    void replacedBy(std::string_view fit);
    void handFirst(size_t count);
    /// Line breaks written so far: asked once per load at most, so counted on demand in what
    /// is not yet handed on.
    [[nodiscard]] unsigned long long linesSoFar() const;

    std::string& out_;
    DecodeReport& report_;
    const TextPieceSink& sink_;
    bool countBreaks_;
    size_t roomStart_ = 0;
    unsigned long long breaksHanded_ = 0; // in the text already handed on
    bool handedEndsWithCr_ = false;
    FitCache fits_;
    bool lastOwn_ = false;
};

/// Decodes UTF-8 from start into the writer; a broken sequence stands as "?".
void DecodeUtf8(ByteSource& source, unsigned long long start, Cp1252Writer& writer);
/// Decodes UTF-16 of the byte order given from start into the writer.
void DecodeUtf16(ByteSource& source, unsigned long long start, bool bigEndian,
                 Cp1252Writer& writer);
