// SPDX-License-Identifier: GPL-3.0-or-later
#include "table/Cp1252.h"

#include <array>

namespace {

// 0x80-0x9F are the only bytes that differ from Latin-1.
constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Writes cp as one to three UTF-8 bytes. Three suffice because every value passed here comes from
// one Cp1252 byte, so it is at most U+2122.
void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        // For U+00E9 the bytes are 0xC0|0x03 = 0xC3, then 0x80|0x29 = 0xA9.
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// The last character above U+00FF that has a byte (the trade mark sign, 0x99).
constexpr char32_t kLastAbove = 0x2122;

// The byte of each character from U+0100 to kLastAbove, 0 where it has none: one look-up, for
// the decoders that meet such a character in nearly every line of a French text.
constexpr auto kByteAbove = [] {
    // Index 0 is U+0100, so the array has 0x2122 - 0xFF = 8227 slots. A zero slot can mean "no
    // byte" because every filled slot holds 0x80 or more.
    std::array<unsigned char, kLastAbove - 0xFF> bytes{};
    for (unsigned i = 0; i < kHigh.size(); ++i) {
        // The five table entries at or below 0xFF map to themselves and need no slot. kHigh[0],
        // U+20AC, fills slot 0x20AC - 0x100 with byte 0x80.
        if (kHigh[i] > 0xFF) {
            bytes[kHigh[i] - 0x100] = static_cast<unsigned char>(0x80 + i);
        }
    }
    return bytes;
}();

std::optional<unsigned char> encodeCodePoint(char32_t cp) {
    if (cp > 0xFF) {
        return Cp1252ByteAbove(cp);
    }
    // Of 0x80-0x9F, only the five bytes Windows leaves unassigned stand for themselves.
    const auto byte = static_cast<unsigned char>(cp);
    // This round-trips the byte. U+0081 gives 0x0081 back, so it encodes. U+0080 gives U+20AC
    // back, so U+0080 has no byte.
    if (Cp1252ToCodePoint(byte) != cp) {
        return std::nullopt;
    }
    return byte;
}

} // namespace

std::optional<unsigned char> Cp1252ByteAbove(char32_t codePoint) {
    // Both bounds keep the index inside kByteAbove. U+2122 is the last slot.
    if (codePoint <= 0xFF || codePoint > kLastAbove) {
        return std::nullopt;
    }
    const unsigned char byte = kByteAbove[codePoint - 0x100];
    if (byte == 0) {
        return std::nullopt;
    }
    return byte;
}

char32_t Cp1252ToCodePoint(unsigned char byte) {
    if (byte >= 0x80 && byte <= 0x9F) {
        return kHigh[byte - 0x80];
    }
    return byte;
}

std::string Cp1252ToUtf8(std::string_view text) {
    std::string out;
    // The extra eighth is a guess for multi-byte output; the string grows past it when needed.
    out.reserve(text.size() + text.size() / 8);
    for (const char c : text) {
        appendUtf8(out, Cp1252ToCodePoint(static_cast<unsigned char>(c)));
    }
    return out;
}

std::u16string Cp1252ToUtf16(std::string_view text) {
    // Every Cp1252 character is a single UTF-16 unit, so the output has exactly one unit per input
    // byte.
    std::u16string out(text.size(), u'\0');
    for (size_t i = 0; i < text.size(); ++i) {
        out[i] = static_cast<char16_t>(Cp1252ToCodePoint(static_cast<unsigned char>(text[i])));
    }
    return out;
}

std::optional<std::string> Utf8ToCp1252(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    size_t i = 0;
    while (i < utf8.size()) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        char32_t cp = 0;
        size_t length = 0;
        // The lead byte gives the sequence length and its own payload bits. A stray continuation
        // byte or a byte of 0xF8 or above fails the whole text.
        if (lead < 0x80) {
            cp = lead;
            length = 1;
        } else if ((lead & 0xE0) == 0xC0) {
            cp = lead & 0x1F;
            length = 2;
        } else if ((lead & 0xF0) == 0xE0) {
            cp = lead & 0x0F;
            length = 3;
        } else if ((lead & 0xF8) == 0xF0) {
            cp = lead & 0x07;
            length = 4;
        } else {
            return std::nullopt;
        }
        // A sequence cut off by the end of the text fails rather than reading past it.
        if (i + length > utf8.size()) {
            return std::nullopt;
        }
        for (size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(utf8[i + k]);
            if ((next & 0xC0) != 0x80) {
                return std::nullopt;
            }
            // For the three bytes E2 84 A2, cp goes 0x2, then 0x84, then 0x2122.
            cp = (cp << 6) | (next & 0x3F);
        }
        // Any code point without a Cp1252 byte, including everything above U+FFFF, fails the whole
        // conversion instead of being replaced.
        const auto byte = encodeCodePoint(cp);
        if (!byte) {
            return std::nullopt;
        }
        out.push_back(static_cast<char>(*byte));
        i += length;
    }
    return out;
}
