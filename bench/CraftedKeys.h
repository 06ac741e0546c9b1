// Tables whose merge keys were chosen to pile up in one corner of a hash table under the
// unseeded hash the table of distinct texts once used, and ordinary tables of the same shape.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

/// The unseeded hash the merge index and the table of distinct texts once used (FNV-1a and a
/// final mix), kept to craft keys against it.
[[nodiscard]] uint64_t UnseededHash(std::string_view bytes) noexcept;

struct KeyTablesText {
    std::string table1; // Cle;Nom: every key once
    std::string table2; // CLE;Badge: the same keys in another order
};

/// Two tables of `rows` rows keyed by twelve capital letters. Crafted keys hash (under
/// UnseededHash, as the merge joins a one-slot key) into the first 512 slots of any table of up
/// to a million slots; ordinary keys are random letters.
[[nodiscard]] KeyTablesText GenerateKeyTables(uint64_t rows, bool crafted, uint64_t seed);
