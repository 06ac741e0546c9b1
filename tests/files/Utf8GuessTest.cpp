// SPDX-License-Identifier: GPL-3.0-or-later
// The rule that decides how a text guessed to be UTF-8 is read, at its bars: one broken sequence
// for a thousand valid ones, none in the first line, what the rest of the text could still hold,
// and how much is read before telling whether most of it was UTF-8.
#include "files/Utf8Guess.h"
#include "files/LoadNotes.h"
#include "files/TextDecoding.h"
#include "support/ReferenceDecoding.h"

#include <gtest/gtest.h>

namespace {

struct JudgeCase {
    const char* what;
    Utf8Evidence evidence;
    Utf8Verdict verdict;
};

constexpr unsigned long long kMiB = 1ULL << 20;

TEST(Utf8Judge, DecidesAtItsBars) {
    using V = Utf8Verdict;
    // multibyte, broken, first broken line, bytes read, bytes left
    const JudgeCase cases[] = {
        {"valid to the end", {5, 0, 0, 100, 0}, V::Utf8},
        {"valid so far", {5, 0, 0, 100, 10}, V::Undecided},
        {"one in a thousand", {1000, 1, 7, 5000, 0}, V::Utf8},
        {"one in nine hundred ninety-nine", {999, 1, 7, 5000, 0}, V::Windows1252ThoughMostlyUtf8},
        {"three in three thousand", {3000, 3, 1, 9000, 0}, V::Utf8},
        {"broken in the first line, valid after",
         {5000, 1, 0, 9000, 0},
         V::Windows1252ThoughMostlyUtf8},
        {"broken in the first line, nothing valid", {0, 1, 0, 9000, 0}, V::Windows1252},
        {"ASCII but one byte", {0, 1, 3, 9000, 0}, V::Windows1252},
        {"as many broken as valid", {4, 4, 2, 9000, 0}, V::Windows1252},
        // The rest could still hold a thousand valid sequences (two bytes each), or not.
        {"the rest can still make up for it", {0, 1, 3, 10, 2000}, V::Undecided},
        {"the rest cannot, read far enough", {0, 1, 3, kMiB, 1998}, V::Windows1252},
        {"the rest cannot, read far enough, mostly valid",
         {900, 1, 3, kMiB, 10},
         V::Windows1252ThoughMostlyUtf8},
        // Once UTF-8 is ruled out, whether most of it was is judged on a mebibyte at least.
        {"ruled out early", {3, 1, 0, kMiB - 1, 50 * kMiB}, V::Undecided},
        {"ruled out, a mebibyte read", {3, 1, 0, kMiB, 50 * kMiB}, V::Windows1252ThoughMostlyUtf8},
    };
    for (const JudgeCase& c : cases) {
        EXPECT_EQ(JudgeUtf8(c.evidence), c.verdict) << c.what;
    }
}

TEST(Utf8Judge, LeadBytesAreCountedInBlocksAndTheirTail) {
    // Every byte value once, then again shifted so that some fall in the tail after the blocks.
    std::string bytes;
    for (int b = 0; b < 256; ++b) {
        bytes.push_back(static_cast<char>(b));
    }
    bytes += bytes.substr(0, 250);
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    EXPECT_EQ(CountLeadBytes(data, 256), 64u);
    EXPECT_EQ(CountLeadBytes(data, bytes.size()), 64u + 58u);
    EXPECT_EQ(CountLeadBytes(data + 0xC0, 7), 7u);
}

} // namespace

namespace {

// The reader's outline of a guessed text carries the verdict: a text turned down says whether
// most of it was UTF-8 and where its first broken sequence stood, and the load's message says so.
TEST(Utf8Judge, TheOutlineTellsWhyATextIsTurnedDown) {
    const std::string letters(2000, 'x');
    std::string valid;
    for (int i = 0; i < 1000; ++i) {
        valid += "\xC3\xA9\r\n"; // é
    }
    struct Case {
        const char* what;
        std::string text;
        bool utf8;
        bool mostlyUtf8;
        unsigned long long firstBrokenLine;
    };
    const Case cases[] = {
        {"one broken at the end", "a;b\r\n" + valid + "\xC3", true, false, 0},
        {"one broken in the header", "a;b\xC3\r\n" + valid, false, true, 0},
        {"two broken past the header", "a;b\r\n" + valid + "\xE9\r\n\xE9", false, true, 1001},
        {"Windows-1252", "a;b\r\n" + letters + "\xE9\r\n\xE9", false, false, 1},
    };
    for (const Case& c : cases) {
        MemoryByteSource source(c.text);
        TextOutline outline;
        DecodeReport report;
        EXPECT_EQ(OutlineUtf8(source, {{TextEncoding::Utf8, 0}, true}, 4096, outline, report),
                  c.utf8)
            << c.what;
        EXPECT_EQ(report.mostlyUtf8TurnedDown, c.mostlyUtf8) << c.what;
        if (c.mostlyUtf8) {
            EXPECT_EQ(report.firstBrokenLine, c.firstBrokenLine) << c.what;
        }
        EXPECT_EQ(DetectTextLayout(source, TextEncoding::Auto).encoding,
                  c.utf8 ? TextEncoding::Utf8 : TextEncoding::Windows1252)
            << c.what;
    }
    LoadNotes notes;
    notes.mostlyUtf8ReadAsCp1252 = true;
    notes.firstBrokenUtf8Line = 1000;
    EXPECT_EQ(DescribeLoadNotes(notes),
              "Fichier lu en Windows-1252 : il est en grande partie en UTF-8 mais contient des "
              "s\u00e9quences UTF-8 invalides (premi\u00e8re : ligne 1001).");
}

} // namespace
