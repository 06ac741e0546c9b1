// SPDX-License-Identifier: GPL-3.0-or-later
// Tables whose merge keys were chosen to pile up in one corner of a hash table under the
// unseeded hash the table of distinct texts once used, tables of people whose rows pile up under
// the unseeded hash the suggestions once numbered their rows by, and ordinary tables of the same
// shapes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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

/// The unseeded hash the suggestions once numbered a table's rows by: FNV-1a over each compared
/// cell and a mark after it, then a fold of the high bits; kept to craft rows against it.
[[nodiscard]] uint64_t UnseededRowHash(const std::vector<std::string_view>& cells) noexcept;

struct PeopleTablesText {
    std::string table1; // Nom;Prénom: the pupil list's names
    std::string table2; // NOM;PRENOM: the canteen list's names
};

/// The names of GenerateMergeTables' two tables of `rows` rows, for the suggestions to compare on
/// Nom + Prénom. Crafted: each Prénom is followed by blanks and full stops (which the suggestions
/// read as nothing) chosen so that UnseededRowHash puts every row of a table of `rows` rows into
/// the first 1,024 slots of the table it numbered the rows in; the same name gets the same
/// ending. Ordinary: the names as they are.
[[nodiscard]] PeopleTablesText GeneratePeopleTables(size_t rows, bool crafted, uint64_t seed);
