// SPDX-License-Identifier: GPL-3.0-or-later
// Generated inputs for the benchmarks: school lists of people and ENT account exports, in
// Windows-1252 with accents, hyphens and case variants, the same bytes for the same seed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

/// The seed of every generated input, so each run measures the same bytes.
inline constexpr uint64_t kBenchSeed = 20240901;

/// Two tables to merge on Nom + Prénom, with a header line each.
/// Table 1 (8 fields, about 100 bytes a line): a pupil list
/// "Nom;Prénom;Classe;Né(e) le;Régime;Responsable;Adresse;Téléphone".
/// Table 2 (6 fields, about 68 bytes a line): a canteen list
/// "NOM;PRENOM;Badge;Solde €;Tarif;Inscrit le", in another order.
/// 80 % of the table-1 people are in table 2, their names written another way that gives the
/// same comparison key (upper case without accents, lower case, underscores or spaces for
/// hyphens, a trailing space); 3 % of the table-1 rows find two table-2 rows (ambiguous). The
/// remaining table-2 rows are people of table 2 only. Both tables hold `rows` data rows.
struct MergeTablesText {
    std::string table1;
    std::string table2;
};
[[nodiscard]] MergeTablesText GenerateMergeTables(size_t rows, uint64_t seed);

/// An ENT account export with `rows` data rows after its header, 12 fields a line: 2 UID,
/// 4 profile (Enseignant, Personnel, Eleve, Tuteur), 5 first name, 6 last name, 8 ">>>>>>>>"
/// on a used account (an initial password otherwise), 10 and 11 on a pupil the UIDs of its
/// tutors. Staff come first, then each pupil followed by its one or two tutors; brothers and
/// sisters repeat their tutors' UIDs, and a few lines are exported twice.
[[nodiscard]] std::string GenerateEntExport(size_t rows, uint64_t seed);
