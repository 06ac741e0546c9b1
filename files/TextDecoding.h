// SPDX-License-Identifier: GPL-3.0-or-later
// The encodings a table file may come in, how the reader tells them apart from the first bytes,
// and the decoders that turn UTF-8 and UTF-16 into the table's Windows-1252 text. A character
// without a Windows-1252 byte takes its Latin/ASCII best fit ("Ł" gives "L"), else "?", and is
// counted so that the user can be told.
#pragma once

#include "files/ByteSource.h"
#include "files/Utf8Guess.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

enum class TextEncoding { Auto, Windows1252, Utf8, Utf16Le, Utf16Be };

/// The encoding named on the command line ("auto", "windows-1252", "utf-8", "utf-16le",
/// "utf-16be"); none for another name.
[[nodiscard]] std::optional<TextEncoding> TextEncodingFromName(std::string_view name);

/// How the text of a file is to be read: its encoding and where the text starts (after a
/// signature).
struct TextLayout {
    TextEncoding encoding = TextEncoding::Windows1252;
    unsigned long long start = 0;
};

/// The layout a signature at the start of the bytes gives (FF FE, FE FF, EF BB BF); none
/// without one.
[[nodiscard]] std::optional<TextLayout> LayoutFromSignature(std::string_view head);
/// UTF-16 of the byte order in which every second byte of the first line is zero; none
/// otherwise. The first line here runs to the first CR or LF byte.
[[nodiscard]] std::optional<TextEncoding> Utf16FromZeroBytes(std::string_view head);

/// What decoding changed.
struct DecodeReport {
    unsigned long long replaced = 0;          // characters without their own Windows-1252 byte
    unsigned long long firstReplacedLine = 0; // from 0
    bool endedEarly = false;                  // a NUL (U+001A too in UTF-16) ended the text...
    bool textAfterEnd = false;                // ...with more text behind it
    unsigned long long endLine = 0;           // the line it stood in, from 0
    // A guessed UTF-8 read as 8-bit text although most of its sequences were valid...
    bool mostlyUtf8TurnedDown = false;
    unsigned long long firstBrokenLine = 0; // ...and the line of its first broken one, from 0
};

/// How the reader takes a text: its layout, and whether UTF-8 is only a guess that the bytes of
/// the text must bear out (no signature, no zero bytes, a byte above ASCII somewhere).
struct TextPlan {
    TextLayout layout;
    bool utf8Guessed = false;
};

/// The plan for the encoding requested or, with Auto, the one the first bytes show: a signature
/// (FF FE, FE FF, EF BB BF), else the zero bytes of UTF-16, else 8-bit text, guessed to be UTF-8
/// when a byte above ASCII stands before its first NUL. It reads the head of the text, and with
/// Auto up to the first byte above ASCII; a guessed UTF-8 is judged (by JudgeUtf8, on its bytes
/// up to its first NUL) while the text is outlined or decoded.
[[nodiscard]] TextPlan PlanText(ByteSource& source, TextEncoding requested);

/// Receives the decoded text piece after piece.
using TextPieceSink = std::function<void(std::string_view)>;

/// Decodes a UTF-8 or UTF-16 input from the plan's start up to the end of the text, handing the
/// Windows-1252 text on in pieces of about a chunk, so that the whole text is never held. A
/// guessed UTF-8 is first judged as OutlineUtf8 judges it: when it is 8-bit text, returns false
/// without handing anything on, the report telling only what OutlineUtf8 tells then. The report
/// covers the pieces handed on; without one (a text decoded again), the places of replacements
/// are not worked out.
bool DecodeInPieces(ByteSource& source, const TextPlan& plan, DecodeReport* report,
                    const TextPieceSink& onText);

/// What the reader takes from a text before building its table: the lines of its Windows-1252
/// text, each kept up to maxLineBytes, and its separator, chosen from the first line.
struct TextOutline {
    char separator = 0;
    unsigned long long lines = 0;
    unsigned long long keptBytes = 0;        // bytes of the lines as kept
    unsigned long long separatorBytes = 0;   // separators within the kept bytes
    unsigned long long widestSeparators = 0; // most separators kept in one line
    unsigned long long cutLines = 0;         // lines longer than maxLineBytes...
    unsigned long long firstCutLine = 0;     // ...and the first of them, from 0
};

/// The outline and the decode report of a UTF-8 input, worked out from its bytes as they
/// stand: the same figures as cutting its decoded text into lines, without writing that text;
/// each broken sequence is a "?" replaced. A guessed UTF-8 is judged by JudgeUtf8 on the same
/// pass (read on only as far as the verdict needs): when it is 8-bit text, returns false, the
/// outline empty and the report telling only whether most of it was UTF-8 all the same.
bool OutlineUtf8(ByteSource& source, const TextPlan& plan, size_t maxLineBytes,
                 TextOutline& outline, DecodeReport& report);

/// Whether any byte other than 0 stands at or after offset.
[[nodiscard]] bool AnyTextFrom(ByteSource& source, unsigned long long offset);

/// Appends the Windows-1252 form of one character: its own byte when it has one (returns true),
/// else its best fit or "?" (returns false). A best fit never holds a control byte nor a
/// separator candidate, so a replacement never cuts a line or a field.
bool AppendCp1252(char32_t codePoint, std::string& out);
