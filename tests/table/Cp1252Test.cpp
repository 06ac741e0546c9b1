// SPDX-License-Identifier: GPL-3.0-or-later
#include "table/Cp1252.h"

#include <gtest/gtest.h>

namespace {

// Every one of the 256 bytes, control bytes included, must come back unchanged, so the converter
// gives each byte some character.
TEST(Cp1252, EveryByteSurvivesTheTripThroughUtf8) {
    for (int byte = 0; byte < 256; ++byte) {
        const std::string text(1, static_cast<char>(byte));
        const auto back = Utf8ToCp1252(Cp1252ToUtf8(text));
        ASSERT_TRUE(back.has_value()) << byte;
        EXPECT_EQ(*back, text) << byte;
    }
}

// 0xE9 keeps its Latin-1 character; 0x80 and 0x93 to 0x9C are bytes the code page gives other
// characters.
TEST(Cp1252, TheBytesThatDifferFromLatin1) {
    EXPECT_EQ(Cp1252ToUtf8("\x80"), "\u20ac");
    EXPECT_EQ(Cp1252ToUtf8("\x93\x94"), "\u201c\u201d");
    EXPECT_EQ(Cp1252ToUtf8("\x9C\x8C"), "\u0153\u0152");
    EXPECT_EQ(Cp1252ToUtf8("Pr\xE9nom"), "Pr\u00e9nom");
    EXPECT_EQ(Cp1252ToUtf16("\x80\xE9"), u"\u20ac\u00e9");
}

TEST(Cp1252, CharactersOutsideTheCodePageOrBrokenUtf8AreRefused) {
    EXPECT_FALSE(Utf8ToCp1252("\u4e2d").has_value());
    // A lone lead byte and 0xFF, which never appears in UTF-8, are both refused.
    EXPECT_FALSE(Utf8ToCp1252("\xC3").has_value());
    EXPECT_FALSE(Utf8ToCp1252("\xFF").has_value());
    // Text fully inside the code page converts, the euro sign included.
    EXPECT_EQ(Utf8ToCp1252("Pr\u00e9nom \u20ac"), "Pr\xE9nom \x80");
}

TEST(Cp1252, CharactersAboveLatin1GiveBackTheirByteAndNoOtherHasOne) {
    int withByte = 0;
    // Only 0x80 to 0x9F can map above U+00FF; every other byte is its Latin-1 character.
    for (int byte = 0x80; byte < 0xA0; ++byte) {
        const char32_t codePoint = Cp1252ToCodePoint(static_cast<unsigned char>(byte));
        if (codePoint > 0xFF) {
            ++withByte;
            EXPECT_EQ(Cp1252ByteAbove(codePoint), static_cast<unsigned char>(byte)) << byte;
        }
    }
    // 27 of these 32 bytes map above U+00FF; the other five keep a code point of at most 0xFF.
    EXPECT_EQ(withByte, 27);
    // Latin-1 itself, the neighbours of the table's ends and a character far above: none.
    for (const char32_t codePoint : {U'\u00e9', U'\u0081', U'\u0100', U'\u0151', U'\u2121',
                                     U'\u2123', U'\u4e2d', U'\U0001F600'}) {
        // Each of these must find no byte.
        EXPECT_FALSE(Cp1252ByteAbove(codePoint).has_value()) << static_cast<unsigned>(codePoint);
    }
}

} // namespace
