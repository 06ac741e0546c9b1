// SPDX-License-Identifier: GPL-3.0-or-later
#include "merge/ResultHistory.h"

#include "merge/ManualMerge.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <stdexcept>
#include <utility>

namespace {

/// Everything of a grid but its rows' cells: what a step may change besides rows.
struct GridShape {
    int colCount = 1;
    int rowCount = 1;
    int fixedRows = 0;
    int fixedCols = 0;
    int currentCol = 0;
    int currentRow = 0;
    std::vector<int> widths;

    bool operator==(const GridShape&) const = default;

    static GridShape of(const TableGrid& grid) {
        GridShape shape{grid.colCount(),
                        grid.rowCount(),
                        grid.fixedRows(),
                        grid.fixedCols(),
                        grid.currentCol(),
                        grid.currentRow(),
                        {}};
        shape.widths.reserve(static_cast<size_t>(grid.colCount()));
        for (int c = 0; c < grid.colCount(); ++c) {
            shape.widths.push_back(grid.colWidth(c));
        }
        return shape;
    }

    /// Gives the grid this shape; its row count must be this one already.
    void applyTo(TableGrid& grid) const {
        grid.setColCount(colCount);
        assert(grid.rowCount() == rowCount);
        // Setting fixed counts moves the current cell: the current cell comes last.
        grid.setFixedCols(fixedCols);
        grid.setFixedRows(fixedRows);
        for (int c = 0; c < colCount; ++c) {
            grid.setColWidth(c, widths[static_cast<size_t>(c)]);
        }
        grid.setCurrentCell(currentCol, currentRow);
    }
};

/// One TableGrid::deleteRows, with what it loses. Rows below the first one deleted move up by
/// their cells of the extent only: a text stored past the last column stays on its row index,
/// and the last rows' such texts go with the rows the grid no longer has.
struct Removal {
    int countBefore = 0;
    int columns = 0;
    std::vector<int> places; // ascending, numbered as before the deletion
    std::vector<RowCells> rows;
    std::vector<std::pair<int, RowCells>> lostTails; // rows past the new count holding such text

    [[nodiscard]] int countAfter() const { return countBefore - static_cast<int>(places.size()); }

    static Removal of(const TableGrid& grid, const std::vector<bool>& remove) {
        Removal removal;
        removal.countBefore = grid.rowCount();
        removal.columns = grid.colCount();
        const int marked = std::min(static_cast<int>(remove.size()), grid.rowCount());
        for (int r = 1; r < marked; ++r) {
            if (remove[static_cast<size_t>(r)]) {
                removal.places.push_back(r);
                removal.rows.push_back(grid.row(r));
            }
        }
        const auto columns = static_cast<size_t>(removal.columns);
        for (int r = removal.countAfter(); r < removal.countBefore; ++r) {
            if (grid.row(r).size() > columns) {
                removal.lostTails.emplace_back(r, grid.row(r));
            }
        }
        return removal;
    }

    void redo(TableGrid& grid) const {
        assert(grid.rowCount() == countBefore);
        std::vector<bool> remove(static_cast<size_t>(countBefore), false);
        for (const int r : places) {
            remove[static_cast<size_t>(r)] = true;
        }
        grid.deleteRows(remove);
    }

    /// Lays every row out again as it stood before the deletion: the rows deleted back in their
    /// places, each row's cells of the extent from the row it became (or from the copy kept),
    /// and its cells past the last column from the row now at its index (or from the copy).
    void undo(TableGrid& grid) const {
        const int countAfter = this->countAfter();
        assert(grid.rowCount() == countAfter);
        grid.setRowCount(countBefore);
        std::vector<int> order(static_cast<size_t>(countBefore - 1));
        // Which copy holds row r's cells of the extent, or -1 for the row it became.
        std::vector<int> removedAt(static_cast<size_t>(countBefore), -1);
        int nextKept = 1;
        int nextEmpty = countAfter;
        size_t p = 0;
        for (int r = 1; r < countBefore; ++r) {
            if (p < places.size() && places[p] == r) {
                removedAt[static_cast<size_t>(r)] = static_cast<int>(p++);
                order[static_cast<size_t>(r - 1)] = nextEmpty++;
            } else {
                order[static_cast<size_t>(r - 1)] = nextKept++;
            }
        }
        const auto columns = static_cast<size_t>(this->columns);
        const RowCells none;
        const auto tailOf = [&](int r) -> const RowCells& {
            if (r < countAfter) {
                return grid.row(r);
            }
            const auto found =
                std::lower_bound(lostTails.begin(), lostTails.end(), r,
                                 [](const auto& entry, int row) { return entry.first < row; });
            return found != lostTails.end() && found->first == r ? found->second : none;
        };
        grid.rewriteRowsInOrder(order, [&](int r, const RowCells& former, RowBuilder& builder) {
            const int copy = removedAt[static_cast<size_t>(r)];
            const RowCells& head = copy >= 0 ? rows[static_cast<size_t>(copy)] : former;
            const RowCells& tail = tailOf(r);
            const size_t cells = std::max(std::min(head.size(), columns), tail.size());
            for (size_t c = 0; c < cells; ++c) {
                builder.add(c < columns ? head.cell(c) : tail.cell(c));
            }
        });
    }
};

/// What one step did to one grid, in this order: rows deleted, rows appended at the bottom,
/// columns moved; then the grid took its final shape.
struct GridStep {
    GridShape before;
    GridShape after;
    std::vector<Removal> removals;
    int appendedFrom = 0;           // the row count once the deletions were done
    std::vector<RowCells> appended; // the rows appended, kept while the step is undone
    std::vector<std::pair<int, int>> moves;

    [[nodiscard]] bool changed() const {
        return !removals.empty() || !moves.empty() || before != after;
    }

    void undo(TableGrid& grid) {
        for (auto move = moves.rbegin(); move != moves.rend(); ++move) {
            grid.moveColumn(move->second, move->first);
        }
        appended.clear();
        for (int r = appendedFrom; r < grid.rowCount(); ++r) {
            appended.push_back(grid.row(r));
        }
        grid.setRowCount(appendedFrom);
        for (auto removal = removals.rbegin(); removal != removals.rend(); ++removal) {
            removal->undo(grid);
        }
        before.applyTo(grid);
    }

    void redo(TableGrid& grid) {
        for (const Removal& removal : removals) {
            removal.redo(grid);
        }
        for (const RowCells& row : appended) {
            grid.appendRow(row);
        }
        appended.clear();
        for (const auto& [from, to] : moves) {
            grid.moveColumn(from, to);
        }
        after.applyTo(grid);
    }
};

} // namespace

struct ResultHistory::Step {
    std::array<GridStep, 3> grids; // merged, unmerged 1, unmerged 2
    uint64_t serial = 0;           // the position the tables stand at once the step is done

    [[nodiscard]] int mergedRowsAdded() const {
        return grids[0].after.rowCount - grids[0].before.rowCount;
    }
};

/// One step being recorded: the shapes before it, and the rows it deletes as it tells them.
class ResultHistory::Recording final : public RowRemovalRecorder {
public:
    explicit Recording(const MergeResults& tables)
        : tables_{&tables.merged, &tables.unmerged1, &tables.unmerged2},
          step_(std::make_unique<Step>()) {
        for (size_t g = 0; g < tables_.size(); ++g) {
            step_->grids[g].before = GridShape::of(*tables_[g]);
        }
    }

    void removingRows(const TableGrid& grid, const std::vector<bool>& remove) override {
        for (size_t g = 0; g < tables_.size(); ++g) {
            if (tables_[g] == &grid) {
                Removal removal = Removal::of(grid, remove);
                if (!removal.places.empty()) {
                    step_->grids[g].removals.push_back(std::move(removal));
                }
            }
        }
    }

    void movedColumn(MergeResult which, int from, int to) {
        step_->grids[static_cast<size_t>(which)].moves.emplace_back(from, to);
    }

    /// The step as it ended, or none when it changed nothing.
    [[nodiscard]] std::unique_ptr<Step> finish() {
        bool changed = false;
        for (size_t g = 0; g < tables_.size(); ++g) {
            GridStep& grid = step_->grids[g];
            grid.after = GridShape::of(*tables_[g]);
            grid.appendedFrom =
                grid.removals.empty() ? grid.before.rowCount : grid.removals.back().countAfter();
            if (grid.after.rowCount < grid.appendedFrom) {
                throw std::logic_error("a result table lost rows the history was not told of");
            }
            changed = changed || grid.changed();
        }
        return changed ? std::move(step_) : nullptr;
    }

private:
    std::array<TableGrid*, 3> tables_;
    std::unique_ptr<Step> step_;
};

ResultHistory::ResultHistory(const MergeResults& tables, size_t stepsKept)
    : tables_(tables), stepsKept_(std::max<size_t>(stepsKept, 1)) {}

ResultHistory::~ResultHistory() = default;

bool ResultHistory::mergeSelectedRows(int left, int right, const std::vector<FieldItem>& items1,
                                      const std::vector<FieldItem>& items2) {
    bool merged = false;
    record([&](RowRemovalRecorder& recorder) {
        merged = MergeSelectedRows(tables_.merged, tables_.unmerged1, left, tables_.unmerged2,
                                   right, items1, items2, &recorder);
    });
    return merged;
}

int ResultHistory::mergeSuggestedPairs(std::span<const SuggestedPair> pairs,
                                       const std::vector<FieldItem>& items1,
                                       const std::vector<FieldItem>& items2) {
    int merged = 0;
    record([&](RowRemovalRecorder& recorder) {
        merged = MergeSuggestedPairs(tables_.merged, tables_.unmerged1, tables_.unmerged2, pairs,
                                     items1, items2, &recorder);
    });
    return merged;
}

void ResultHistory::moveColumn(MergeResult which, int from, int to) {
    TableGrid& grid = which == MergeResult::Merged      ? tables_.merged
                      : which == MergeResult::Unmerged1 ? tables_.unmerged1
                                                        : tables_.unmerged2;
    if (from < 0 || to < 0 || from >= grid.colCount() || to >= grid.colCount() || from == to) {
        return; // the grid would not move anything
    }
    Recording recording(tables_);
    grid.moveColumn(from, to);
    recording.movedColumn(which, from, to);
    keep(recording.finish());
}

void ResultHistory::record(const std::function<void(RowRemovalRecorder& recorder)>& step) {
    try {
        Recording recording(tables_);
        step(recording);
        keep(recording.finish());
    } catch (...) {
        clear();
        throw;
    }
}

void ResultHistory::keep(std::unique_ptr<Step> step) {
    if (!step) {
        return;
    }
    undone_.clear();
    step->serial = ++lastSerial_;
    done_.push_back(std::move(step));
    while (done_.size() > stepsKept_) {
        basePosition_ = done_.front()->serial;
        done_.pop_front();
    }
}

std::optional<int> ResultHistory::undo() {
    return replay(done_, undone_, false);
}

std::optional<int> ResultHistory::redo() {
    return replay(undone_, done_, true);
}

std::optional<int> ResultHistory::replay(std::deque<std::unique_ptr<Step>>& from,
                                         std::deque<std::unique_ptr<Step>>& to, bool forward) {
    if (from.empty()) {
        return std::nullopt;
    }
    std::unique_ptr<Step> step = std::move(from.back());
    from.pop_back();
    const std::array<TableGrid*, 3> grids{&tables_.merged, &tables_.unmerged1, &tables_.unmerged2};
    for (size_t g = 0; g < grids.size(); ++g) {
        if (forward) {
            step->grids[g].redo(*grids[g]);
        } else {
            step->grids[g].undo(*grids[g]);
        }
    }
    const int added = step->mergedRowsAdded();
    to.push_back(std::move(step));
    return added;
}

void ResultHistory::clear() noexcept {
    done_.clear();
    undone_.clear();
    basePosition_ = ++lastSerial_;
}

uint64_t ResultHistory::position() const noexcept {
    return done_.empty() ? basePosition_ : done_.back()->serial;
}
