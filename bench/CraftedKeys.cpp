#include "bench/CraftedKeys.h"

#include <algorithm>
#include <cstring>
#include <random>
#include <unordered_set>
#include <vector>

uint64_t UnseededHash(std::string_view bytes) noexcept {
    uint64_t hash = 1469598103934665603ULL;
    for (const char byte : bytes) {
        hash = (hash ^ static_cast<unsigned char>(byte)) * 1099511628211ULL;
    }
    hash ^= hash >> 29;
    hash *= 0xBF58476D1CE4E5B9ULL;
    return hash ^ (hash >> 32);
}

namespace {

constexpr size_t kKeyLength = 12;
// The merge index of a table of 50,000 to 500,000 rows has 2^17 to 2^20 slots: keys whose hash
// has its low 20 bits below 512 all start their probe in the first 512 slots.
constexpr uint64_t kLowBits = (uint64_t{1} << 20) - 1;
constexpr uint64_t kCorner = 512;

/// The merge's one-slot joined key: the key's length in four bytes, then the key.
uint64_t joinedKeyHash(const std::string& key) {
    std::string joined(4, '\0');
    const auto length = static_cast<uint32_t>(key.size());
    std::memcpy(joined.data(), &length, sizeof length);
    return UnseededHash(joined + key);
}

std::string randomKey(std::mt19937_64& random) {
    std::string key(kKeyLength, 'A');
    for (char& letter : key) {
        letter = static_cast<char>('A' + random() % 26);
    }
    return key;
}

} // namespace

KeyTablesText GenerateKeyTables(uint64_t rows, bool crafted, uint64_t seed) {
    std::mt19937_64 random(seed);
    std::vector<std::string> keys;
    std::unordered_set<std::string> seen;
    keys.reserve(rows);
    while (keys.size() < rows) {
        std::string key = randomKey(random);
        if (crafted && (joinedKeyHash(key) & kLowBits) >= kCorner) {
            continue;
        }
        if (seen.insert(key).second) {
            keys.push_back(std::move(key));
        }
    }
    KeyTablesText tables;
    tables.table1 = "Cle;Nom\r\n";
    for (size_t i = 0; i < keys.size(); ++i) {
        tables.table1 += keys[i] + ";Nom" + std::to_string(i) + "\r\n";
    }
    std::shuffle(keys.begin(), keys.end(), random);
    tables.table2 = "CLE;Badge\r\n";
    for (size_t i = 0; i < keys.size(); ++i) {
        tables.table2 += keys[i] + ";B" + std::to_string(i) + "\r\n";
    }
    return tables;
}
