#include "table/StringIds.h"

#include <chrono>
#include <cstring>
#include <sys/random.h>
#include <unistd.h>

namespace {

struct HashKey {
    uint64_t k0;
    uint64_t k1;
};

/// A fresh key for every run, from the system's random source: no table can be prepared so
/// that its texts pile up in one corner of a hash table.
HashKey drawKey() {
    uint64_t words[2] = {0, 0};
    auto* bytes = reinterpret_cast<unsigned char*>(words);
    size_t got = 0;
    while (got < sizeof words) {
        const ssize_t n = ::getrandom(bytes + got, sizeof words - got, 0);
        if (n <= 0) {
            break;
        }
        got += static_cast<size_t>(n);
    }
    if (got < sizeof words) {
        // No random source at all: the clock and the process still differ from run to run.
        words[0] ^=
            static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
        words[1] ^= static_cast<uint64_t>(::getpid()) * 0x9E3779B97F4A7C15ULL ^
                    reinterpret_cast<uintptr_t>(&got);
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

struct SipState {
    uint64_t v0, v1, v2, v3;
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
};

} // namespace

uint64_t HashBytes(std::string_view bytes) noexcept {
    // SipHash-1-3 under the run's key: a keyed function, so that the spread of the hashes
    // cannot be steered by the data.
    const HashKey& key = runKey();
    SipState state{key.k0 ^ 0x736F6D6570736575ULL, key.k1 ^ 0x646F72616E646F6DULL,
                   key.k0 ^ 0x6C7967656E657261ULL, key.k1 ^ 0x7465646279746573ULL};
    const char* data = bytes.data();
    size_t left = bytes.size();
    for (; left >= 8; left -= 8, data += 8) {
        uint64_t word = 0;
        std::memcpy(&word, data, 8);
        state.absorb(word);
    }
    uint64_t last = static_cast<uint64_t>(bytes.size()) << 56;
    for (size_t i = 0; i < left; ++i) {
        last |= static_cast<uint64_t>(static_cast<unsigned char>(data[i])) << (8 * i);
    }
    state.absorb(last);
    state.v2 ^= 0xFF;
    state.round();
    state.round();
    state.round();
    return state.v0 ^ state.v1 ^ state.v2 ^ state.v3;
}

StringIds::StringIds(size_t expected) {
    size_t capacity = 16;
    while (capacity < 2 * expected) {
        capacity *= 2;
    }
    slots_.assign(capacity, 0);
    texts_.reserve(expected);
}

std::pair<uint32_t, bool> StringIds::insert(std::string_view text) {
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
        size_t i = HashBytes(texts_[id]) & mask;
        while (slots_[i] != 0) {
            i = (i + 1) & mask;
        }
        slots_[i] = slot;
    }
}
