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
