// SPDX-License-Identifier: GPL-3.0-or-later
// The merge behind "Démarrer": each table-1 row, in table order, takes the one table-2 row
// whose keys agree on every compared slot, is asked about when several do, or stays unmerged.
#pragma once

#include "files/SafeSave.h"
#include "merge/ComparisonKey.h"
#include "merge/SlotColumns.h"
#include "table/GridOperations.h"

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

/// One item of a field list: the header text it shows and its tick.
struct FieldItem {
    std::string text;
    bool ticked = false;
};

/// Where a question stands among a run's questions. How many there will be depends on the
/// answers (an answer takes a candidate away from the rows still to come, a refusal does not), so
/// the total is the questions asked so far, this one included, plus those still to come if this
/// one and every later one is answered: a refusal can make the next total larger.
struct QuestionNumber {
    int number = 0; // from 1
    int total = 0;
    bool operator==(const QuestionNumber&) const = default;
};

/// Which of the candidate table-2 rows (ascending) to merge with a table-1 row; none leaves the
/// row unmerged and every candidate available.
using ResolveAmbiguity = std::function<std::optional<int>(
    int table1Row, std::span<const int> candidates, QuestionNumber question)>;

/// What a run reads. The tables are borrowed: they must outlive the run and stay unchanged
/// while it plans. Row 0 of each table is its header row; a slot column of 0 is not in use, and
/// one past a table's last column reads as empty text.
struct MergeInputs {
    const TableGrid& table1;
    const TableGrid& table2;
    SlotColumns table1Fields{};
    SlotColumns table2Fields{};
    std::vector<FieldItem> items1;
    std::vector<FieldItem> items2;
    KeyOptions options;
};

/// The three tables a run fills, borrowed; whatever they held before is discarded. They must be
/// three distinct tables, none of them an input.
struct MergeResults {
    TableGrid& merged;
    TableGrid& unmerged1;
    TableGrid& unmerged2;
};

/// Row counts of a run; ambiguousRows counts the questions asked (or that would have been).
struct MergeSummary {
    int mergedRows = 0;
    int unmergedRows1 = 0;
    int unmergedRows2 = 0;
    int ambiguousRows = 0;
};

/// What the merge loop decided, by row number only: no cell is read into a result yet.
struct MergePlan {
    static constexpr int kUnmerged = 0;
    /// Indexed by table-1 row (entry 0, the header row, unused): the table-2 row it merges
    /// with, or kUnmerged.
    std::vector<int> partnerOf;
    /// The table-2 rows no table-1 row took, ascending.
    std::vector<int> leftovers2;
    MergeSummary summary;
};

/// The orders a run reads the data rows of its two tables in, each as SortOrderOfRows gives it
/// for the table's sort column: the tables are read as SortGridByColumn would lay them out
/// (SortedRows), without being rewritten.
struct SortOrders {
    const std::vector<int>& table1;
    const std::vector<int>& table2;
};

/// Table 1's keys looked up ahead of a plan, by the threads that sort (MergeLookups.h).
class MergeLookups;

/// How PlanMerge reads its tables and puts its questions.
struct PlanOptions {
    /// Asked whenever several table-2 rows are candidates; unset, such a row stays unmerged.
    ResolveAmbiguity resolve;
    /// Read the tables through these orders, as their sort would lay them out, without
    /// rewriting them; none reads them as they are stored.
    const SortOrders* orders = nullptr;
    /// Threads that look table 1's keys up; the plan and the questions are the same whatever
    /// their number, the questions asked on the calling thread.
    int threads = 1;
    /// Lookups made beforehand from the same inputs, read through orders (which must be set), by
    /// whichever threads helped: the slices left are looked up on the calling thread. The plan
    /// uses them up.
    MergeLookups* lookups = nullptr;
};

/// The merge loop: takes each table-1 row in table order, finds the table-2 rows still free
/// whose keys agree on every slot in use, and asks `resolve` (when set) whenever there are
/// several. An answer that is not one of the candidates leaves the row unmerged. Through orders,
/// the plan, row numbers included, is that of sorting both tables then planning, the inputs left
/// as they are. Reads the inputs only; an exception from `resolve` passes through.
[[nodiscard]] MergePlan PlanMerge(const MergeInputs& inputs, const PlanOptions& options = {});

/// One of the three tables a run fills.
enum class MergeResult { Merged, Unmerged1, Unmerged2 };

/// Writes one result table in the semicolon-separated form straight from the inputs, read
/// through the orders, as filling it after sorting both tables and saving it would: a table
/// that is only saved is never laid out. The plan must come from PlanMerge over these inputs
/// and orders. With several threads, stretches of rows are formatted side by side and written
/// in turn by the calling thread: the same bytes.
void WriteMergeResultAsCsv(MergeResult which, const MergePlan& plan, const MergeInputs& inputs,
                           const SortOrders& orders, ByteSink& sink, int threads = 1);

/// The columns of each table an unmerged table is laid out with, for work that reads no other
/// (each from 1; one past a table's last column reads empty).
struct UnmergedColumns {
    std::vector<int> table1;
    std::vector<int> table2;
};

/// Empties the two unmerged tables and fills them as FillMergeResults would after sorting both
/// tables and planning on the sorted tables, read here through the orders instead: each row its
/// number in the sorted table, every empty cell of its extent a single space, the header row
/// copied, the fixed row and the widths as the fill sets them. The merged table is not laid out,
/// and the inputs are left as they are. With `only`, the data rows hold only the cells of those
/// columns (and their numbers), every other cell read empty, and the widths are fitted to that;
/// the extent and the header row are the same. With two threads or more, the two tables are
/// laid out side by side (`measure` is then called from both). The plan must come from PlanMerge
/// over these inputs and orders.
void FillUnmergedResults(const MergePlan& plan, const MergeInputs& inputs, const SortOrders& orders,
                         TableGrid& unmerged1, TableGrid& unmerged2, const TextMeasure& measure,
                         const UnmergedColumns* only = nullptr, int threads = 1);

/// Empties the three result tables and fills them as the plan says (fixed headers, header
/// copies, fitted widths), copying every row: the input tables are left as they were. The plan
/// must come from PlanMerge over these same inputs.
void FillMergeResults(const MergePlan& plan, const MergeInputs& inputs, const MergeResults& results,
                      const TextMeasure& measure);

/// The same fill for a caller that has no further use for the two tables (the command line):
/// each row is moved or dropped as soon as its place is filled, so the results take the place
/// of the tables instead of adding to them. Afterwards only the header rows of the tables are
/// left. The plan must come from PlanMerge over these tables and items.
void FillMergeResultsMovingRows(const MergePlan& plan, TableGrid& table1, TableGrid& table2,
                                const std::vector<FieldItem>& items1,
                                const std::vector<FieldItem>& items2, const MergeResults& results,
                                const TextMeasure& measure);

/// PlanMerge, then FillMergeResults: the whole run of the window's start button.
MergeSummary RunMerge(const MergeInputs& inputs, const MergeResults& results,
                      const ResolveAmbiguity& resolve, const TextMeasure& measure);

/// Appends one merged row: its own number, the ticked fields of the table-1 row, then those of
/// the table-2 row, in field-list order. Cells past the grid's last column are stored outside.
void AppendMergedRow(TableGrid& merged, const TableGrid& table1, int table1Row,
                     const std::vector<FieldItem>& items1, const TableGrid& table2, int table2Row,
                     const std::vector<FieldItem>& items2);
