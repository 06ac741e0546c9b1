// SPDX-License-Identifier: GPL-3.0-or-later
#include "table/SeededHash.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Texts = std::vector<std::string>;

uint64_t hashOf(const Texts& texts) {
    SeededHash hash;
    for (const std::string& text : texts) {
        hash.add(text);
    }
    return hash.value();
}

struct CutCase {
    const char* what;
    Texts one;
    Texts other;
};

class TextsCutApart : public testing::TestWithParam<CutCase> {};

// The same bytes cut into other texts are other rows: a hash blind to the cut would make them
// collide whatever the key, and a table could be written so that all its rows do.
TEST_P(TextsCutApart, HashApart) {
    const CutCase& c = GetParam();
    EXPECT_NE(hashOf(c.one), hashOf(c.other)) << c.what;
    EXPECT_EQ(hashOf(c.one), hashOf(Texts(c.one))) << c.what;
}

const CutCase kCuts[] = {
    {"letter moved across the cut", {"ab", "c"}, {"a", "bc"}},
    {"empty text first or last", {"", "x"}, {"x", ""}},
    {"one empty text or none", {""}, {}},
    {"a word-long text and an empty one", {"abcdefgh", ""}, {"abcdefgh"}},
    {"a nul byte or nothing", {std::string(1, '\0')}, {""}},
    {"a trailing nul byte", {"ab", std::string(1, '\0')}, {std::string("ab\0", 3)}},
    {"length written as letters", {"abcdefg", "h"}, {"abcdefgh", ""}},
    {"long texts cut after a word",
     {"Jean-Pierre", "Marie-Christine"},
     {"Jean-Pierre Marie", "-Christine"}},
};
INSTANTIATE_TEST_SUITE_P(SeededHash, TextsCutApart, testing::ValuesIn(kCuts));

} // namespace

namespace {

// Every byte of a text of any length reaches the hash, whether it falls in a whole word or in
// the short rest after the last one: texts one byte apart hash apart.
TEST(SeededHash, EveryByteOfATextCounts) {
    for (size_t length = 1; length <= 24; ++length) {
        std::string text;
        for (size_t i = 0; i < length; ++i) {
            text += static_cast<char>('a' + i);
        }
        const uint64_t whole = HashBytes(text);
        const uint64_t asRow = hashOf({text});
        for (size_t at = 0; at < length; ++at) {
            std::string other = text;
            other[at] = '\xE9'; // é
            EXPECT_NE(HashBytes(other), whole) << length << " bytes, byte " << at;
            EXPECT_NE(hashOf({other}), asRow) << length << " bytes, byte " << at;
        }
        EXPECT_NE(HashBytes(text.substr(0, length - 1)), whole) << length << " bytes";
    }
}

} // namespace
