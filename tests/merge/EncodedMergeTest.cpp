// SPDX-License-Identifier: GPL-3.0-or-later
// A UTF-8 export of the same people as a Windows-1252 table merges exactly as the Windows-1252
// export would: the decoded names meet the 8-bit ones byte for byte.
#include "files/DelimitedReader.h"
#include "merge/MergeRun.h"
#include "support/TestFiles.h"
#include "table/Cp1252.h"
#include "table/SortGridByColumn.h"

#include <gtest/gtest.h>
#include <random>

namespace {

// Holds the three outputs as Rows, so the two runs compare with ==.
struct Merged {
    Rows merged;
    Rows unmerged1;
    Rows unmerged2;
};

// Both runs sort on column 1 in the same way, so the merge receives each table's rows in the same
// order.
TableGrid readSorted(const std::string& bytes) {
    TableGrid grid;
    // The load feedback is discarded, since the test only compares the merge outputs.
    LoadFeedback quiet;
    LoadDelimitedBytes(grid, bytes, quiet, OnePixelPerByte);
    SortGridByColumn(grid, 1);
    return grid;
}

Merged mergeOnNameAndFirstName(const std::string& bytes1, const std::string& bytes2) {
    const TableGrid table1 = readSorted(bytes1);
    const TableGrid table2 = readSorted(bytes2);
    // Lists each column from 1 on under its header text, all ticked; column 0, the row-number
    // column, is skipped.
    auto everyField = [](const TableGrid& grid) {
        std::vector<FieldItem> items;
        for (int c = 1; c < grid.colCount(); ++c) {
            items.push_back({std::string(grid.cell(c, 0)), true});
        }
        return items;
    };
    TableGrid merged, unmerged1, unmerged2;
    // Columns 1 and 2 are compared on both sides. Passing nullptr gives no ambiguity resolver, so
    // no question is asked.
    RunMerge({table1,
              table2,
              {1, 2, 0, 0},
              {1, 2, 0, 0},
              everyField(table1),
              everyField(table2),
              KeyOptions{}},
             {merged, unmerged1, unmerged2}, nullptr, OnePixelPerByte);
    return {RowsOf(merged), RowsOf(unmerged1), RowsOf(unmerged2)};
}

TEST(EncodedMerge, AUtf8ExportMergesLikeItsWindows1252Form) {
    // Names written in Windows-1252 bytes: accents, "œ", "Œ", "Š", the typographic apostrophe.
    const std::vector<std::string> names = {"Dupont",
                                            "Lef\xE8vre",
                                            "B\x9C"
                                            "uf",
                                            "\x8C"
                                            "uvray",
                                            "\x8A"
                                            "imon",
                                            "D\x92"
                                            "Almeida",
                                            "Gar\xE7on",
                                            "M\xFCller",
                                            "\xC9lie",
                                            "Ren\xE9",
                                            "Na\xEFma",
                                            "Ch\xE2teau"};
    const std::vector<std::string> firstNames = {"L\xE9"
                                                 "a",
                                                 "No\xE9",
                                                 "Ma\xEBl",
                                                 "Fran\xE7"
                                                 "ois",
                                                 "Zo\xE9",
                                                 "Ana\xEFs",
                                                 "Th\xE9o",
                                                 "J\xE9r\xF4me",
                                                 "Chlo\xE9",
                                                 "In\xE8s"};
    // The fixed seed builds the same tables on every run, so a failure can be reproduced.
    std::mt19937 random(12);
    std::string table1 = "Nom;Pr\xE9nom;Classe\r\n"; // Prénom
    std::string table2 = "Nom;Pr\xE9nom;Badge\r\n";
    for (int r = 0; r < 10000; ++r) {
        // A random suffix below 3000 is added to each surname, e.g. "Dupont" and 1234 give
        // "Dupont1234".
        const std::string name = names[random() % names.size()] + std::to_string(random() % 3000);
        const std::string first = firstNames[random() % firstNames.size()];
        // The Classe cell is r % 7 followed by "A": row 9 gives "2A".
        table1 += name + ";" + first + ";" + std::to_string(r % 7) + "A\r\n";
        // About one row in ten is kept out of table 2, so some table-1 rows are left unmerged.
        if (random() % 10 != 0) {
            table2 += name + ";" + first + ";B" + std::to_string(r) + "\r\n";
        }
    }
    const Merged fromWindows1252 = mergeOnNameAndFirstName(table1, table2);
    // Only table 2 is converted. Table 1 stays in 8-bit bytes, so the UTF-8 side must decode to
    // exactly those bytes for the outputs to match.
    const Merged fromUtf8 = mergeOnNameAndFirstName(table1, Cp1252ToUtf8(table2));
    ASSERT_GT(fromWindows1252.merged.size(), 5000u); // the data really meets
    EXPECT_TRUE(fromUtf8.merged == fromWindows1252.merged);
    EXPECT_TRUE(fromUtf8.unmerged1 == fromWindows1252.unmerged1);
    EXPECT_TRUE(fromUtf8.unmerged2 == fromWindows1252.unmerged2);
}

} // namespace
