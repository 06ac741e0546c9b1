// SPDX-License-Identifier: GPL-3.0-or-later
// A merge read through the tables' sort orders must be the merge of the sorted tables, byte for
// byte: the plan with its questions, the three saved results, and the two unmerged tables laid
// out for the suggestions.
#include "files/TableExport.h"
#include "merge/MergePipeline.h"
#include "merge/MergeRun.h"
#include "support/TestFiles.h"
#include "table/SortGridByColumn.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <random>
#include <stdexcept>

namespace {

class StringSink final : public ByteSink {
public:
    void write(std::string_view bytes) override { text.append(bytes); }
    std::string text;
};

struct Question {
    int row1;
    std::vector<int> candidates;
    QuestionNumber number;
    bool operator==(const Question&) const = default;
};

/// How questions are answered: left open, the first candidate, or one drawn from a seed (the
/// same draws on both sides as long as the questions are the same).
enum class Answers { Skip, First, Drawn };

ResolveAmbiguity answering(Answers answers, unsigned seed, std::vector<Question>& asked) {
    if (answers == Answers::Skip) {
        return {}; // unasked: still counted
    }
    return [answers, generator = std::mt19937(seed),
            &asked](int row1, std::span<const int> candidates,
                    QuestionNumber number) mutable -> std::optional<int> {
        asked.push_back({row1, std::vector<int>(candidates.begin(), candidates.end()), number});
        if (answers == Answers::First) {
            return candidates.front();
        }
        // One past the candidates, or a row that is none of them, leaves the row unmerged.
        const auto pick = generator() % (candidates.size() + 2);
        if (pick == candidates.size()) {
            return std::nullopt;
        }
        if (pick > candidates.size()) {
            return candidates.back() + 1000;
        }
        return candidates[pick];
    };
}

struct Outcome {
    MergePlan plan;
    std::vector<Question> questions;
    std::string merged;
    std::string unmerged1;
    std::string unmerged2;
    TableGrid unmergedGrid1;
    TableGrid unmergedGrid2;
    // Laid out with the compared fields only.
    TableGrid comparedGrid1;
    TableGrid comparedGrid2;
};

/// Two tables alike in every cell stored (outside the extent included), extent, fixed rows and
/// column, and width.
testing::AssertionResult sameGrid(const TableGrid& actual, const TableGrid& expected) {
    if (actual.rowCount() != expected.rowCount() || actual.colCount() != expected.colCount() ||
        actual.fixedRows() != expected.fixedRows() || actual.fixedCols() != expected.fixedCols()) {
        return testing::AssertionFailure()
               << "extent " << actual.colCount() << "x" << actual.rowCount() << " fixed "
               << actual.fixedCols() << "," << actual.fixedRows() << ", wanted "
               << expected.colCount() << "x" << expected.rowCount() << " fixed "
               << expected.fixedCols() << "," << expected.fixedRows();
    }
    for (int r = 0; r < expected.rowCount(); ++r) {
        const size_t stored = std::max(actual.row(r).size(), expected.row(r).size());
        for (size_t c = 0; c <= stored; ++c) {
            const auto column = static_cast<int>(c);
            if (actual.cell(column, r) != expected.cell(column, r)) {
                return testing::AssertionFailure()
                       << "cell (" << c << ", " << r << ") '" << actual.cell(column, r)
                       << "', wanted '" << expected.cell(column, r) << "'";
            }
        }
    }
    for (int c = 0; c < expected.colCount(); ++c) {
        if (actual.colWidth(c) != expected.colWidth(c)) {
            return testing::AssertionFailure() << "width of column " << c;
        }
    }
    return testing::AssertionSuccess();
}

/// Today's window path: both tables sorted in place, then planned, filled and saved.
Outcome sortThenMerge(const MergeInputs& in, Answers answers, unsigned seed) {
    Outcome outcome;
    TableGrid sorted1 = in.table1;
    TableGrid sorted2 = in.table2;
    SortGridByColumn(sorted1, in.table1Fields[0]);
    SortGridByColumn(sorted2, in.table2Fields[0]);
    const MergeInputs onSorted{sorted1,   sorted2,   in.table1Fields, in.table2Fields,
                               in.items1, in.items2, in.options};
    outcome.plan = PlanMerge(onSorted, {.resolve = answering(answers, seed, outcome.questions)});
    TableGrid merged;
    TableGrid unmerged1;
    TableGrid unmerged2;
    FillMergeResults(outcome.plan, onSorted, MergeResults{merged, unmerged1, unmerged2},
                     OnePixelPerByte);
    outcome.merged = FormatGridAsCsv(merged);
    outcome.unmerged1 = FormatGridAsCsv(unmerged1);
    outcome.unmerged2 = FormatGridAsCsv(unmerged2);
    outcome.unmergedGrid1 = std::move(unmerged1);
    outcome.unmergedGrid2 = std::move(unmerged2);
    return outcome;
}

/// The command line's path: the tables are only read, through their orders.
Outcome mergeThroughOrders(const MergeInputs& in, Answers answers, unsigned seed, int threads = 1) {
    Outcome outcome;
    const std::vector<int> order1 = SortOrderOfRows(in.table1, in.table1Fields[0]);
    const std::vector<int> order2 = SortOrderOfRows(in.table2, in.table2Fields[0]);
    const SortOrders orders{order1, order2};
    outcome.plan = PlanMerge(in, {.resolve = answering(answers, seed, outcome.questions),
                                  .orders = &orders,
                                  .threads = threads});
    for (const auto& [which, text] : {std::pair{MergeResult::Merged, &outcome.merged},
                                      {MergeResult::Unmerged1, &outcome.unmerged1},
                                      {MergeResult::Unmerged2, &outcome.unmerged2}}) {
        StringSink sink;
        WriteMergeResultAsCsv(which, outcome.plan, in, orders, sink, threads);
        *text = sink.text;
    }
    // Laid into tables that held something else: nothing of it may be left.
    const Rows former{{"x", "y", "z"}, {"1", "a", "b", "c"}, {"2"}};
    outcome.unmergedGrid1 = GridOf(former);
    outcome.unmergedGrid1.setFixedRows(1);
    outcome.unmergedGrid2 = GridOf(former);
    outcome.unmergedGrid2.setColCount(7);
    FillUnmergedResults(outcome.plan, in, orders, outcome.unmergedGrid1, outcome.unmergedGrid2,
                        OnePixelPerByte);
    UnmergedColumns compared;
    for (size_t slot = 0; slot < 4; ++slot) {
        if (in.table1Fields[slot] != 0) {
            compared.table1.push_back(in.table1Fields[slot]);
            compared.table2.push_back(in.table2Fields[slot]);
        }
    }
    FillUnmergedResults(outcome.plan, in, orders, outcome.comparedGrid1, outcome.comparedGrid2,
                        TextMeasure(), &compared);
    return outcome;
}

/// A table of people with many equal keys, empty cells (keys included), short rows, text
/// stored past the last column, and row numbers sometimes out of order or not numbers at all
/// (then the sort collates whole rows).
TableGrid randomTable(std::mt19937& random) {
    static const std::vector<std::string> words = {
        "Dupont", "DUPONT", "dupont", "Du-pont", "H\xE9l\xE8ne" /* Hélène */, "HELENE", "", "", " ",
        "a@b",    "Martin", "martin", "\xC9lise" /* Élise */};
    const int columns = 2 + static_cast<int>(random() % 4);
    const int rows = static_cast<int>(random() % 40);
    const unsigned numbering = random() % 6;
    Rows cells{{""}};
    for (int c = 1; c < columns; ++c) {
        cells[0].push_back(random() % 5 == 0 ? "" : "F" + std::to_string(c));
    }
    for (int r = 1; r <= rows; ++r) {
        std::string number = std::to_string(r);
        if (numbering == 0) {
            number = std::to_string(rows + 1 - r);
        } else if (numbering == 1) {
            number = std::to_string(1 + random() % 4); // repeated numbers
        } else if (numbering == 2 && random() % 8 == 0) {
            number = "x" + number;
        }
        std::vector<std::string> row{number};
        // Short rows leave their last columns unstored.
        const int stored = random() % 4 == 0 ? 1 + static_cast<int>(random() % columns) : columns;
        for (int c = 1; c < stored; ++c) {
            row.push_back(words[random() % (c == 1 ? 6 : words.size())]);
        }
        cells.push_back(row);
    }
    TableGrid grid = GridOf(cells);
    grid.setColCount(columns);
    for (int r = 0; r <= rows; ++r) {
        if (random() % 6 == 0) {
            grid.setCell(columns + static_cast<int>(random() % 2), r, "outside");
        }
    }
    return grid;
}

/// A table laid out with some columns only: the whole table's extent, header and row numbers,
/// and in its data rows the cells of those columns, every other cell empty.
testing::AssertionResult sameInColumns(const TableGrid& actual, const TableGrid& whole,
                                       const std::vector<int>& columns) {
    if (actual.rowCount() != whole.rowCount() || actual.colCount() != whole.colCount() ||
        actual.fixedRows() != whole.fixedRows()) {
        return testing::AssertionFailure() << "extent";
    }
    for (int r = 0; r < whole.rowCount(); ++r) {
        const size_t stored = std::max(actual.row(r).size(), whole.row(r).size());
        for (int c = 0; c <= static_cast<int>(stored); ++c) {
            const bool kept = r == 0 || c == 0 || std::ranges::count(columns, c) > 0;
            const std::string_view wanted = kept ? whole.cell(c, r) : std::string_view();
            if (actual.cell(c, r) != wanted) {
                return testing::AssertionFailure()
                       << "cell (" << c << ", " << r << ") '" << actual.cell(c, r) << "', wanted '"
                       << wanted << "'";
            }
        }
    }
    return testing::AssertionSuccess();
}

std::vector<FieldItem> randomItems(std::mt19937& random, const TableGrid& grid) {
    std::vector<FieldItem> items;
    for (int c = 1; c < grid.colCount(); ++c) {
        items.push_back({std::string(grid.cell(c, 0)), random() % 3 != 0});
    }
    return items;
}

/// Slot 1 and some others set on both sides, up to one past each table's last column (which
/// reads as empty and sorts as such).
void randomSlots(std::mt19937& random, const TableGrid& table1, const TableGrid& table2,
                 SlotColumns& fields1, SlotColumns& fields2) {
    for (size_t slot = 0; slot < 4; ++slot) {
        if (slot == 0 || random() % 2 == 0) {
            fields1[slot] =
                1 + static_cast<int>(random() % static_cast<unsigned>(table1.colCount()));
            fields2[slot] =
                1 + static_cast<int>(random() % static_cast<unsigned>(table2.colCount()));
        }
    }
}

/// Two random tables with random slots, ticks and key options.
struct RandomMerge {
    explicit RandomMerge(std::mt19937& random)
        : table1(randomTable(random)), table2(randomTable(random)) {
        randomSlots(random, table1, table2, fields1, fields2);
        items1 = randomItems(random, table1);
        items2 = randomItems(random, table2);
        const unsigned optionBits = random() % 8;
        options = KeyOptions{(optionBits & 1) != 0, (optionBits & 2) != 0, (optionBits & 4) != 0};
    }
    [[nodiscard]] MergeInputs inputs() const {
        return {table1, table2, fields1, fields2, items1, items2, options};
    }

    TableGrid table1;
    TableGrid table2;
    SlotColumns fields1{};
    SlotColumns fields2{};
    std::vector<FieldItem> items1;
    std::vector<FieldItem> items2;
    KeyOptions options;
};

TEST(SortedOrderMerge, SameBytesAsSortingTheTablesFirst) {
    std::mt19937 random(77);
    for (int round = 0; round < 1500; ++round) {
        const RandomMerge merge(random);
        const TableGrid& table1 = merge.table1;
        const TableGrid& table2 = merge.table2;
        const SlotColumns& fields1 = merge.fields1;
        const SlotColumns& fields2 = merge.fields2;
        const MergeInputs in = merge.inputs();
        const unsigned seed = static_cast<unsigned>(random());
        for (const Answers answers : {Answers::Skip, Answers::First, Answers::Drawn}) {
            const std::string what = "round " + std::to_string(round) + " answers " +
                                     std::to_string(static_cast<int>(answers)) + "\n" +
                                     FormatGridAsCsv(table1) + "--\n" + FormatGridAsCsv(table2);
            const Outcome expected = sortThenMerge(in, answers, seed);
            const Outcome actual = mergeThroughOrders(in, answers, seed);
            ASSERT_EQ(actual.questions, expected.questions) << what;
            ASSERT_EQ(actual.plan.partnerOf, expected.plan.partnerOf) << what;
            ASSERT_EQ(actual.plan.leftovers2, expected.plan.leftovers2) << what;
            ASSERT_EQ(actual.plan.summary.ambiguousRows, expected.plan.summary.ambiguousRows);
            ASSERT_EQ(actual.merged, expected.merged) << what;
            ASSERT_EQ(actual.unmerged1, expected.unmerged1) << what;
            ASSERT_EQ(actual.unmerged2, expected.unmerged2) << what;
            ASSERT_TRUE(sameGrid(actual.unmergedGrid1, expected.unmergedGrid1)) << what;
            ASSERT_TRUE(sameGrid(actual.unmergedGrid2, expected.unmergedGrid2)) << what;
            std::vector<int> compared1;
            std::vector<int> compared2;
            for (size_t slot = 0; slot < 4; ++slot) {
                if (fields1[slot] != 0) {
                    compared1.push_back(fields1[slot]);
                    compared2.push_back(fields2[slot]);
                }
            }
            ASSERT_TRUE(sameInColumns(actual.comparedGrid1, expected.unmergedGrid1, compared1))
                << what;
            ASSERT_TRUE(sameInColumns(actual.comparedGrid2, expected.unmergedGrid2, compared2))
                << what;
        }
    }
}

/// The pipeline's steps over tables already made: each load copies its table.
MergeSteps stepsOver(const MergeInputs& in, ResolveAmbiguity resolve,
                     std::vector<std::string>& phases) {
    MergeSteps steps;
    steps.load1 = [&in](TableGrid& table) { table = in.table1; };
    steps.load2 = [&in](TableGrid& table) { table = in.table2; };
    steps.settle = [&in, resolve](const TableGrid&, const TableGrid&) {
        return MergeSettings{in.table1Fields, in.table2Fields, in.items1,
                             in.items2,       in.options,      resolve};
    };
    steps.phaseEnded = [&phases](const char* phase) { phases.emplace_back(phase); };
    return steps;
}

/// From loads to results, on two threads whose hand-offs are the pipeline's own: the saved
/// bytes, the leftovers laid out for the suggestions and the laid-out results are those of
/// sorting both tables then merging, with the same questions in the same order.
TEST(SortedOrderMerge, PipelineGivesTheResultsOfSortingTheTablesFirst) {
    std::mt19937 random(31);
    for (int round = 0; round < 300; ++round) {
        const RandomMerge merge(random);
        const MergeInputs in = merge.inputs();
        const TableGrid& table1 = merge.table1;
        const TableGrid& table2 = merge.table2;
        const unsigned seed = static_cast<unsigned>(random());
        const Answers answers = round % 2 == 0 ? Answers::Drawn : Answers::First;
        const std::string what = "round " + std::to_string(round) + "\n" + FormatGridAsCsv(table1) +
                                 "--\n" + FormatGridAsCsv(table2);
        const Outcome expected = sortThenMerge(in, answers, seed);
        std::vector<int> compared1;
        std::vector<int> compared2;
        for (const SlotInUse& used : UsedSlots(merge.fields1, merge.fields2)) {
            compared1.push_back(used.column1);
            compared2.push_back(used.column2);
        }

        std::vector<Question> asked;
        std::vector<std::string> phases;
        TableGrid loaded1;
        TableGrid loaded2;
        TableGrid left1;
        TableGrid left2;
        std::array<std::string, 3> saved;
        bool leftoversSeen = false;
        const MergeSummary summary = MergeAndSave(
            loaded1, loaded2, stepsOver(in, answering(answers, seed, asked), phases), left1, left2,
            [&](const TableGrid& unmerged1, const TableGrid& unmerged2) {
                leftoversSeen = true;
                EXPECT_TRUE(sameInColumns(unmerged1, expected.unmergedGrid1, compared1)) << what;
                EXPECT_TRUE(sameInColumns(unmerged2, expected.unmergedGrid2, compared2)) << what;
            },
            [&](const ResultWriter& write) {
                for (const MergeResult which :
                     {MergeResult::Merged, MergeResult::Unmerged1, MergeResult::Unmerged2}) {
                    StringSink sink;
                    write(which, sink);
                    saved[static_cast<size_t>(which)] = sink.text;
                }
            });
        ASSERT_TRUE(leftoversSeen);
        ASSERT_EQ(asked, expected.questions) << what;
        EXPECT_EQ(summary.mergedRows, expected.plan.summary.mergedRows);
        EXPECT_EQ(summary.ambiguousRows, expected.plan.summary.ambiguousRows);
        ASSERT_EQ(saved[0], expected.merged) << what;
        ASSERT_EQ(saved[1], expected.unmerged1) << what;
        ASSERT_EQ(saved[2], expected.unmerged2) << what;
        ASSERT_EQ(phases, (std::vector<std::string>{"read", "sort", "plan", "fill", "write"}));

        asked.clear();
        phases.clear();
        TableGrid merged;
        TableGrid unmerged1;
        TableGrid unmerged2;
        TableGrid used1;
        TableGrid used2;
        MergeAndLayOut(used1, used2, stepsOver(in, answering(answers, seed, asked), phases),
                       MergeResults{merged, unmerged1, unmerged2});
        ASSERT_EQ(asked, expected.questions) << what;
        ASSERT_EQ(FormatGridAsCsv(merged), expected.merged) << what;
        ASSERT_EQ(FormatGridAsCsv(unmerged1), expected.unmerged1) << what;
        ASSERT_EQ(FormatGridAsCsv(unmerged2), expected.unmerged2) << what;
        ASSERT_EQ(phases, (std::vector<std::string>{"read", "sort", "plan", "fill"}));
    }
}

/// Both loads run to their end; their failures are told table 1's first, and nothing is
/// settled or planned after one.
TEST(SortedOrderMerge, PipelineTellsLoadFailuresInTableOrder) {
    struct Case {
        bool fails1;
        bool fails2;
        const char* thrown;
    };
    for (const Case& c : {Case{true, true, "table 1"}, Case{false, true, "table 2"},
                          Case{true, false, "table 1"}}) {
        bool settled = false;
        bool told = false;
        MergeSteps steps;
        const auto load = [](bool fails, const char* name) {
            return [fails, name](TableGrid& table) {
                if (fails) {
                    throw std::runtime_error(name);
                }
                table = GridOf({{"", "Nom"}, {"1", "a"}});
            };
        };
        steps.load1 = load(c.fails1, "table 1");
        steps.load2 = load(c.fails2, "table 2");
        steps.loadsEnded = [&](const SideBySideFailures& failures) {
            told = true;
            EXPECT_EQ(failures.first != nullptr, c.fails1);
            EXPECT_EQ(failures.second != nullptr, c.fails2);
        };
        steps.settle = [&](const TableGrid&, const TableGrid&) {
            settled = true;
            return MergeSettings{{1, 0, 0, 0}, {1, 0, 0, 0}, {}, {}, KeyOptions{}, {}};
        };
        TableGrid table1;
        TableGrid table2;
        TableGrid merged;
        TableGrid unmerged1;
        TableGrid unmerged2;
        try {
            MergeAndLayOut(table1, table2, steps, MergeResults{merged, unmerged1, unmerged2});
            ADD_FAILURE() << "no failure thrown";
        } catch (const std::runtime_error& failure) {
            EXPECT_STREQ(failure.what(), c.thrown);
        }
        EXPECT_TRUE(told);
        EXPECT_FALSE(settled);
    }
}

/// Tables large enough for table 1's keys to be looked up in several slices, and for each result
/// to be formatted in several stretches, on several threads: rows at the edges of the slices and
/// stretches, keys that differ only in case or accents, and many questions. The plan, the
/// questions in their order and the saved bytes are those of one thread.
TEST(SortedOrderMerge, KeysLookedUpInPartsMergeAsOnOneThread) {
    std::mt19937 random(5);
    const auto table = [&](int rows) {
        Rows cells{{"", "Nom", "Pr\xE9nom" /* Prénom */, "Classe"}};
        for (int r = 1; r <= rows; ++r) {
            const auto person = random() % 9000;
            std::string name = "N" + std::to_string(person % 3000);
            if (random() % 7 == 0) {
                name = "n" + name.substr(1); // the same key, in lower case
            }
            cells.push_back({std::to_string(r), name,
                             person % 5 == 0 ? "\xC9lise" /* Élise */ : "Elise",
                             std::to_string(random() % 4)});
        }
        return GridOf(cells);
    };
    const TableGrid table1 = table(30000);
    const TableGrid table2 = table(24000);
    const std::vector<FieldItem> items1{{"Nom", true}, {"Pr\xE9nom", true}, {"Classe", false}};
    const std::vector<FieldItem> items2{{"Nom", false}, {"Pr\xE9nom", false}, {"Classe", true}};
    const MergeInputs in{
        table1, table2, {1, 2, 0, 0}, {1, 2, 0, 0}, items1, items2, KeyOptions{true, false, false}};
    const Outcome expected = mergeThroughOrders(in, Answers::Drawn, 11);
    ASSERT_GT(expected.questions.size(), 1000U);
    ASSERT_GT(expected.plan.summary.mergedRows, 10000);
    ASSERT_GT(expected.plan.summary.unmergedRows1, 1000);
    // Table 2's leftovers in several stretches too: a small table 1 leaves most of them.
    const TableGrid few = table(500);
    const MergeInputs leavingMost{
        few, table2, {1, 2, 0, 0}, {1, 2, 0, 0}, items1, items2, KeyOptions{true, false, false}};
    const Outcome mostLeft = mergeThroughOrders(leavingMost, Answers::First, 3);
    ASSERT_GT(mostLeft.plan.leftovers2.size(), 20000U);
    for (const int threads : {2, 3}) {
        const Outcome actual = mergeThroughOrders(leavingMost, Answers::First, 3, threads);
        EXPECT_EQ(actual.unmerged2, mostLeft.unmerged2) << threads << " threads";
        EXPECT_EQ(actual.merged, mostLeft.merged) << threads << " threads";
    }
    for (const int threads : {2, 3}) {
        const Outcome actual = mergeThroughOrders(in, Answers::Drawn, 11, threads);
        ASSERT_EQ(actual.questions, expected.questions) << threads << " threads";
        EXPECT_EQ(actual.plan.partnerOf, expected.plan.partnerOf) << threads << " threads";
        EXPECT_EQ(actual.plan.leftovers2, expected.plan.leftovers2) << threads << " threads";
        EXPECT_EQ(actual.merged, expected.merged) << threads << " threads";
        EXPECT_EQ(actual.unmerged1, expected.unmerged1) << threads << " threads";
        EXPECT_EQ(actual.unmerged2, expected.unmerged2) << threads << " threads";
    }
    // And one thread agrees with sorting the tables first.
    const Outcome sorted = sortThenMerge(in, Answers::Drawn, 11);
    EXPECT_EQ(expected.questions, sorted.questions);
    EXPECT_EQ(expected.merged, sorted.merged);
    EXPECT_TRUE(sameGrid(expected.unmergedGrid1, sorted.unmergedGrid1));
    EXPECT_TRUE(sameGrid(expected.unmergedGrid2, sorted.unmergedGrid2));
}

/// The writer given rows one at a time gives a grid's bytes: short rows padded, a row wider
/// than the table cut, and nothing at all for a table of one column.
TEST(SortedOrderMerge, RowWriterFormatsAsTheGridWriter) {
    const std::vector<std::vector<std::string>> rows = {
        {"", "Nom", "Pr\xE9nom" /* Prénom */, "Ville"},
        {"1", "a"},
        {"2", "b", "", "d", "past"},
        {"3"},
        {"4", std::string(3 << 20, 'x'), "y", "z"}}; // larger than the writer's buffer
    for (const int columns : {1, 2, 4}) {
        TableGrid grid = GridOf(rows);
        grid.setColCount(columns);
        StringSink sink;
        CsvRowWriter writer(sink, columns);
        for (const auto& row : rows) {
            std::vector<std::string_view> cells(row.begin() + 1, row.end());
            writer.write(cells);
        }
        writer.finish();
        EXPECT_EQ(sink.text, FormatGridAsCsv(grid)) << columns << " columns";
        EXPECT_EQ(sink.text.empty(), columns == 1);
    }
}

} // namespace
