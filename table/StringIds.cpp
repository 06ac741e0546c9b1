// SPDX-License-Identifier: GPL-3.0-or-later
#include "table/StringIds.h"

#include "table/SeededHash.h"

// Gives each distinct text an id in order of first sight, through linear probing over a
// power-of-two slot array. Each slot packs the hash's upper 32 bits with id + 1, so 0 marks a free
// slot. A differing tag skips the text comparison. The table grows before an insert would fill
// more than half of it, and grow() doubles the array and places every slot again.
StringIds::StringIds(size_t expected) {
    size_t capacity = 16;
    // Power of two, at least twice expected: 20 expected gives 16 → 32 → 64.
    while (capacity < 2 * expected) {
        capacity *= 2;
    }
    slots_.assign(capacity, 0);
    texts_.reserve(expected);
}

std::pair<uint32_t, bool> StringIds::insert(std::string_view text) {
    // Growing here leaves a free slot, so the probe loop below always ends.
    if (2 * (texts_.size() + 1) > slots_.size()) {
        grow();
    }
    const uint64_t hash = HashBytes(text);
    const uint64_t tag = hash & 0xFFFFFFFF00000000ULL;
    const size_t mask = slots_.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        const uint64_t slot = slots_[i];
        if (slot == 0) {
            const auto id = static_cast<uint32_t>(texts_.size());
            slots_[i] = tag | (static_cast<uint64_t>(id) + 1);
            texts_.push_back(text);
            return {id, true};
        }
        if ((slot & 0xFFFFFFFF00000000ULL) == tag) {
            const auto id = static_cast<uint32_t>((slot & 0xFFFFFFFFULL) - 1);
            // Equal tags can still come from different texts, so the texts themselves decide.
            if (texts_[id] == text) {
                return {id, false};
            }
        }
    }
}

void StringIds::grow() {
    std::vector<uint64_t> old(slots_.size() * 2, 0);
    old.swap(slots_);
    const size_t mask = slots_.size() - 1;
    for (const uint64_t slot : old) {
        if (slot == 0) {
            continue;
        }
        const auto id = static_cast<uint32_t>((slot & 0xFFFFFFFFULL) - 1);
        // The slot keeps only the high hash bits, and the index comes from the low bits, so the
        // text is hashed again.
        size_t i = HashBytes(texts_[id]) & mask;
        while (slots_[i] != 0) {
            i = (i + 1) & mask;
        }
        slots_[i] = slot;
    }
}
