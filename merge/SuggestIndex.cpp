// SPDX-License-Identifier: GPL-3.0-or-later
#include "merge/SuggestIndex.h"

#include "table/LargePages.h"
#include "table/SeededHash.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace suggest {

namespace {

/// A word's hash under the run's key; 0 for no word.
uint64_t wordHash(std::string_view word) {
    return word.empty() ? 0 : HashBytes(word) | 1;
}

/// Spreads the bits of a 64-bit value over all of them.
uint64_t mixed(uint64_t h) {
    h ^= h >> 31;
    h *= 0xBF58476D1CE4E5B9ULL;
    h ^= h >> 29;
    h *= 0x94D049BB133111EBULL;
    return h ^ (h >> 32);
}

/// A key from a tag and two word hashes, the same whichever comes first; 0 when one is 0. Only
/// keyed hashes go in, so the keys are as far from the data's reach as the hashes are.
uint64_t pairKey(char tag, uint64_t x, uint64_t y) {
    if (x == 0 || y == 0) {
        return 0;
    }
    const uint64_t low = std::min(x, y);
    const uint64_t high = std::max(x, y);
    return mixed(mixed(low ^ static_cast<uint64_t>(static_cast<unsigned char>(tag))) + high);
}

struct WordForms {
    int slot = 0;
    int position = 0;
    uint64_t whole = 0; // hash of the word, doubled letters written once
    uint64_t head = 0;  // of its first three letters when it is longer, else 0
    uint64_t tail = 0;  // of its last three
};

/// The hashed words of a profile, and its compounds written as one word, with the days its
/// fields name.
struct ProfileWords {
    std::array<WordForms, 4 * (kMaxWords + 1)> forms;
    size_t formCount = 0;
    std::array<uint64_t, 4> dates{};
    size_t dateCount = 0;
};

void readWords(const Side& side, uint32_t profile, ProfileWords& out) {
    for (size_t k = 0; k < side.slotCount(); ++k) {
        const FieldView field = side.field(profile, k);
        if (field.date != 0) {
            out.dates[out.dateCount++] = static_cast<uint64_t>(field.date) << 1 | 1;
        }
        for (int w = 0; w <= field.wordCount; ++w) {
            std::string_view whole;
            if (w < field.wordCount) {
                whole = field.plain(w);
            } else if (field.wordCount > 1) {
                whole = field.squeezed;
            }
            if (whole.size() >= 2) {
                WordForms& form = out.forms[out.formCount++];
                form = {static_cast<int>(k), w, wordHash(whole), 0, 0};
                if (whole.size() >= 4) {
                    form.head = wordHash(whole.substr(0, 3));
                    form.tail = wordHash(whole.substr(whole.size() - 3));
                }
            }
        }
    }
}

/// The keys of the words: each word, with a date, and pairs of words found together even with a
/// slip in one of them or in both (words of two slots when there are several, else two words of
/// the one field).
void addWordKeys(const ProfileWords& words, std::vector<uint64_t>& keys) {
    bool severalSlots = false;
    for (size_t i = 0; i < words.formCount; ++i) {
        severalSlots = severalSlots || words.forms[i].slot != words.forms[0].slot;
    }
    const auto add = [&](char tag, uint64_t x, uint64_t y) {
        const uint64_t key = pairKey(tag, x, y);
        if (key != 0) {
            keys.push_back(key);
        }
    };
    constexpr uint64_t kAlone = 1;
    for (size_t i = 0; i < words.formCount; ++i) {
        const WordForms& u = words.forms[i];
        add('w', u.whole, kAlone);
        if (words.formCount == 1) {
            // A lone word: found by its head or tail despite a slip.
            add('h', u.head, kAlone);
            add('t', u.tail, kAlone);
        }
        for (size_t d = 0; d < words.dateCount; ++d) {
            add('y', u.whole, words.dates[d]);
        }
        for (size_t j = i + 1; j < words.formCount; ++j) {
            const WordForms& v = words.forms[j];
            const bool pairable = severalSlots ? u.slot != v.slot : u.position != v.position;
            if (!pairable) {
                continue;
            }
            add('a', u.whole, v.whole);
            add('b', u.whole, v.head);
            add('b', v.whole, u.head);
            add('c', u.whole, v.tail);
            add('c', v.whole, u.tail);
            add('d', u.head, v.head);
            add('e', u.tail, v.tail);
        }
    }
}

/// Key lists longer than this are sorted to drop the keys met twice.
constexpr size_t kKeysDroppedInPlace = 48;

/// Each key once; their order is of no use. The usual few are compared with those kept, with
/// no branch the processor cannot foresee; a long list is sorted.
void dropRepeatedKeys(std::vector<uint64_t>& keys) {
    if (keys.size() > kKeysDroppedInPlace) {
        std::sort(keys.begin(), keys.end());
        keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
        return;
    }
    size_t kept = 0;
    for (size_t i = 0; i < keys.size(); ++i) {
        bool seen = false;
        for (size_t j = 0; j < kept; ++j) {
            seen = seen || keys[j] == keys[i];
        }
        if (!seen) {
            keys[kept++] = keys[i];
        }
    }
    keys.resize(kept);
}

} // namespace

void keysOf(const Side& side, uint32_t profile, std::vector<uint64_t>& keys) {
    keys.clear();
    ProfileWords words;
    readWords(side, profile, words);
    addWordKeys(words, keys);
    dropRepeatedKeys(keys);
}

std::vector<KeyList> keyListsOf(const Side& side, int threads) {
    std::vector<KeyList> lists(static_cast<size_t>(threads));
    inParts(side.profileCount(), threads, [&](size_t part, size_t begin, size_t end) {
        KeyList& list = lists[part];
        list.firstProfile = static_cast<uint32_t>(begin);
        list.ends.reserve(end - begin);
        // Address space for more keys than names usually give: only the pages written count,
        // and the list is never copied as it grows.
        ReserveOnLargePages(list.keys, (end - begin) * 48);
        std::vector<uint64_t> keys;
        for (auto profile = static_cast<uint32_t>(begin); profile < end; ++profile) {
            keysOf(side, profile, keys);
            list.keys.insert(list.keys.end(), keys.begin(), keys.end());
            list.ends.push_back(static_cast<uint32_t>(list.keys.size()));
        }
    });
    return lists;
}

KeyIndex::KeyIndex(const std::vector<KeyList>& lists, uint64_t half) {
    // Counted, then laid out, then filled backwards from each run's end: no sort, and no
    // count kept beside the start.
    const size_t total = countKeys(lists, half);
    uint32_t end = 0;
    for (size_t at = 0; at < keys_.size(); ++at) {
        end += starts_[at];
        starts_[at] = end;
    }
    starts_.back() = end;
    fillRuns(lists, half, total);
}

/// Sets each distinct key of the half in a slot with its number of profiles in starts_;
/// returns the number of keys of the half.
size_t KeyIndex::countKeys(const std::vector<KeyList>& lists, uint64_t half) {
    // Slots for the keys the lists are reckoned to hold, so that they seldom have to grow
    // (growing holds the old slots and the new at once).
    size_t slots = 16;
    const size_t reckoned = reckonDistinct(lists, half);
    while (slots < 2 * (reckoned + reckoned / 32)) {
        slots *= 2;
    }
    // Looked up at random for every profile of table 1: in large pages, a lookup seldom
    // misses the processor's cache of page addresses, and the room is mapped in few faults.
    ReserveOnLargePages(keys_, slots);
    ReserveOnLargePages(starts_, slots + 1);
    keys_.assign(slots, 0);
    starts_.assign(slots + 1, 0);
    mask_ = slots - 1;
    size_t total = 0;
    size_t distinct = 0;
    for (const KeyList& list : lists) {
        const size_t count = list.keys.size();
        for (size_t i = 0; i < count; ++i) {
            // Keys land anywhere in the slots: each one's slot is fetched well ahead.
            if (i + kAhead < count) {
                prefetchSlot(list.keys[i + kAhead]);
            }
            const uint64_t key = list.keys[i];
            if (key >> 63 != half) {
                continue;
            }
            ++total;
            const size_t at = probe(key);
            distinct += keys_[at] == 0 ? 1 : 0;
            keys_[at] = key;
            ++starts_[at];
            if (2 * distinct > keys_.size()) {
                grow();
            }
        }
    }
    return total;
}

/// With starts_ at each run's end, writes every profile of the half into its key's run, going
/// backwards so that each run ends up ascending and starts_ at its start.
void KeyIndex::fillRuns(const std::vector<KeyList>& lists, uint64_t half, size_t total) {
    const auto ours = [half](uint64_t key) { return key >> 63 == half; };
    ReserveOnLargePages(profiles_, total);
    profiles_.resize(total);
    for (auto list = lists.rbegin(); list != lists.rend(); ++list) {
        for (size_t i = list->ends.size(); i-- > 0;) {
            const uint32_t profile = list->firstProfile + static_cast<uint32_t>(i);
            const uint32_t from = i == 0 ? 0 : list->ends[i - 1];
            for (uint32_t k = list->ends[i]; k-- > from;) {
                if (k >= kAhead && ours(list->keys[k - kAhead])) {
                    prefetchSlot(list->keys[k - kAhead]);
                }
                if (ours(list->keys[k])) {
                    profiles_[--starts_[probe(list->keys[k])]] = profile;
                }
            }
        }
    }
}

/// About how many distinct keys of one half the lists hold, from the share of a bitmap of
/// their hashes left unset (linear counting, within a few percent up to millions of keys);
/// 0 when too many keys fill it to tell.
size_t KeyIndex::reckonDistinct(const std::vector<KeyList>& lists, uint64_t half) {
    constexpr size_t kBits = size_t{1} << 23;
    std::vector<uint64_t> bitmap(kBits / 64, 0);
    for (const KeyList& list : lists) {
        for (const uint64_t key : list.keys) {
            if (key >> 63 == half) {
                const uint64_t bit = (key >> 40) & (kBits - 1);
                bitmap[bit / 64] |= uint64_t{1} << (bit % 64);
            }
        }
    }
    size_t set = 0;
    for (const uint64_t word : bitmap) {
        set += static_cast<size_t>(std::popcount(word));
    }
    const size_t unset = kBits - set;
    if (unset < kBits / 64) {
        return 0;
    }
    const double share = static_cast<double>(unset) / static_cast<double>(kBits);
    return static_cast<size_t>(-static_cast<double>(kBits) * std::log(share));
}

/// Twice the slots, the keys counted so far moved with their counts.
void KeyIndex::grow() {
    const std::vector<uint64_t> oldKeys = std::move(keys_);
    const std::vector<uint32_t> oldCounts = std::move(starts_);
    keys_.assign(2 * oldKeys.size(), 0);
    starts_.assign(2 * oldKeys.size() + 1, 0);
    mask_ = keys_.size() - 1;
    for (size_t at = 0; at < oldKeys.size(); ++at) {
        if (oldKeys[at] != 0) {
            const size_t to = probe(oldKeys[at]);
            keys_[to] = oldKeys[at];
            starts_[to] = oldCounts[at];
        }
    }
}

SplitKeyIndex::SplitKeyIndex(const std::vector<KeyList>& lists, int threads) {
    inParts(2, threads, [&](size_t, size_t begin, size_t end) {
        for (size_t half = begin; half < end; ++half) {
            halves_[half].emplace(lists, half);
        }
    });
}

} // namespace suggest
