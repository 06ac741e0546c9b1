// SPDX-License-Identifier: GPL-3.0-or-later
// Undo and redo of the steps that change the three result tables after a merge (manual merges,
// accepted suggestions, columns moved): each step is kept as the changes it made to each grid,
// never as a copy of a table, and taken back or done again exactly.
#pragma once

#include "merge/AcceptSuggestions.h"
#include "merge/MergeRun.h"
#include "table/RowRemovalRecorder.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <span>

/// The history of the result tables since the last merge or load. Every change to the three
/// tables from clear() on must go through it: an undo puts back the tables it recorded, and
/// would spoil a change made behind its back. The tables hold no text below their last row (no
/// fill and no step leaves any), which is what lets a row appended at the bottom go without a
/// trace.
class ResultHistory {
public:
    /// Steps an undo can reach; the oldest go first.
    static constexpr size_t kStepsKept = 100;

    /// Follows the three tables given, which must outlive it.
    explicit ResultHistory(const MergeResults& tables, size_t stepsKept = kStepsKept);
    ResultHistory(const ResultHistory&) = delete;
    ResultHistory& operator=(const ResultHistory&) = delete;
    ~ResultHistory();

    /// MergeSelectedRows on the three tables, recorded when it merged a row.
    bool mergeSelectedRows(int left, int right, const std::vector<FieldItem>& items1,
                           const std::vector<FieldItem>& items2);
    /// MergeSuggestedPairs on the three tables, recorded when it merged a row.
    int mergeSuggestedPairs(std::span<const SuggestedPair> pairs,
                            const std::vector<FieldItem>& items1,
                            const std::vector<FieldItem>& items2);
    /// TableGrid::moveColumn on one of the tables (a column dragged), recorded when it moved one.
    void moveColumn(MergeResult which, int from, int to);
    /// Any other step: it may delete rows (telling the recorder first, with the marks it then
    /// passes to deleteRows), then append rows at the bottom, and set the column count, fixed
    /// rows and columns, current cell and widths. Recorded when it changed anything. A step that
    /// throws leaves an unknown change: the whole history is forgotten, and the failure passes.
    void record(const std::function<void(RowRemovalRecorder& recorder)>& step);

    [[nodiscard]] bool canUndo() const noexcept { return !done_.empty(); }
    [[nodiscard]] bool canRedo() const noexcept { return !undone_.empty(); }
    [[nodiscard]] size_t undoSteps() const noexcept { return done_.size(); }
    [[nodiscard]] size_t redoSteps() const noexcept { return undone_.size(); }
    /// Names the state the tables stand in: two equal positions are the same tables, so a
    /// state saved at one position is the state shown whenever undo or redo come back to it.
    /// Every step done and every clear() gives a position never given before.
    [[nodiscard]] uint64_t position() const noexcept;

    /// Takes the last step back: the three tables are again exactly what they were before it
    /// (cells, counts, fixed rows and columns, current cell, widths). Returns the merged rows
    /// the step had added, or none when nothing can be undone.
    std::optional<int> undo();
    /// Does the last step undone again, exactly as it was done. Returns the merged rows it
    /// adds, or none when nothing can be redone.
    std::optional<int> redo();
    /// Forgets every step (a new merge, a table loaded).
    void clear() noexcept;

    struct Step;

private:
    class Recording;
    void keep(std::unique_ptr<Step> step);
    /// Takes the last step of `from` back (or, forward, does it again), then moves it to `to`.
    std::optional<int> replay(std::deque<std::unique_ptr<Step>>& from,
                              std::deque<std::unique_ptr<Step>>& to, bool forward);

    MergeResults tables_;
    size_t stepsKept_;
    std::deque<std::unique_ptr<Step>> done_;
    std::deque<std::unique_ptr<Step>> undone_;
    uint64_t lastSerial_ = 0;
    // The position before the oldest step kept: the start, or the step that was forgotten.
    uint64_t basePosition_ = 0;
};
