// SPDX-License-Identifier: GPL-3.0-or-later
// What a character decoded from UTF-8 or UTF-16 becomes in the table's Windows-1252 text: its
// own byte, the letter before it with the accent it carries, or its Latin/ASCII best fit.
#pragma once

#include "table/Cp1252.h"

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

/// The byte a character has of its own in the decoded text: U+0000-U+00FF their own number
/// (so a C1 control stays the byte it was), the characters of 0x80-0x9F above U+00FF theirs.
inline std::optional<unsigned char> OwnCp1252Byte(char32_t c) {
    if (c <= 0xFF) {
        return static_cast<unsigned char>(c);
    }
    return Cp1252ByteAbove(c);
}

/// The characters a text brings are user data: their cache is keyed, so that a text made of
/// characters chosen to share one bucket of the standard hash cannot make each look-up walk them.
struct CodePointHash {
    size_t operator()(char32_t c) const noexcept;
};

/// One load's best fits, asked of the shared store once each, without its lock.
using FitCache = std::unordered_map<char32_t, std::string, CodePointHash>;

/// What one character becomes in the Windows-1252 text.
struct CharForm {
    enum class Kind { Own, Composed, Replaced };
    Kind kind = Kind::Own;
    unsigned char byte = 0; // Own: its byte; Composed: the new byte of the letter before it
    std::string_view fit;   // Replaced: what stands in its place, possibly nothing
};

/// The form of c, where previous is the byte written just before it when that byte is a
/// character's own (an accent written apart composes with it when Windows-1252 has the pair).
/// A best fit never holds a control byte nor a separator candidate, so a replacement never
/// cuts a line or a field.
[[nodiscard]] CharForm FormOf(char32_t c, std::optional<unsigned char> previous, FitCache& fits);

/// The best fit of a character without a byte of its own: "?" when none can stand in a cell,
/// possibly nothing (a lone accent, a zero-width space).
[[nodiscard]] std::string BestFitOf(char32_t c);
