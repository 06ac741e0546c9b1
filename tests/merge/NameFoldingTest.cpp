// SPDX-License-Identifier: GPL-3.0-or-later
#include "merge/NameFolding.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Every byte from 0 to 255 is checked: its folding may hold only lowercase ASCII letters or
// digits, an ASCII letter or digit folds to exactly one character, and every other byte below 0x80
// folds to nothing. Bytes from 0x80 up may give several letters or none.
TEST(NameFolding, EveryByteFoldsToPlainLettersDigitsOrNothing) {
    for (int byte = 0; byte < 256; ++byte) {
        const std::string_view letters = FoldedLetters(static_cast<unsigned char>(byte));
        for (const char c : letters) {
            EXPECT_TRUE((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) << "byte " << byte;
        }
        const bool asciiLetterOrDigit = (byte >= 'a' && byte <= 'z') ||
                                        (byte >= 'A' && byte <= 'Z') ||
                                        (byte >= '0' && byte <= '9');
        if (asciiLetterOrDigit) {
            EXPECT_EQ(letters.size(), 1U) << "byte " << byte;
        }
        // A hyphen folds to no letters here, yet FoldedWords turns "Jean-Baptiste" into "jean
        // baptiste", so the space between words comes from FoldedWords and not from this table.
        if (byte < 0x80 && !asciiLetterOrDigit) {
            EXPECT_TRUE(letters.empty()) << "byte " << byte;
        }
    }
}

TEST(NameFolding, UpperAndLowerAccentsAndLigaturesFoldAlike) {
    struct Case {
        const char* text;
        const char* folded;
    };
    // Apostrophes join their neighbours without a space, hyphens and underscores become one space,
    // quotes vanish, outer separators are dropped, and text made only of separators folds to "".
    const Case cases[] = {
        {"H\xC9L\xC8NE", "helene"}, // HÉLÈNE
        {"H\xE9l\xE8ne", "helene"}, // Hélène
        {"C\x9C"
         "ur",
         "coeur"}, // Cœur
        {"\x8C"
         "UVRE",
         "oeuvre"},                 // ŒUVRE
        {"L\xE6titia", "laetitia"}, // Lætitia
        {"Stra\xDF"
         "e",
         "strasse"},                            // Straße
        {"\xC7\xE7\xD1\xF1\x9F\xFF", "ccnnyy"}, // ÇçÑñŸÿ
        {"D'Almeida", "dalmeida"},
        {"D\x92"
         "Almeida",
         "dalmeida"}, // typographic apostrophe
        {"Jean-Baptiste", "jean baptiste"},
        {"  Saint_Exup\xE9ry  ", "saint exupery"},
        {"\"Martin\"", "martin"},
        {"", ""},
        {"-- ' --", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FoldedWords(c.text), c.folded) << c.text;
    }
}

// Many cells are folded into one kept buffer: what it already holds neither opens a word nor
// starts a run of doubled letters.
TEST(NameFolding, AppendingFoldsOnlyWhatIsAppended) {
    // Appending "  Jean-Marie" to "dupont" gives "dupontjean marie": the leading spaces put no
    // separator between the buffer and the first appended word, and the buffer's own text is left
    // as it was.
    std::string out = "dupont";
    AppendFoldedWords("  Jean-Marie", out);
    EXPECT_EQ(out, "dupontjean marie");
    AppendFoldedWords("", out);
    EXPECT_EQ(out, "dupontjean marie");

    std::string squeezed = "ann";
    // "nnette" appended after "ann" adds "nete": runs within the appended text shrink to one
    // letter, but its first n is kept even though the buffer already ends in n. The result, 4, is
    // the number of bytes added.
    EXPECT_EQ(AppendWithoutDoubledLetters("nnette", squeezed), 4U);
    EXPECT_EQ(squeezed, "annnete");
    EXPECT_EQ(AppendWithoutDoubledLetters("", squeezed), 0U);
}

TEST(NameFolding, FirstDifferencePutsTheLongerWordFirst) {
    struct Case {
        const char* a;
        const char* b;
        const char* longer;
        size_t at;
    };
    // When one word begins the other, at is the shorter word's length. For words of equal length
    // the first argument counts as the longer, and identical words give their full length (3 for
    // "lea").
    const Case cases[] = {
        {"martin", "martins", "martins", 6}, // the shorter word starts the longer one
        {"martins", "martin", "martins", 6},
        // as long: the first stays first
        {"mertin", "martin", "mertin", 1},
        {"martin", "mertin", "martin", 1},
        {"lea", "lea", "lea", 3},
        {"", "a", "a", 0},
    };
    for (const auto& c : cases) {
        const FirstDifference found = FindFirstDifference(c.a, c.b);
        EXPECT_EQ(found.longer, c.longer) << c.a << " " << c.b;
        // The shorter word is the input not returned as longer; for identical words that is b.
        EXPECT_EQ(found.shorter, std::string_view(c.longer) == c.a ? c.b : c.a)
            << c.a << " " << c.b;
        EXPECT_EQ(found.at, c.at) << c.a << " " << c.b;
    }
}

TEST(NameFolding, EditDistanceCountsAnExchangeOfNeighboursAsOneEdit) {
    struct Case {
        const char* a;
        const char* b;
        int distance;
    };
    // Swapping two neighbours costs one edit ("ab" against "ba" gives 1), while "abab" against
    // "baba" costs 2, one deletion and one insertion.
    const Case cases[] = {
        {"martin", "martin", 0},
        {"martin", "matrin", 1},
        {"martin", "martn", 1},
        {"martin", "martins", 1},
        {"martin", "mertin", 1},
        {"martin", "nitram", 3},
        {"", "abc", 3},
        {"mathieu", "matthieu", 1},
        {"amrtin", "martin", 1},
        {"martni", "martin", 1},
        {"martin", "artin", 1},
        {"martin", "marti", 1},
        {"martin", "mratni", 2},
        {"lea", "leo", 1},
        {"abab", "baba", 2},
        {"", "", 0},
        {"a", "", 1},
        {"ab", "ba", 1},
    };
    for (const auto& c : cases) {
        // The third argument is a cap: with 2, any distance above 2 reads as 3, so "nitram" gives
        // 3. Both argument orders must agree.
        EXPECT_EQ(EditDistance(c.a, c.b, 2), std::min(c.distance, 3)) << c.a << " " << c.b;
        EXPECT_EQ(EditDistance(c.b, c.a, 2), std::min(c.distance, 3)) << c.b << " " << c.a;
        // With one edit allowed, anything further reads as 2.
        EXPECT_EQ(EditDistance(c.a, c.b, 1), std::min(c.distance, 2)) << c.a << " " << c.b;
        EXPECT_EQ(EditDistance(c.b, c.a, 1), std::min(c.distance, 2)) << c.b << " " << c.a;
    }
    // Runs of a repeated letter shrink to one, as "aaab" gives "ab", but the doubled digit in
    // "eleve11" stays.
    EXPECT_EQ(WithoutDoubledLetters("mohammed"), "mohamed");
    EXPECT_EQ(WithoutDoubledLetters("aaab"), "ab");
    EXPECT_EQ(WithoutDoubledLetters("eleve11"), "eleve11");
}

} // namespace
