// SPDX-License-Identifier: GPL-3.0-or-later
#include "table/SeededHash.h"

#include "platform/RandomBytes.h"

#include <chrono>
#include <cstring>

namespace {

struct HashKey {
    uint64_t k0;
    uint64_t k1;
};

/// A fresh key for every run, from the system's random source: no table can be prepared so
/// that its texts pile up in one corner of a hash table.
HashKey drawKey() {
    uint64_t words[2] = {0, 0};
    if (!FillRandomBytes(words, sizeof words)) {
        // No random source at all: the clock and the process still differ from run to run.
        words[0] ^=
            static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
        words[1] ^= static_cast<uint64_t>(CurrentProcessNumber()) * 0x9E3779B97F4A7C15ULL ^
                    reinterpret_cast<uintptr_t>(&words);
    }
    return {words[0], words[1]};
}

const HashKey& runKey() {
    static const HashKey key = drawKey();
    return key;
}

constexpr uint64_t rotateLeft(uint64_t x, int bits) {
    return (x << bits) | (x >> (64 - bits));
}

// SipHash-1-3 under the run's key: a keyed function, so that the spread of the hashes cannot be
// steered by the data.
struct SipState {
    uint64_t v0, v1, v2, v3;

    static SipState keyed() {
        const HashKey& key = runKey();
        return {key.k0 ^ 0x736F6D6570736575ULL, key.k1 ^ 0x646F72616E646F6DULL,
                key.k0 ^ 0x6C7967656E657261ULL, key.k1 ^ 0x7465646279746573ULL};
    }
    void round() {
        v0 += v1;
        v1 = rotateLeft(v1, 13);
        v1 ^= v0;
        v0 = rotateLeft(v0, 32);
        v2 += v3;
        v3 = rotateLeft(v3, 16);
        v3 ^= v2;
        v0 += v3;
        v3 = rotateLeft(v3, 21);
        v3 ^= v0;
        v2 += v1;
        v1 = rotateLeft(v1, 17);
        v1 ^= v2;
        v2 = rotateLeft(v2, 32);
    }
    void absorb(uint64_t word) {
        v3 ^= word;
        round();
        v0 ^= word;
    }
    /// The whole words of the bytes taken in, and the rest with `last`'s top byte in one word.
    void absorbBytes(const char* data, size_t size, uint64_t last) {
        for (; size >= 8; size -= 8, data += 8) {
            absorb(load<uint64_t>(data));
        }
        absorb(last | rest(data, size));
    }
    /// The last 0 to 7 bytes in one word, the first lowest. Loads that overlap write the same
    /// bytes in the same places: names are short, and their few bytes are read in two or three
    /// loads rather than one at a time.
    static uint64_t rest(const char* data, size_t size) {
        if (size >= 4) {
            return load<uint32_t>(data) | load<uint32_t>(data + size - 4) << (8 * (size - 4));
        }
        if (size == 0) {
            return 0;
        }
        const auto byte = [data](size_t i) {
            return static_cast<uint64_t>(static_cast<unsigned char>(data[i])) << (8 * i);
        };
        return byte(0) | byte(size / 2) | byte(size - 1);
    }
    template <typename Word> static uint64_t load(const char* data) {
        Word word = 0;
        std::memcpy(&word, data, sizeof word);
        return word;
    }
    [[nodiscard]] uint64_t finish() const {
        SipState end = *this;
        end.v2 ^= 0xFF;
        end.round();
        end.round();
        end.round();
        return end.v0 ^ end.v1 ^ end.v2 ^ end.v3;
    }
};

} // namespace

uint64_t HashBytes(std::string_view bytes) noexcept {
    SipState state = SipState::keyed();
    state.absorbBytes(bytes.data(), bytes.size(), static_cast<uint64_t>(bytes.size()) << 56);
    return state.finish();
}

SeededHash::SeededHash() noexcept {
    const SipState state = SipState::keyed();
    v0_ = state.v0;
    v1_ = state.v1;
    v2_ = state.v2;
    v3_ = state.v3;
}

void SeededHash::add(std::string_view text) noexcept {
    // The text's last word holds its length in its top byte and the length follows in a word of
    // its own: read from the end, the words give back each text, so no two lists of texts are
    // taken in alike.
    SipState state{v0_, v1_, v2_, v3_};
    state.absorbBytes(text.data(), text.size(), static_cast<uint64_t>(text.size()) << 56);
    state.absorb(static_cast<uint64_t>(text.size()));
    v0_ = state.v0;
    v1_ = state.v1;
    v2_ = state.v2;
    v3_ = state.v3;
    ++texts_;
}

uint64_t SeededHash::value() const noexcept {
    SipState state{v0_, v1_, v2_, v3_};
    state.absorb(texts_);
    return state.finish();
}
