// The merge behind "Démarrer": each table-1 row, in table order, takes the one table-2 row
// whose keys agree on every compared slot, is asked about when several do, or stays unmerged.
#pragma once

#include "merge/ComparisonKey.h"
#include "table/GridOperations.h"

#include <array>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

/// One item of a field list: the header text it shows and its tick.
struct FieldItem {
    std::string text;
    bool ticked = false;
};

/// Column index chosen for each of the four compared-field slots; 0 = none.
using SlotColumns = std::array<int, 4>;

/// Which of the candidate table-2 rows (ascending) to merge with a table-1 row; none leaves the
/// row unmerged and every candidate available.
using ResolveAmbiguity =
    std::function<std::optional<int>(int table1Row, std::span<const int> candidates)>;

struct MergeInputs {
    const TableGrid& table1;
    const TableGrid& table2;
    SlotColumns table1Fields{};
    SlotColumns table2Fields{};
    std::vector<FieldItem> items1;
    std::vector<FieldItem> items2;
    KeyOptions options;
};

struct MergeResults {
    TableGrid& merged;
    TableGrid& unmerged1;
    TableGrid& unmerged2;
};

struct MergeSummary {
    int mergedRows = 0;
    int unmergedRows1 = 0;
    int unmergedRows2 = 0;
    int ambiguousRows = 0;
};

/// Runs the merge from empty result tables and finishes them (fixed headers, header copies,
/// fitted widths).
MergeSummary RunMerge(const MergeInputs& inputs, const MergeResults& results,
                      const ResolveAmbiguity& resolve, const TextMeasure& measure);

/// The same run for a caller that has no further use for the two tables (the command line): each
/// row is moved or dropped as soon as the run is done with it, so the results take the place of
/// the tables instead of adding to them. Afterwards only the header rows of the tables are left.
MergeSummary RunMergeConsumingTables(TableGrid& table1, TableGrid& table2,
                                     const MergeInputs& inputs, const MergeResults& results,
                                     const ResolveAmbiguity& resolve, const TextMeasure& measure);

/// Appends one merged row: its own number, the ticked fields of the table-1 row, then those of
/// the table-2 row, in field-list order. Cells past the grid's last column are stored outside.
void AppendMergedRow(TableGrid& merged, const TableGrid& table1, int table1Row,
                     const std::vector<FieldItem>& items1, const TableGrid& table2, int table2Row,
                     const std::vector<FieldItem>& items2);
