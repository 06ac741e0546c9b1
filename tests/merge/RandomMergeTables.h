// SPDX-License-Identifier: GPL-3.0-or-later
// Small generated tables and merge settings for the property tests of what follows a merge:
// few distinct names written several ways (so that keys agree, repeat and put questions), empty
// cells and a column past the last one among the slots.
#pragma once

#include "merge/MergePipeline.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace random_merge {

/// A table of `columns` columns and up to `mostRows` data rows, numbered in column 0.
inline TableGrid Table(std::mt19937& random, int columns, int mostRows) {
    static const std::vector<std::string> words = {
        "Dupont", "DUPONT",     "dupont ",  "Du-pont", "Du_pont",      "H\xE9l\xE8ne", // Hélène
        "HELENE", "Hel\xE8ne",  "\xC9lise", "elise",   "Marie Claire", "MARIE",        // Élise
        " marie", "\"Martin\"", "",         " ",       "a\tb"};
    const int rows = static_cast<int>(random() % static_cast<unsigned>(mostRows + 1));
    Rows cells{{"0"}};
    for (int c = 1; c < columns; ++c) {
        cells[0].push_back("F" + std::to_string(c));
    }
    for (int r = 1; r <= rows; ++r) {
        std::vector<std::string> row{std::to_string(r)};
        for (int c = 1; c < columns; ++c) {
            row.push_back(words[random() % (c <= 2 ? 6 : words.size())]);
        }
        cells.push_back(row);
    }
    return GridOf(cells);
}

/// A field list of the table's header, each field ticked or not.
inline std::vector<FieldItem> Items(std::mt19937& random, const TableGrid& grid) {
    std::vector<FieldItem> items;
    for (int c = 1; c < grid.colCount(); ++c) {
        items.push_back({std::string(grid.cell(c, 0)), random() % 2 == 0});
    }
    return items;
}

/// Slots (some unused, some one past a table's last column), ticks and options; no answer to
/// the questions.
inline MergeSettings Settings(std::mt19937& random, const TableGrid& table1,
                              const TableGrid& table2) {
    MergeSettings settings;
    for (size_t slot = 0; slot < 4; ++slot) {
        if (random() % 2 == 0) {
            settings.table1Fields[slot] =
                static_cast<int>(random() % static_cast<unsigned>(table1.colCount() + 1));
            settings.table2Fields[slot] =
                static_cast<int>(random() % static_cast<unsigned>(table2.colCount() + 1));
        }
    }
    const unsigned optionBits = random() % 8;
    settings.options =
        KeyOptions{(optionBits & 1) != 0, (optionBits & 2) != 0, (optionBits & 4) != 0};
    settings.items1 = Items(random, table1);
    settings.items2 = Items(random, table2);
    return settings;
}

/// Everything a view or a save of the grid shows, as text to compare: counts, fixed rows and
/// columns, current cell, widths, the cells of the extent, and text stored past its last column
/// and below its last row.
inline std::string GridPicture(const TableGrid& grid) {
    std::string picture =
        "rows " + std::to_string(grid.rowCount()) + ", columns " + std::to_string(grid.colCount()) +
        ", fixed " + std::to_string(grid.fixedRows()) + "/" + std::to_string(grid.fixedCols()) +
        ", current " + std::to_string(grid.currentCol()) + "," + std::to_string(grid.currentRow()) +
        ", widths";
    for (int c = 0; c < grid.colCount(); ++c) {
        picture += " " + std::to_string(grid.colWidth(c));
    }
    picture += "\n";
    for (int r = 0; r < grid.rowCount() + 2; ++r) {
        picture += std::to_string(r) + ":";
        for (int c = 0; c < grid.colCount() + 4; ++c) {
            picture += (c == grid.colCount() ? " || " : " | ") + std::string(grid.cell(c, r));
        }
        picture += "\n";
    }
    return picture;
}

} // namespace random_merge
