// SPDX-License-Identifier: GPL-3.0-or-later
#include "merge/ResultHistory.h"

#include "files/TableExport.h"
#include "merge/ManualMerge.h"
#include "merge/RandomMergeTables.h"
#include "support/TestFiles.h"

#include <array>
#include <gtest/gtest.h>
#include <random>
#include <stdexcept>

namespace {

/// The three result tables of a window.
struct Results {
    TableGrid merged;
    TableGrid unmerged1;
    TableGrid unmerged2;
    [[nodiscard]] MergeResults tables() { return MergeResults{merged, unmerged1, unmerged2}; }
    [[nodiscard]] std::array<const TableGrid*, 3> all() const {
        return {&merged, &unmerged1, &unmerged2};
    }
};

/// What the three tables show, and the bytes a save of each gives.
struct Picture {
    std::array<std::string, 3> grids;
    std::array<std::string, 3> saves;
    bool operator==(const Picture&) const = default;
};

Picture pictureOf(const Results& results) {
    Picture picture;
    for (size_t g = 0; g < 3; ++g) {
        picture.grids[g] = random_merge::GridPicture(*results.all()[g]);
        picture.saves[g] = FormatGridAsCsv(*results.all()[g]);
    }
    return picture;
}

void expectPicture(const Results& results, const Picture& expected, const std::string& what) {
    const Picture actual = pictureOf(results);
    for (size_t g = 0; g < 3; ++g) {
        EXPECT_EQ(actual.grids[g], expected.grids[g]) << what << ", table " << g;
        EXPECT_EQ(actual.saves[g], expected.saves[g]) << what << ", save of table " << g;
    }
}

/// One user step after a merge, drawn at random, applied alike through the history and straight
/// to a twin of the tables.
class RandomStep {
public:
    RandomStep(std::mt19937& random, const Results& now, const MergeSettings& settings)
        : kind_(static_cast<Kind>(random() % 3)), items1_(settings.items1),
          items2_(settings.items2) {
        // The ticks of the moment decide what a merged row holds: more than at the run puts
        // cells past the merged table's last column.
        for (auto* items : {&items1_, &items2_}) {
            for (FieldItem& item : *items) {
                if (random() % 4 == 0) {
                    item.ticked = !item.ticked;
                }
            }
        }
        // The user's clicks on the unmerged grids (row 0: no row picked).
        for (size_t g = 0; g < 2; ++g) {
            const TableGrid& grid = g == 0 ? now.unmerged1 : now.unmerged2;
            clicks_[g] = {static_cast<int>(random() % static_cast<unsigned>(grid.colCount())),
                          static_cast<int>(random() % static_cast<unsigned>(grid.rowCount()))};
        }
        // Pairs sometimes naming a header row, a row past the last one or a row twice.
        const int pairs = 1 + static_cast<int>(random() % 6);
        for (int p = 0; p < pairs; ++p) {
            pairs_.push_back(
                {static_cast<int>(random() % static_cast<unsigned>(now.unmerged1.rowCount() + 1)),
                 static_cast<int>(random() % static_cast<unsigned>(now.unmerged2.rowCount() + 1)),
                 static_cast<int>(random() % 101), "r"});
        }
        if (random() % 2 == 0) {
            pairs_ = ChooseOneToOne(pairs_, 0);
        }
        moved_ = static_cast<MergeResult>(random() % 3);
        const TableGrid& movedGrid = *now.all()[static_cast<size_t>(moved_)];
        from_ = static_cast<int>(random() % static_cast<unsigned>(movedGrid.colCount() + 1)) - 1;
        to_ = static_cast<int>(random() % static_cast<unsigned>(movedGrid.colCount() + 1));
    }

    /// The clicks, which are no step: done on the tables directly.
    void click(Results& results) const {
        results.unmerged1.setCurrentCell(clicks_[0].first, clicks_[0].second);
        results.unmerged2.setCurrentCell(clicks_[1].first, clicks_[1].second);
    }

    void through(ResultHistory& history, const Results& results) const {
        switch (kind_) {
        case Kind::Manual:
            history.mergeSelectedRows(results.unmerged1.currentRow(),
                                      results.unmerged2.currentRow(), items1_, items2_);
            break;
        case Kind::Suggestions:
            history.mergeSuggestedPairs(pairs_, items1_, items2_);
            break;
        case Kind::MoveColumn:
            history.moveColumn(moved_, from_, to_);
            break;
        }
    }

    void straight(Results& results) const {
        switch (kind_) {
        case Kind::Manual:
            MergeSelectedRows(results.merged, results.unmerged1, results.unmerged1.currentRow(),
                              results.unmerged2, results.unmerged2.currentRow(), items1_, items2_);
            break;
        case Kind::Suggestions:
            MergeSuggestedPairs(results.merged, results.unmerged1, results.unmerged2, pairs_,
                                items1_, items2_);
            break;
        case Kind::MoveColumn:
            const_cast<TableGrid*>(results.all()[static_cast<size_t>(moved_)])
                ->moveColumn(from_, to_);
            break;
        }
    }

private:
    enum class Kind { Manual, Suggestions, MoveColumn };
    Kind kind_;
    std::vector<FieldItem> items1_;
    std::vector<FieldItem> items2_;
    std::array<std::pair<int, int>, 2> clicks_{};
    std::vector<SuggestedPair> pairs_;
    MergeResult moved_ = MergeResult::Merged;
    int from_ = 0;
    int to_ = 0;
};

/// The tables after a real merge of generated tables, the ambiguities answered by the first
/// candidate. Now and then some unmerged rows hold text past the last column, which a deletion
/// leaves on its row index while the rows move up.
Results afterMerge(std::mt19937& random, MergeSettings& settings) {
    const TableGrid table1 = random_merge::Table(random, 2 + static_cast<int>(random() % 4), 40);
    const TableGrid table2 = random_merge::Table(random, 2 + static_cast<int>(random() % 4), 40);
    settings = random_merge::Settings(random, table1, table2);
    Results results;
    RunMerge(
        MergeInputs{table1, table2, settings.table1Fields, settings.table2Fields, settings.items1,
                    settings.items2, settings.options},
        results.tables(),
        [](int, std::span<const int> candidates, QuestionNumber) -> std::optional<int> {
            return candidates.front();
        },
        OnePixelPerByte);
    if (random() % 2 == 0) {
        for (TableGrid* grid : {&results.unmerged1, &results.unmerged2}) {
            for (int r = 1; r < grid->rowCount(); ++r) {
                if (random() % 3 == 0) {
                    grid->setCell(grid->colCount() + static_cast<int>(random() % 2), r,
                                  "past" + std::to_string(r));
                }
            }
        }
    }
    return results;
}

/// The steps of one round that the history kept: the tables before and after each.
struct Kept {
    Picture before;
    Picture after;
    int mergedRowsAdded;
};

/// Undoes `count` steps, each giving back the tables from before it and telling the merged rows
/// it had added.
void undoSteps(ResultHistory& history, const Results& results, const std::vector<Kept>& kept,
               size_t count, const std::string& what) {
    for (size_t i = 0; i < count; ++i) {
        const Kept& step = kept[kept.size() - 1 - i];
        ASSERT_TRUE(history.canUndo()) << what;
        EXPECT_EQ(history.undo(), std::optional<int>(step.mergedRowsAdded)) << what;
        expectPicture(results, step.before, what + ", undo " + std::to_string(i));
    }
}

TEST(ResultHistory, UndoingAndRedoingRandomStepsGivesBackEveryTableExactly) {
    std::mt19937 random(2417);
    for (int round = 0; round < 300; ++round) {
        MergeSettings settings;
        Results results = afterMerge(random, settings);
        Results twin = results;
        ResultHistory history(results.tables());
        const Picture start = pictureOf(results);
        const std::string what = "round " + std::to_string(round);
        // A click is no step: undone steps give back the selection of the moment before each.
        // Without clicks, every step undone gives back the tables of the merge.
        const bool clicking = random() % 2 == 0;

        // Each step through the history leaves exactly what the step alone leaves.
        std::vector<Kept> kept;
        const auto doStep = [&](const RandomStep& step, const std::string& which) -> bool {
            if (clicking) {
                step.click(results);
                step.click(twin);
            }
            const Picture before = pictureOf(results);
            const int mergedBefore = results.merged.rowCount();
            const size_t undoable = history.undoSteps();
            step.through(history, results);
            step.straight(twin);
            const Picture after = pictureOf(results);
            EXPECT_EQ(after, pictureOf(twin)) << which;
            if (history.undoSteps() == undoable) {
                // Only a step that changed nothing may be left out (a column moved between
                // two alike still counts as a step).
                EXPECT_EQ(after, before) << which;
                return false;
            }
            EXPECT_EQ(history.undoSteps(), undoable + 1) << which;
            EXPECT_FALSE(history.canRedo()) << which;
            kept.push_back({before, after, results.merged.rowCount() - mergedBefore});
            return true;
        };
        const int steps = 1 + static_cast<int>(random() % 50);
        for (int s = 0; s < steps; ++s) {
            doStep(RandomStep(random, results, settings), what + ", step " + std::to_string(s));
        }

        // Every step undone: the tables of the merge.
        undoSteps(history, results, kept, kept.size(), what);
        if (!clicking) {
            expectPicture(results, start, what + ", all undone");
        }
        EXPECT_FALSE(history.canUndo()) << what;
        EXPECT_EQ(history.undo(), std::nullopt) << what;

        // Every step redone, in turn: the tables after each.
        for (size_t i = 0; i < kept.size(); ++i) {
            ASSERT_TRUE(history.canRedo()) << what;
            EXPECT_EQ(history.redo(), std::optional<int>(kept[i].mergedRowsAdded)) << what;
            expectPicture(results, kept[i].after, what + ", redo " + std::to_string(i));
        }
        EXPECT_FALSE(history.canRedo()) << what;
        EXPECT_EQ(history.redo(), std::nullopt) << what;

        // Half undone, then a new step: nothing is left to redo, and undoing reaches the start.
        const size_t half = kept.size() / 2;
        undoSteps(history, results, kept, half, what + ", half");
        kept.resize(kept.size() - half);
        twin = results;
        // Drawn until one changes the tables (a step that changes nothing keeps what can be
        // redone); tables where nothing can change any more are rare.
        bool changed = false;
        for (int attempt = 0; attempt < 100 && !changed; ++attempt) {
            const size_t redoable = history.redoSteps();
            changed = doStep(RandomStep(random, results, settings), what + ", new step");
            if (!changed) {
                EXPECT_EQ(history.redoSteps(), redoable) << what;
            }
        }
        if (changed) {
            EXPECT_FALSE(history.canRedo()) << what;
            EXPECT_EQ(history.redoSteps(), 0U) << what;
        }
        undoSteps(history, results, kept, kept.size(), what + ", after the new step");
        if (!clicking) {
            expectPicture(results, start, what + ", all undone after the new step");
        }
    }
}

/// Unmerged tables of `rows` data rows with one compared field, after a merge that matched none.
Results unmatched(int rows) {
    Rows left{{"0", "Nom"}};
    Rows right{{"0", "NOM"}};
    for (int r = 1; r <= rows; ++r) {
        left.push_back({std::to_string(r), "A" + std::to_string(r)});
        right.push_back({std::to_string(r), "B" + std::to_string(r)});
    }
    Results results{GridOf({{"", "Nom", "NOM"}}), GridOf(left), GridOf(right)};
    for (TableGrid* grid : {&results.unmerged1, &results.unmerged2}) {
        grid->setFixedRows(1);
    }
    return results;
}

const std::vector<FieldItem> kTicked1{{"Nom", true}};
const std::vector<FieldItem> kTicked2{{"NOM", true}};

TEST(ResultHistory, KeepsTheLastHundredStepsAndDropsTheOldest) {
    Results results = unmatched(110);
    ResultHistory history(results.tables());
    Picture afterFive;
    for (int s = 0; s < 105; ++s) {
        if (s == 5) {
            afterFive = pictureOf(results);
        }
        ASSERT_TRUE(history.mergeSelectedRows(1, 1, kTicked1, kTicked2));
    }
    EXPECT_EQ(history.undoSteps(), ResultHistory::kStepsKept);
    int undone = 0;
    while (history.undo()) {
        ++undone;
    }
    EXPECT_EQ(undone, 100);
    expectPicture(results, afterFive, "oldest step kept undone");
}

TEST(ResultHistory, ClearForgetsBothWays) {
    Results results = unmatched(3);
    ResultHistory history(results.tables());
    history.mergeSelectedRows(1, 1, kTicked1, kTicked2);
    history.mergeSelectedRows(1, 1, kTicked1, kTicked2);
    history.undo();
    ASSERT_TRUE(history.canUndo());
    ASSERT_TRUE(history.canRedo());
    const Picture now = pictureOf(results);
    history.clear();
    EXPECT_FALSE(history.canUndo());
    EXPECT_FALSE(history.canRedo());
    EXPECT_EQ(history.undo(), std::nullopt);
    expectPicture(results, now, "cleared");
}

// The window marks the position a save was made at: the merged table is unsaved exactly when
// the tables stand elsewhere.
TEST(ResultHistory, APositionComesBackWithItsTablesAndNeverAfterAnotherBranchOrAClear) {
    Results results = unmatched(6);
    ResultHistory history(results.tables());
    const uint64_t start = history.position();
    history.mergeSelectedRows(1, 1, kTicked1, kTicked2);
    const uint64_t saved = history.position();
    EXPECT_NE(saved, start);
    history.mergeSelectedRows(1, 1, kTicked1, kTicked2);
    EXPECT_NE(history.position(), saved);
    history.undo();
    EXPECT_EQ(history.position(), saved);
    history.undo();
    EXPECT_EQ(history.position(), start);
    history.redo();
    EXPECT_EQ(history.position(), saved);
    // Undone, then another step: the same number of steps, other tables.
    history.undo();
    history.mergeSelectedRows(2, 2, kTicked1, kTicked2);
    EXPECT_NE(history.position(), saved);
    EXPECT_NE(history.position(), start);
    const uint64_t branch = history.position();
    history.clear();
    EXPECT_NE(history.position(), branch);
    EXPECT_NE(history.position(), start);
}

// With the oldest steps forgotten, undoing all that is kept stands at the position of the
// forgotten step's end, not at the start's.
TEST(ResultHistory, UndoingPastTheKeptStepsStandsWhereTheForgottenOnesLeftTheTables) {
    Results results = unmatched(6);
    ResultHistory history(results.tables(), 2);
    const uint64_t start = history.position();
    history.mergeSelectedRows(1, 1, kTicked1, kTicked2);
    const uint64_t afterFirst = history.position();
    history.mergeSelectedRows(1, 1, kTicked1, kTicked2);
    history.mergeSelectedRows(1, 1, kTicked1, kTicked2);
    while (history.undo()) {
    }
    EXPECT_EQ(history.position(), afterFirst);
    EXPECT_NE(history.position(), start);
}

TEST(ResultHistory, AnyStepComesBackWithItsWidthsFixedRowsAndCurrentCell) {
    Results results = unmatched(4);
    results.merged.setColWidth(1, 3);
    ResultHistory history(results.tables());
    const Picture before = pictureOf(results);
    history.record([&](RowRemovalRecorder& recorder) {
        const std::vector<bool> remove{false, true, false, true, false};
        recorder.removingRows(results.unmerged1, remove);
        results.unmerged1.deleteRows(remove);
        results.merged.appendRow(RowCells::fromCells({"1", "A1 et A3", "B1"}));
        results.merged.setFixedRows(1);
        FitColumnWidths(results.merged, OnePixelPerByte);
        results.merged.setCurrentCell(2, 1);
        results.unmerged2.setCurrentCell(1, 3);
    });
    const Picture after = pictureOf(results);
    ASSERT_NE(after, before);
    EXPECT_EQ(history.undo(), std::optional<int>(1));
    expectPicture(results, before, "undone");
    EXPECT_EQ(history.redo(), std::optional<int>(1));
    expectPicture(results, after, "redone");
}

TEST(ResultHistory, AStepThatFailsMidwayForgetsTheHistory) {
    Results results = unmatched(3);
    ResultHistory history(results.tables());
    history.mergeSelectedRows(1, 1, kTicked1, kTicked2);
    EXPECT_THROW(history.record([&](RowRemovalRecorder&) {
        results.merged.appendRow(RowCells::fromCells({"9", "x"}));
        throw std::runtime_error("disk full");
    }),
                 std::runtime_error);
    EXPECT_FALSE(history.canUndo());
    EXPECT_EQ(results.merged.rowCount(), 3); // the failed step's row stays: nothing undoes it
}

TEST(ResultHistory, AStepThatDropsRowsUntoldIsRefused) {
    Results results = unmatched(3);
    ResultHistory history(results.tables());
    history.mergeSelectedRows(1, 1, kTicked1, kTicked2);
    EXPECT_THROW(history.record([&](RowRemovalRecorder&) { DeleteGridRow(results.unmerged1, 1); }),
                 std::logic_error);
    EXPECT_FALSE(history.canUndo());
}

} // namespace
