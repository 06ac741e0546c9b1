#include "table/StringIds.h"

#include <gtest/gtest.h>
#include <random>
#include <string>
#include <unordered_map>

namespace {

// Ids must be first-sight order and survive the table's growth, whatever the texts.
TEST(StringIds, NumbersDistinctTextsInOrderOfFirstSightAcrossGrowth) {
    std::mt19937 random(9);
    std::vector<std::string> texts;
    for (int i = 0; i < 50000; ++i) {
        texts.push_back(std::to_string(random() % 20000) + (i % 7 == 0 ? "" : "x"));
    }
    texts.push_back("");
    texts.push_back(std::string(1, '\0'));
    StringIds ids(4);
    std::unordered_map<std::string, uint32_t> expected;
    for (const auto& text : texts) {
        const auto [id, added] = ids.insert(text);
        const auto [it, isNew] = expected.try_emplace(text, static_cast<uint32_t>(expected.size()));
        ASSERT_EQ(added, isNew) << text;
        ASSERT_EQ(id, it->second) << text;
    }
    EXPECT_EQ(ids.texts().size(), expected.size());
}

} // namespace
