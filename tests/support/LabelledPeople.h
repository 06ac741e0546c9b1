// SPDX-License-Identifier: GPL-3.0-or-later
// Labelled populations of pupils and staff as the exact merge leaves them over: two unmerged
// tables whose true pairs are known (the same person written another way: a slip, a
// transliteration, a compound name shortened, fields swapped, a date in another format) among
// people found on one side only, some of them close to a person of the other side (sisters
// sharing a part of a compound first name, a parent and a child of the same names, twins whose
// first names are one vowel apart, namesakes born another day). Made from a seed: the same seed
// gives the same tables.
#pragma once

#include "table/TableGrid.h"

#include <cstdint>
#include <utility>
#include <vector>

/// Where the birth date stands in the tables made.
enum class BirthDateColumn {
    Compared, ///< a column of both tables, compared as the third slot
    Present,  ///< a column of both tables, not compared
    Absent,   ///< in neither table
};

struct PopulationShape {
    uint64_t seed = 1;
    int truePairs = 250;  ///< people of both tables, written differently
    int singles = 250;    ///< people of one table only, on each side
    int confounders = 60; ///< sisters, parents, twins and namesakes split between the sides
    BirthDateColumn date = BirthDateColumn::Present;
    bool withClass = true; ///< a class column on both sides
};

/// Two unmerged tables (row 0 their headers, column 0 the row's number as the merge writes it;
/// then Nom, Prénom and, as asked, the date and the class) and their true pairs (rows of table
/// 1, rows of table 2).
struct LabelledTables {
    TableGrid left;
    TableGrid right;
    std::vector<std::pair<int, int>> truePairs;
    // What the two tables are compared on, by column: Nom, Prénom, and the date when compared.
    std::vector<int> compared1;
    std::vector<int> compared2;
    // The columns that are the same person's twice, beyond the compared ones.
    int date1 = 0;
    int date2 = 0;
    int class1 = 0;
    int class2 = 0;
};

[[nodiscard]] LabelledTables MakeLabelledPopulation(const PopulationShape& shape);
