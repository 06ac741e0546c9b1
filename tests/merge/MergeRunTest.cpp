// SPDX-License-Identifier: GPL-3.0-or-later
#include "merge/MergeRun.h"
#include "merge/RandomMergeTables.h"
#include "support/ReferenceMerge.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>
#include <ostream>
#include <random>

// Shown as "2/5" when a comparison fails.
static void PrintTo(const QuestionNumber& question, std::ostream* out) {
    *out << question.number << "/" << question.total;
}

namespace {

// Everything one merge run yields, gathered so that the nested-loop reference and the fast merge
// can be compared field by field: the three result grids, the questions put (table-1 row and its
// candidate rows) and the QuestionNumber each question carried.
struct MergeOutcome {
    TableGrid merged;
    TableGrid unmerged1;
    TableGrid unmerged2;
    std::vector<ReferenceQuestion> questions;
    std::vector<QuestionNumber> numbers;
};

/// The user's answer to a question with this many candidates: an index, or none.
using PickAnswer = std::function<std::optional<int>(int candidateCount)>;

/// Asks `answer` for an index among the candidates and hands back that row; `asked` records
/// each question and `numbers` the number each was given.
ResolveAmbiguity Answering(const PickAnswer& answer, std::vector<ReferenceQuestion>* asked,
                           std::vector<QuestionNumber>* numbers) {
    // `asked` may be null and is then skipped (oracleMerge takes its questions from the placement
    // instead), but `numbers` is written on every call, so it must never be null.
    return [answer, asked, numbers](int row1, std::span<const int> candidates,
                                    QuestionNumber question) -> std::optional<int> {
        if (asked != nullptr) {
            asked->push_back({row1, std::vector<int>(candidates.begin(), candidates.end())});
        }
        numbers->push_back(question);
        // The picked index is used without a range check, so `answer` must return an index below
        // the count it is given or none. For example, with candidates {1, 3}, a pick of 1 hands
        // back table-2 row 3.
        const auto picked = answer(static_cast<int>(candidates.size()));
        return picked ? std::optional<int>(candidates[static_cast<size_t>(*picked)]) : std::nullopt;
    };
}

// Reference run: the nested-loop placement decides which rows pair up and asks the questions, and
// FillByHand then builds the result grids from that placement. Its questions are read from the
// placement, so Answering records only their numbers here.
MergeOutcome oracleMerge(const MergeInputs& in, const PickAnswer& answer) {
    MergeOutcome run;
    const ReferencePlacement placement =
        PlaceByNestedLoop(in, Answering(answer, nullptr, &run.numbers));
    FillByHand(in, placement, MergeResults{run.merged, run.unmerged1, run.unmerged2},
               OnePixelPerByte);
    run.questions = placement.questions;
    return run;
}

// Fast run, in one of two ways: RunMerge on the inputs as given, or, with `consumingCopies`,
// PlanMerge followed by FillMergeResultsMovingRows on copies of the tables. Both ways record the
// questions and numbers through Answering.
MergeOutcome fastMerge(const MergeInputs& in, const PickAnswer& answer,
                       bool consumingCopies = false) {
    MergeOutcome run;
    // Result grids that held something before: the run must start from scratch.
    run.merged = GridOf({{"old", "old"}, {"old", "old"}});
    // The stale fixed-row count is left on purpose: expectSameGrid compares fixedRows, so a run
    // that kept it would fail.
    run.merged.setFixedRows(1);
    run.unmerged1 = GridOf({{"x", "y", "z"}});
    run.unmerged2 = GridOf({{"x"}, {"y"}});
    const ResolveAmbiguity resolve = Answering(answer, &run.questions, &run.numbers);
    if (consumingCopies) {
        // Copies are needed because the moving fill empties the tables' rows, while `in.table1`
        // and `in.table2` are still needed intact for the header check below.
        TableGrid copy1 = in.table1;
        TableGrid copy2 = in.table2;
        const MergeInputs onCopies{copy1,     copy2,     in.table1Fields, in.table2Fields,
                                   in.items1, in.items2, in.options};
        // The plan's row numbers refer to copy1 and copy2, so the fill must be handed those same
        // copies.
        const MergePlan plan = PlanMerge(onCopies, {.resolve = resolve});
        FillMergeResultsMovingRows(plan, copy1, copy2, in.items1, in.items2,
                                   MergeResults{run.merged, run.unmerged1, run.unmerged2},
                                   OnePixelPerByte);
        // The rows now live in the results; the used-up tables keep only their header rows.
        for (const auto& [usedUp, original] :
             {std::pair{&copy1, &in.table1}, std::pair{&copy2, &in.table2}}) {
            // Data rows start at 1: each must be left empty, while row 0 must keep the original
            // header cell for cell.
            for (int r = 1; r < usedUp->rowCount(); ++r) {
                EXPECT_TRUE(usedUp->row(r).empty()) << "row " << r;
            }
            for (int c = 0; c < original->colCount(); ++c) {
                EXPECT_EQ(usedUp->cell(c, 0), original->cell(c, 0));
            }
        }
    } else {
        // RunMerge reads the tables without taking their rows; the pre-filled result grids must
        // still be replaced.
        RunMerge(in, MergeResults{run.merged, run.unmerged1, run.unmerged2}, resolve,
                 OnePixelPerByte);
    }
    return run;
}

// Two grids agree when their sizes, fixed rows and columns, current cell, column widths and cells
// all match. The cell loops run one row and two columns past a's size, so reads outside the grid
// must give the same result on both sides too.
void expectSameGrid(const TableGrid& a, const TableGrid& b, const std::string& what) {
    // Asserted rather than expected, since the loops below walk a's sizes and must not run on
    // grids of different shape.
    ASSERT_EQ(a.rowCount(), b.rowCount()) << what;
    ASSERT_EQ(a.colCount(), b.colCount()) << what;
    EXPECT_EQ(a.fixedRows(), b.fixedRows()) << what;
    EXPECT_EQ(a.fixedCols(), b.fixedCols()) << what;
    EXPECT_EQ(a.currentRow(), b.currentRow()) << what;
    EXPECT_EQ(a.currentCol(), b.currentCol()) << what;
    for (int c = 0; c < a.colCount(); ++c) {
        EXPECT_EQ(a.colWidth(c), b.colWidth(c)) << what;
    }
    for (int r = 0; r < a.rowCount() + 1; ++r) {
        for (int c = 0; c < a.colCount() + 2; ++c) {
            ASSERT_EQ(a.cell(c, r), b.cell(c, r)) << what << " cell " << c << "," << r;
        }
    }
}

// Over 2000 random rounds, the fast merge and its row-moving variant must give the same questions,
// question numbers and result grids as the nested-loop reference, with each data row ending in
// exactly one place.
TEST(MergeRun, SameResultsAndQuestionsAsTheNestedLoop) {
    std::mt19937 random(2024);
    for (int round = 0; round < 2000; ++round) {
        const TableGrid table1 =
            random_merge::Table(random, 2 + static_cast<int>(random() % 4), 11);
        const TableGrid table2 =
            random_merge::Table(random, 2 + static_cast<int>(random() % 4), 11);
        // Value-initialised to 0. Each slot is set with even odds, and a set value may itself be 0
        // or one past the table's last column.
        SlotColumns fields1{};
        SlotColumns fields2{};
        for (size_t slot = 0; slot < 4; ++slot) {
            if (random() % 2 == 0) {
                // Sometimes a column past the table's last one: it reads as empty.
                fields1[slot] =
                    static_cast<int>(random() % static_cast<unsigned>(table1.colCount() + 1));
                fields2[slot] =
                    static_cast<int>(random() % static_cast<unsigned>(table2.colCount() + 1));
            }
        }
        // Each of the three low bits switches one KeyOptions flag, so the values 0 to 7 cover
        // every combination.
        const unsigned optionBits = random() % 8;
        const KeyOptions options{(optionBits & 1) != 0, (optionBits & 2) != 0,
                                 (optionBits & 4) != 0};
        const MergeInputs in{table1,
                             table2,
                             fields1,
                             fields2,
                             random_merge::Items(random, table1),
                             random_merge::Items(random, table2),
                             options};
        // One seed drawn per round. Each answers(seed) call builds a fresh generator, so every run
        // gets the same answer sequence as long as it is asked the same questions in the same
        // order.
        const unsigned seed = static_cast<unsigned>(random());
        auto answers = [](unsigned s) {
            return [generator = std::mt19937(s)](int count) mutable -> std::optional<int> {
                // pick runs over 0..count, and count itself means no answer. With 2 candidates: 0
                // or 1 picks a candidate, 2 refuses, so one question in three is refused.
                const int pick = static_cast<int>(generator() % static_cast<unsigned>(count + 1));
                return pick == count ? std::nullopt : std::optional<int>(pick);
            };
        };
        const MergeOutcome expected = oracleMerge(in, answers(seed));
        const MergeOutcome actual = fastMerge(in, answers(seed));
        const std::string what = "round " + std::to_string(round);
        // Asserted, so that a round whose questions already differ stops before its grids are
        // compared.
        ASSERT_EQ(actual.questions, expected.questions) << what;
        ASSERT_EQ(actual.numbers, expected.numbers) << what;
        expectSameGrid(actual.merged, expected.merged, what + " merged");
        expectSameGrid(actual.unmerged1, expected.unmerged1, what + " unmerged 1");
        expectSameGrid(actual.unmerged2, expected.unmerged2, what + " unmerged 2");
        // The command line's variant, which moves rows out of the tables, gives the same.
        const MergeOutcome consuming = fastMerge(in, answers(seed), true);
        ASSERT_EQ(consuming.questions, expected.questions) << what;
        ASSERT_EQ(consuming.numbers, expected.numbers) << what;
        expectSameGrid(consuming.merged, expected.merged, what + " consuming merged");
        expectSameGrid(consuming.unmerged1, expected.unmerged1, what + " consuming unmerged 1");
        expectSameGrid(consuming.unmerged2, expected.unmerged2, what + " consuming unmerged 2");
        // Every row ends in exactly one place.
        EXPECT_EQ(actual.merged.rowCount() - 1 + actual.unmerged1.rowCount() - 1,
                  table1.rowCount() - 1);
        EXPECT_EQ(actual.merged.rowCount() - 1 + actual.unmerged2.rowCount() - 1,
                  table2.rowCount() - 1);
    }
}

/// A question answered by index among its candidates, refused, or answered with a row that is
/// none of them.
constexpr int kRefuse = -1;
// Makes the resolver return candidates.back() + 100, a row number beyond every candidate.
constexpr int kNoCandidate = -2;

/// One name per data row, under a header, numbered in column 0.
TableGrid NamesTable(const std::vector<std::string>& names) {
    // Header row numbered "0"; data rows are numbered from 1 in column 0.
    Rows rows{{"0", "Nom"}};
    for (size_t i = 0; i < names.size(); ++i) {
        rows.push_back({std::to_string(i + 1), names[i]});
    }
    return GridOf(rows);
}

// A QuestionNumber is {number, total}, and the total counts the questions that remain if every one
// is answered. With three A rows on each side, answering each: row 1 asks among 3, row 2 among 2,
// and row 3 takes the last alone, giving {1,2}, {2,2}. A refusal raises the total, because the
// refused row's candidates stay open to the rows after it.
TEST(MergeRun, QuestionsAreNumberedAmongThoseLeftIfEachIsAnswered) {
    struct Case {
        const char* name;
        std::vector<std::string> names1;
        std::vector<std::string> names2;
        // Answer i goes to question i, and the last entry serves every later question: {kRefuse,
        // 0} refuses the first question and takes index 0 from then on.
        std::vector<int> answers; // the last one repeats
        std::vector<QuestionNumber> numbers;
    };
    const std::vector<Case> cases = {
        {"every answer takes a candidate", {"A", "A", "A"}, {"A", "A", "A"}, {0}, {{1, 2}, {2, 2}}},
        {"a refusal leaves the candidates to the rows after",
         {"A", "A", "A"},
         {"A", "A", "A"},
         {kRefuse},
         {{1, 2}, {2, 3}, {3, 3}}},
        {"an answer that is no candidate counts as a refusal",
         {"A", "A", "A"},
         {"A", "A", "A"},
         {kNoCandidate},
         {{1, 2}, {2, 3}, {3, 3}}},
        {"more rows than candidates: the last candidate goes unasked",
         {"A", "A", "A", "A"},
         {"A", "A"},
         {1},
         {{1, 1}}},
        {"more rows than candidates, every question refused",
         {"A", "A", "A", "A"},
         {"A", "A"},
         {kRefuse},
         {{1, 1}, {2, 2}, {3, 3}, {4, 4}}},
        {"two groups side by side",
         {"A", "B", "A", "B"},
         {"A", "A", "B", "B", "B"},
         {0},
         {{1, 3}, {2, 3}, {3, 3}}},
        {"two groups, the first question refused",
         {"A", "B", "A", "B"},
         {"A", "A", "B", "B", "B"},
         {kRefuse, 0},
         {{1, 3}, {2, 4}, {3, 4}, {4, 4}}},
        {"rows with no candidate or a single one ask nothing",
         {"C", "A", "D", "A"},
         {"A", "D", "A"},
         {kRefuse},
         {{1, 1}, {2, 2}}},
    };
    // Each case is checked twice: once through PlanMerge, and once through PlaceByNestedLoop.
    for (const Case& c : cases) {
        const TableGrid table1 = NamesTable(c.names1);
        const TableGrid table2 = NamesTable(c.names2);
        // Column 1 in slot 1 on both sides and no other slot, no field items, default key options.
        const MergeInputs in{table1, table2, {1, 0, 0, 0}, {1, 0, 0, 0}, {}, {}, KeyOptions{}};
        const auto answering = [&c](std::vector<QuestionNumber>& numbers) -> ResolveAmbiguity {
            return [&c, &numbers](int, std::span<const int> candidates,
                                  QuestionNumber question) -> std::optional<int> {
                // Read before the push_back, since the count of questions so far is the index into
                // `answers`.
                const int answer = c.answers[std::min(numbers.size(), c.answers.size() - 1)];
                numbers.push_back(question);
                if (answer == kRefuse) {
                    return std::nullopt;
                }
                if (answer == kNoCandidate) {
                    return candidates.back() + 100;
                }
                return candidates[static_cast<size_t>(answer)];
            };
        };
        std::vector<QuestionNumber> planned;
        const MergePlan plan = PlanMerge(in, {.resolve = answering(planned)});
        EXPECT_EQ(planned, c.numbers) << c.name;
        // The plan's count of ambiguous rows must equal the number of questions put.
        EXPECT_EQ(plan.summary.ambiguousRows, static_cast<int>(c.numbers.size())) << c.name;
        // Counted the slow way: the rest of the nested loop run on a copy at each question.
        std::vector<QuestionNumber> counted;
        PlaceByNestedLoop(in, answering(counted));
        EXPECT_EQ(counted, c.numbers) << c.name;
    }
}

// Two Martins in table 1 meet two MARTINs in table 2, Dupont meets one DUPONT, and DURAND meets
// nothing. Default options match the names across case, as the expected results below show. The
// table-2 name column is unticked, so only Badge is added from table 2.
struct Tables {
    TableGrid table1 = GridOf({{"0", "Nom", "Ville"},
                               {"1", "Dupont", "Paris"},
                               {"2", "Martin", "Lyon"},
                               {"3", "Martin", "Nice"}});
    TableGrid table2 = GridOf({{"0", "NOM", "Badge"},
                               {"1", "MARTIN", "B1"},
                               {"2", "DUPONT", "B2"},
                               {"3", "MARTIN", "B3"},
                               {"4", "DURAND", "B4"}});
    std::vector<FieldItem> items1{{"Nom", true}, {"Ville", true}};
    std::vector<FieldItem> items2{{"NOM", false}, {"Badge", true}};
};

// Both Martins are asked with the same candidates {1, 3}: refusing row 2 leaves both table-2 rows
// free for row 3, and each refusal still counts as an ambiguous row.
TEST(MergeRun, CancellingLeavesTheCandidatesForTheFollowingRows) {
    Tables t;
    TableGrid merged, unmerged1, unmerged2;
    std::vector<int> asked;
    const auto summary = RunMerge(
        {t.table1, t.table2, {1, 0, 0, 0}, {1, 0, 0, 0}, t.items1, t.items2, KeyOptions{}},
        {merged, unmerged1, unmerged2},
        [&](int row1, std::span<const int> candidates, QuestionNumber) -> std::optional<int> {
            asked.push_back(row1);
            EXPECT_EQ(std::vector<int>(candidates.begin(), candidates.end()),
                      (std::vector<int>{1, 3}));
            return std::nullopt;
        },
        OnePixelPerByte);
    EXPECT_EQ(asked, (std::vector<int>{2, 3}));
    // The merged header has an empty number cell, then the ticked table-1 fields, then the ticked
    // table-2 fields; merged rows are renumbered from 1.
    EXPECT_EQ(RowsOf(merged),
              (Rows{{"", "Nom", "Ville", "Badge"}, {"1", "Dupont", "Paris", "B2"}}));
    EXPECT_EQ(RowsOf(unmerged1),
              (Rows{{"0", "Nom", "Ville"}, {"2", "Martin", "Lyon"}, {"3", "Martin", "Nice"}}));
    EXPECT_EQ(RowsOf(unmerged2), (Rows{{"0", "NOM", "Badge"},
                                       {"1", "MARTIN", "B1"},
                                       {"3", "MARTIN", "B3"},
                                       {"4", "DURAND", "B4"}}));
    EXPECT_EQ(summary.ambiguousRows, 2);
    EXPECT_EQ(merged.fixedRows(), 1);
    EXPECT_EQ(merged.fixedCols(), 1);
    // Both grids show their first data row as the current row.
    EXPECT_EQ(merged.currentRow(), 1);
    EXPECT_EQ(unmerged1.currentRow(), 1);
}

// Row 2 takes candidates[1], table-2 row 3 (B3). Row 3 then has only row 1 (B1) left and merges
// without a question.
TEST(MergeRun, AChosenCandidateIsConsumedSoTheNextRowMergesAlone) {
    Tables t;
    TableGrid merged, unmerged1, unmerged2;
    int questions = 0;
    RunMerge(
        {t.table1, t.table2, {1, 0, 0, 0}, {1, 0, 0, 0}, t.items1, t.items2, KeyOptions{}},
        {merged, unmerged1, unmerged2},
        [&](int, std::span<const int> candidates, QuestionNumber) -> std::optional<int> {
            ++questions;
            return candidates[1];
        },
        OnePixelPerByte);
    EXPECT_EQ(questions, 1);
    EXPECT_EQ(RowsOf(merged), (Rows{{"", "Nom", "Ville", "Badge"},
                                    {"1", "Dupont", "Paris", "B2"},
                                    {"2", "Martin", "Lyon", "B3"},
                                    {"3", "Martin", "Nice", "B1"}}));
    // With every table-1 row merged, unmerged1 shrinks to a single "0" cell and no fixed row.
    EXPECT_EQ(RowsOf(unmerged1), (Rows{{"0"}}));
    EXPECT_EQ(unmerged1.fixedRows(), 0);
}

// No slot has a column on both sides ({1,2,0,0} against {0,0,0,2}), so no key is compared. Every
// one of the 4 table-2 rows is a candidate for each of the 3 table-1 rows, and since every answer
// is refused, none is ever taken.
TEST(MergeRun, ASlotFilledOnOneSideIsIgnoredAndNoSlotMakesEveryRowACandidate) {
    Tables t;
    TableGrid merged, unmerged1, unmerged2;
    std::vector<size_t> counts;
    RunMerge(
        {t.table1, t.table2, {1, 2, 0, 0}, {0, 0, 0, 2}, t.items1, t.items2, KeyOptions{}},
        {merged, unmerged1, unmerged2},
        [&](int, std::span<const int> candidates, QuestionNumber) -> std::optional<int> {
            counts.push_back(candidates.size());
            return std::nullopt;
        },
        OnePixelPerByte);
    EXPECT_EQ(counts, (std::vector<size_t>{4, 4, 4}));
}

TEST(MergeRun, WithoutTickedFieldsTheMergedTableIsOneColumnWithoutFixedColumn) {
    Tables t;
    for (auto& item : t.items1) {
        item.ticked = false;
    }
    for (auto& item : t.items2) {
        item.ticked = false;
    }
    TableGrid merged, unmerged1, unmerged2;
    // A null resolver: the two Martins stay unmerged and only Dupont merges.
    RunMerge({t.table1, t.table2, {1, 0, 0, 0}, {1, 0, 0, 0}, t.items1, t.items2, KeyOptions{}},
             {merged, unmerged1, unmerged2}, nullptr, OnePixelPerByte);
    // Only the number column remains: its empty header and row "1".
    EXPECT_EQ(RowsOf(merged), (Rows{{""}, {"1"}}));
    EXPECT_EQ(merged.fixedRows(), 1);
    EXPECT_EQ(merged.fixedCols(), 0);
}

// An empty table 2 (header only) gives no merge: the merged grid keeps its header with no fixed
// row, and unmerged1 keeps the header and all 3 data rows.
TEST(MergeRun, NoMatchShowsTheHeaderUnfixed) {
    Tables t;
    TableGrid merged, unmerged1, unmerged2;
    const TableGrid empty2 = GridOf({{"0", "NOM", "Badge"}});
    RunMerge({t.table1, empty2, {1, 0, 0, 0}, {1, 0, 0, 0}, t.items1, t.items2, KeyOptions{}},
             {merged, unmerged1, unmerged2}, nullptr, OnePixelPerByte);
    EXPECT_EQ(RowsOf(merged), (Rows{{"", "Nom", "Ville", "Badge"}}));
    EXPECT_EQ(merged.fixedRows(), 0);
    EXPECT_EQ(merged.fixedCols(), 1);
    EXPECT_EQ(unmerged1.rowCount(), 4);
    EXPECT_EQ(RowsOf(unmerged2), (Rows{{"0"}}));
    // With one pixel per byte, column 1 of the merged grid is 7 + 3 wide.
    EXPECT_EQ(merged.colWidth(1), 7 + 3);
}

// The resolver always names row 2, which is never among the Martins' candidates {1, 3}, so both
// Martins stay unmerged: the merged grid holds the header and Dupont.
TEST(MergeRun, AnAnswerThatIsNoCandidateLeavesTheRowUnmerged) {
    Tables t;
    TableGrid merged, unmerged1, unmerged2;
    RunMerge(
        {t.table1, t.table2, {1, 0, 0, 0}, {1, 0, 0, 0}, t.items1, t.items2, KeyOptions{}},
        {merged, unmerged1, unmerged2},
        [](int, std::span<const int>, QuestionNumber) -> std::optional<int> { return 2; },
        OnePixelPerByte);
    EXPECT_EQ(merged.rowCount(), 2);
    EXPECT_EQ(unmerged1.rowCount(), 3);
}

/// Tables merged in the order they stand (never sorted) keep what their unmerged rows are stored
/// with: the number column as it reads, even when it is not the row's place, an empty cell left
/// empty, and nothing past the last column. Both fills, leaving the tables or using them up.
TEST(MergeRun, UnsortedTablesKeepTheirRowsNumbersAndCells) {
    // The number column holds "12", "x7", empty cells and a "3" that is not the row's place. The
    // Martin row carries a fourth cell, "past", and the Leroy row has only two cells.
    TableGrid table1 = GridOf({{"0", "Nom", "Ville"},
                               {"12", "Dupont", "Paris"},
                               {"x7", "Martin", "", "past"},
                               {"", "Durand", "Nice"},
                               {"3", "Leroy"},
                               {"", "Roux", "Metz"}});
    // Trims the grid to three columns, so "past" now lies beyond the last column.
    table1.setColCount(3);
    const TableGrid table2 =
        GridOf({{"0", "NOM", "Badge"}, {"9", "DURAND", "B4"}, {"", "LEROY", ""}, {"4", "Petit"}});
    const std::vector<FieldItem> items1{{"Nom", true}, {"Ville", true}};
    const std::vector<FieldItem> items2{{"NOM", false}, {"Badge", true}};
    const MergeInputs in{table1, table2, {1, 0, 0, 0}, {1, 0, 0, 0}, items1, items2, KeyOptions{}};
    const auto noQuestion = [](int) -> std::optional<int> { return std::nullopt; };
    // Computed once: both fills, the one that leaves the tables and the one that uses them up, are
    // compared with the same reference.
    const MergeOutcome expected = oracleMerge(in, noQuestion);
    for (const bool usingUp : {false, true}) {
        const MergeOutcome actual = fastMerge(in, noQuestion, usingUp);
        const std::string what = usingUp ? "using up" : "leaving";
        expectSameGrid(actual.merged, expected.merged, what + " merged");
        expectSameGrid(actual.unmerged1, expected.unmerged1, what + " unmerged 1");
        expectSameGrid(actual.unmerged2, expected.unmerged2, what + " unmerged 2");
        // The merged rows are renumbered 1 and 2 whatever their number cells read. The Leroy row
        // has no Ville cell, and its table-2 row has an empty badge.
        EXPECT_EQ(RowsOf(actual.merged), (Rows{{"", "Nom", "Ville", "Badge"},
                                               {"1", "Durand", "Nice", "B4"},
                                               {"2", "Leroy", "", ""}}))
            << what;
        EXPECT_EQ(RowsOf(actual.unmerged1), (Rows{{"0", "Nom", "Ville"},
                                                  {"12", "Dupont", "Paris"},
                                                  {"x7", "Martin", ""},
                                                  {"", "Roux", "Metz"}}))
            << what;
        // Petit has no match; its row is padded with an empty Badge cell.
        EXPECT_EQ(RowsOf(actual.unmerged2), (Rows{{"0", "NOM", "Badge"}, {"4", "Petit", ""}}))
            << what;
        // Row 2 of unmerged1 is the x7 row, and column 3 lies past its three columns.
        EXPECT_EQ(actual.unmerged1.cell(3, 2), "") << what; // "past" stays behind
    }
}

} // namespace
