// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench/CraftedKeys.h"

#include "bench/BenchData.h"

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

namespace {

constexpr uint64_t kFnvBasis = 0xCBF29CE484222325ULL;
constexpr uint64_t kFnvPrime = 0x100000001B3ULL;

uint64_t fnvBytes(uint64_t h, std::string_view bytes) {
    for (const char c : bytes) {
        h = (h ^ static_cast<unsigned char>(c)) * kFnvPrime;
    }
    return h;
}

/// The former row hash's mark after each cell.
uint64_t closeCell(uint64_t h) {
    return (h ^ 0x1FF) * kFnvPrime;
}

/// The i-th ending (i >= 2): the bits of i after its leading one, a blank for 0 and a full stop
/// for 1.
std::string ending(uint32_t i) {
    std::string out;
    for (int bit = 30 - __builtin_clz(i); bit >= 0; --bit) {
        out += ((i >> bit) & 1) != 0 ? '.' : ' ';
    }
    return out;
}

/// The first two fields of each data line of a generated table.
std::vector<std::pair<std::string_view, std::string_view>> names(std::string_view table) {
    std::vector<std::pair<std::string_view, std::string_view>> out;
    size_t at = table.find("\r\n") + 2;
    while (at < table.size()) {
        const size_t end = table.find("\r\n", at);
        const std::string_view line = table.substr(at, end - at);
        const size_t first = line.find(';');
        const size_t second = line.find(';', first + 1);
        out.emplace_back(line.substr(0, first), line.substr(first + 1, second - first - 1));
        at = end + 2;
    }
    return out;
}

std::string peopleTable(std::string_view header, std::string_view generated, bool crafted) {
    const auto people = names(generated);
    // The slots the suggestions numbered these rows in: twice the rows, to a power of two.
    uint64_t slots = 16;
    while (slots < 2 * people.size()) {
        slots *= 2;
    }
    constexpr uint64_t kCorner = 1024;
    std::string out(header);
    for (const auto& [nom, prenom] : people) {
        out.append(nom).append(";").append(prenom);
        if (crafted) {
            const uint64_t before = fnvBytes(closeCell(fnvBytes(kFnvBasis, nom)), prenom);
            for (uint32_t i = 2;; ++i) {
                const std::string tail = ending(i);
                uint64_t h = closeCell(fnvBytes(before, tail));
                h ^= h >> 29;
                if ((h & (slots - 1)) < kCorner) {
                    out += tail;
                    break;
                }
            }
        }
        out += "\r\n";
    }
    return out;
}

} // namespace

uint64_t UnseededRowHash(const std::vector<std::string_view>& cells) noexcept {
    uint64_t h = kFnvBasis;
    for (const std::string_view cell : cells) {
        h = closeCell(fnvBytes(h, cell));
    }
    return h ^ (h >> 29);
}

PeopleTablesText GeneratePeopleTables(size_t rows, bool crafted, uint64_t seed) {
    const MergeTablesText generated = GenerateMergeTables(rows, seed);
    return {peopleTable("Nom;Pr\xE9nom\r\n", generated.table1, crafted), // Prénom
            peopleTable("NOM;PRENOM\r\n", generated.table2, crafted)};
}
