// SPDX-License-Identifier: GPL-3.0-or-later
// The key index of the suggestions: the keys a profile is found by (its words, compounds written
// as one word, pairs of words even with a slip), and table 2's profiles by key, so that a row of
// table 1 meets only the rows sharing a key with it, never all of them.
#pragma once

#include "merge/SuggestProfiles.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace suggest {

/// The keys a profile is found by, each once, in no particular order (`keys` is cleared first).
void keysOf(const Side& side, uint32_t profile, std::vector<uint64_t>& keys);

/// The keys of consecutive profiles of table 2, one profile's after the other's.
struct KeyList {
    uint32_t firstProfile = 0;
    std::vector<uint64_t> keys;
    std::vector<uint32_t> ends; // where each profile's keys end in `keys`
};

/// The keys of every profile of a side, worked out in `threads` consecutive parts.
[[nodiscard]] std::vector<KeyList> keyListsOf(const Side& side, int threads);

/// Table 2's profiles by key: an open-addressing table from each distinct key to its run of
/// profiles, the runs laid end to end in the table's order, each in ascending profile order.
/// A slot holds its key and where its run starts; the run ends where the next slot's starts.
class KeyIndex {
public:
    /// The keys of `lists` (in ascending profile order) whose top bit is `half`: the two halves
    /// of the keys can be indexed side by side.
    KeyIndex(const std::vector<KeyList>& lists, uint64_t half);

    /// The profiles holding a key, ascending.
    [[nodiscard]] std::span<const uint32_t> find(uint64_t key) const {
        for (size_t at = key & mask_;; at = (at + 1) & mask_) {
            if (keys_[at] == 0) {
                return {};
            }
            if (keys_[at] == key) {
                return std::span<const uint32_t>(profiles_).subspan(starts_[at],
                                                                    starts_[at + 1] - starts_[at]);
            }
        }
    }
    /// Fetches where a key would be found, ahead of its find().
    void prefetchSlot(uint64_t key) const {
        __builtin_prefetch(&keys_[key & mask_]);
        __builtin_prefetch(&starts_[key & mask_]);
    }

private:
    static constexpr size_t kAhead = 16;

    [[nodiscard]] static size_t reckonDistinct(const std::vector<KeyList>& lists, uint64_t half);
    [[nodiscard]] size_t countKeys(const std::vector<KeyList>& lists, uint64_t half);
    void fillRuns(const std::vector<KeyList>& lists, uint64_t half, size_t total);
    /// The slot holding a key, or the empty one where it would go (no key is 0).
    [[nodiscard]] size_t probe(uint64_t key) const {
        size_t at = key & mask_;
        while (keys_[at] != 0 && keys_[at] != key) {
            at = (at + 1) & mask_;
        }
        return at;
    }
    void grow();

    std::vector<uint32_t> profiles_; // of each entry, in key order
    std::vector<uint64_t> keys_;     // of each slot, 0 when empty
    std::vector<uint32_t> starts_;   // of each slot's run, and the end of the last
    size_t mask_ = 0;
};

/// The key index in two halves by the keys' top bit, built side by side on two threads.
class SplitKeyIndex {
public:
    SplitKeyIndex(const std::vector<KeyList>& lists, int threads);
    [[nodiscard]] std::span<const uint32_t> find(uint64_t key) const {
        return halves_[key >> 63]->find(key);
    }
    void prefetchSlot(uint64_t key) const { halves_[key >> 63]->prefetchSlot(key); }

private:
    std::array<std::optional<KeyIndex>, 2> halves_;
};

} // namespace suggest
