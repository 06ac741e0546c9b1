// SPDX-License-Identifier: GPL-3.0-or-later
// Windows-1252, the byte form of every cell: decoding for the screen and the clipboard,
// encoding for text typed by the user (command-line arguments arrive as UTF-8).
#pragma once

#include <optional>
#include <string>
#include <string_view>

/// The Unicode code point a Windows-1252 byte stands for (the five unassigned bytes map to the
/// C1 controls of the same value, as Windows does).
[[nodiscard]] char32_t Cp1252ToCodePoint(unsigned char byte);
/// The Windows-1252 byte of a character above U+00FF: the euro sign, the curly quotes, the
/// dashes, "Œ", "Š" and the others of bytes 0x80-0x9F; none for any other character.
[[nodiscard]] std::optional<unsigned char> Cp1252ByteAbove(char32_t codePoint);
/// UTF-8 form of a Windows-1252 text.
[[nodiscard]] std::string Cp1252ToUtf8(std::string_view text);
/// UTF-16 form of a Windows-1252 text.
[[nodiscard]] std::u16string Cp1252ToUtf16(std::string_view text);
/// Windows-1252 form of a UTF-8 text; none when a character has no Windows-1252 byte or the
/// UTF-8 is malformed.
[[nodiscard]] std::optional<std::string> Utf8ToCp1252(std::string_view utf8);
