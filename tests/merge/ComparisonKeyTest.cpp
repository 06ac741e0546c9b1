// SPDX-License-Identifier: GPL-3.0-or-later
#include "merge/ComparisonKey.h"
#include "support/ReferenceComparisonKey.h"

#include <gtest/gtest.h>
#include <random>

namespace {

// From the cases below: the first flag removes spaces, and the second replaces the thirteen
// special bytes. The third keeps only the first word, and slot 1 ignores it.
constexpr KeyOptions kAll{true, true, false};
constexpr KeyOptions kNone{false, false, false};
constexpr KeyOptions kSpecialOnly{false, true, false};
constexpr KeyOptions kFirstWordOnly{false, false, true};
constexpr KeyOptions kAllAndFirstWord{true, true, true};

struct KeyCase {
    const char* name;
    std::string text;
    int slot;
    KeyOptions options;
    std::string key;
};

class KeyCases : public testing::TestWithParam<KeyCase> {};

// The production builder and the reference are held to the same expected key.
TEST_P(KeyCases, BuildsTheKey) {
    const KeyCase& c = GetParam();
    EXPECT_EQ(BuildComparisonKey(c.text, c.slot, c.options), c.key);
    EXPECT_EQ(ReferenceComparisonKey(c.text, c.slot, c.options), c.key);
}

// Replacing comes before upper-casing and space removal, so "Jean_Pierre" under kAll ends as
// JEANPIERRE. Only a-z are upper-cased, so accented bytes stay as they are unless replaced. Tab
// and the 0xA0 byte count neither as spaces nor as word breaks.
INSTANTIATE_TEST_SUITE_P(
    ComparisonKey, KeyCases,
    testing::Values(KeyCase{"HyphenatedNameAll", "H\xE9l\xE8ne-Marie", 1, kAll, "HELENEMARIE"},
                    KeyCase{"FirstWordSlot2", "H\xE9l\xE8ne-Marie", 2, kAllAndFirstWord, "HELENE"},
                    KeyCase{"FirstWordIgnoredOnSlot1", "H\xE9l\xE8ne-Marie", 1, kAllAndFirstWord,
                            "HELENEMARIE"},
                    KeyCase{"FirstWordWithoutReplacing", "H\xE9l\xE8ne-Marie", 2, kFirstWordOnly,
                            "H\xE9L\xE8NE-MARIE"},
                    KeyCase{"LeadingSpacesSkipped", "  Dupont Jean", 2, kFirstWordOnly, "DUPONT"},
                    KeyCase{"UnderscoreBecomesSpace", "Jean_Pierre", 1, kSpecialOnly,
                            "JEAN PIERRE"},
                    KeyCase{"HyphenBecomesSpace", "Jean-Pierre", 1, kSpecialOnly, "JEAN PIERRE"},
                    KeyCase{"NoOptionKeepsHyphen", "Jean-Pierre", 1, kNone, "JEAN-PIERRE"},
                    KeyCase{"NoOptionKeepsGrave", "Lef\xE8vre", 1, kNone, "LEF\xE8VRE"},
                    KeyCase{"GraveReplaced", "Lef\xE8vre", 1, kSpecialOnly, "LEFEVRE"},
                    KeyCase{"CapitalAccentStays", "\xC9lodie", 1, kAll, "\xC9LODIE"},
                    KeyCase{"QuotesBecomeSpaces", "\"Martin\"", 1, kSpecialOnly, " MARTIN "},
                    KeyCase{"QuotesRemovedWithSpaces", "\"Martin\"", 1, kAll, "MARTIN"},
                    KeyCase{"EmptyStaysEmpty", "", 3, kAll, ""},
                    KeyCase{"SpacesOnlyRemoved", "   ", 1, kAll, ""},
                    KeyCase{"SpacesOnlyFirstWord", "   ", 2, kFirstWordOnly, ""},
                    KeyCase{"SpacesOnlyKept", "   ", 1, kNone, "   "},
                    KeyCase{"TrailingSpaceMatters", "Dupont ", 1, kNone, "DUPONT "},
                    KeyCase{"CircumflexEStays", "F\xEAte", 1, kAll, "F\xEATE"},
                    KeyCase{"SaintExuperySlot2", "Saint-Exup\xE9ry", 2, kAllAndFirstWord, "SAINT"},
                    KeyCase{"TabIsNoSpace", "a\tb c", 1, kAll, "A\tBC"},
                    KeyCase{"TabIsNoWordBreak", "a\tb c", 2, kFirstWordOnly, "A\tB"},
                    KeyCase{"NoBreakSpaceStays",
                            "a\xA0"
                            "b",
                            1, kAll,
                            "A\xA0"
                            "B"},
                    KeyCase{"AllThirteenReplaced", "\xE8\xE9\xE0\xE7\xE2\xEB\xF9\xF4\xEE\xEF_-\"",
                            1, kSpecialOnly, "EEACAEUOII   "}),
    [](const testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

// Over all 256 bytes: exactly the thirteen bytes are replaced, only a-z are upper-cased.
TEST(ComparisonKey, EveryByteValue) {
    // These are the same thirteen bytes as in the AllThirteenReplaced case. upper mirrors the
    // ASCII-only upper-casing the key applies.
    const std::string replaced = "\xE8\xE9\xE0\xE7\xE2\xEB\xF9\xF4\xEE\xEF_-\"";
    const auto upper = [](unsigned char byte) -> unsigned char {
        return (byte >= 'a' && byte <= 'z') ? byte - 0x20 : byte;
    };
    // For each single byte: ReplacementOf must change exactly the listed bytes. With no options
    // the key is the upper-cased byte; with kSpecialOnly it is the replacement, upper-cased.
    for (int value = 0; value < 256; ++value) {
        const auto byte = static_cast<unsigned char>(value);
        const std::string text(1, static_cast<char>(byte));
        const bool special = replaced.find(static_cast<char>(byte)) != std::string::npos;
        EXPECT_EQ(ReplacementOf(byte) != byte, special) << value;
        EXPECT_EQ(BuildComparisonKey(text, 1, kNone),
                  std::string(1, static_cast<char>(upper(byte))))
            << value;
        EXPECT_EQ(BuildComparisonKey(text, 1, kSpecialOnly),
                  std::string(1, static_cast<char>(upper(ReplacementOf(byte)))))
            << value;
    }
}

TEST(ComparisonKey, KeysAgreeOnlyWhenEqualByteForByte) {
    // Two texts match only if their keys are identical. The cases show a trailing space breaking a
    // match under kNone, a capital accent never meeting its lower-case form, and blanks-only text
    // meeting the empty text under kAll.
    auto agree = [](const std::string& a, const std::string& b, int slot, KeyOptions options) {
        return BuildComparisonKey(a, slot, options) == BuildComparisonKey(b, slot, options);
    };
    EXPECT_TRUE(agree("dupont", "DUPONT", 1, kNone));
    EXPECT_FALSE(agree("Dupont ", "Dupont", 1, kNone));
    EXPECT_FALSE(agree("\xE9", "\xC9", 1, kAll));
    EXPECT_TRUE(agree("Jean-Pierre", "Jean Pierre", 1, kSpecialOnly));
    EXPECT_FALSE(agree("Jean-Pierre", "JeanPierre", 1, kSpecialOnly));
    EXPECT_TRUE(agree("Jean_Pierre", "JeanPierre", 1, kAll));
    EXPECT_TRUE(agree("Marie Claire", "Marie", 2, kFirstWordOnly));
    EXPECT_FALSE(agree("Marie Claire", "Marie", 1, kFirstWordOnly));
    EXPECT_TRUE(agree("   ", "", 1, kAll));
}

// The one-pass key used by the merge must equal the four steps one after the other for every
// text and option.
TEST(ComparisonKey, OnePassEqualsTheFourSteps) {
    // The count of 14 takes in the literal's terminating NUL after its thirteen characters, so the
    // generated texts can also contain zero bytes.
    const std::string alphabet = std::string("aZ \t\xA0_-\"\xE9\xC9\xEA\xE7x", 14);
    // The fixed seed makes every run draw the same 20000 cases. Each case has 0 to 8 bytes, one of
    // the 8 option combinations and a slot from 1 to 4.
    std::mt19937 random(5);
    for (int round = 0; round < 20000; ++round) {
        std::string text;
        for (unsigned k = random() % 9; k > 0; --k) {
            text.push_back(alphabet[random() % alphabet.size()]);
        }
        const unsigned bits = random() % 8;
        const KeyOptions options{(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0};
        const int slot = 1 + static_cast<int>(random() % 4);
        // Starting from "prefix" checks that AppendComparisonKey adds to the end and keeps what
        // the string already held.
        std::string onePass = "prefix";
        AppendComparisonKey(text, slot, options, onePass);
        ASSERT_EQ(onePass, "prefix" + ReferenceComparisonKey(text, slot, options))
            << text << " slot " << slot << " options " << bits;
    }
}

} // namespace
