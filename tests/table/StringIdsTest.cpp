// SPDX-License-Identifier: GPL-3.0-or-later
#include "table/StringIds.h"

#include <algorithm>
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

/// The unseeded hash the table once used (FNV-1a and a final mix).
uint64_t unseededHash(std::string_view bytes) {
    uint64_t hash = 1469598103934665603ULL;
    for (const char byte : bytes) {
        hash = (hash ^ static_cast<unsigned char>(byte)) * 1099511628211ULL;
    }
    hash ^= hash >> 29;
    hash *= 0xBF58476D1CE4E5B9ULL;
    return hash ^ (hash >> 32);
}

// Texts chosen so that the unseeded hash sends them all to one slot of a 4,096-slot table must
// spread under the run's keyed hash as ordinary texts do.
TEST(HashBytes, TextsCraftedAgainstAnUnseededHashStillSpread) {
    constexpr uint64_t kSlots = 4096;
    std::mt19937 random(3);
    std::vector<std::string> crafted;
    while (crafted.size() < 512) {
        std::string text(10, 'A');
        for (char& letter : text) {
            letter = static_cast<char>('A' + random() % 26);
        }
        if ((unseededHash(text) & (kSlots - 1)) == 0) {
            crafted.push_back(text);
        }
    }
    std::unordered_map<uint64_t, int> perSlot;
    int fullest = 0;
    for (const auto& text : crafted) {
        fullest = std::max(fullest, ++perSlot[HashBytes(text) & (kSlots - 1)]);
    }
    // 512 texts over 4,096 slots: a slot holding eight of them would be a one-in-a-billion event.
    EXPECT_LE(fullest, 7);
    EXPECT_EQ(HashBytes(crafted[0]), HashBytes(std::string(crafted[0])));
}

} // namespace
