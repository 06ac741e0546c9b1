// SPDX-License-Identifier: GPL-3.0-or-later
// What "Démarrer" would give, told before it is clicked: the merge's counts found from how many
// rows of each table share each key, without changing either table, and those counts as one line
// of French text for the status strip.
#pragma once

#include "merge/MergePipeline.h"

#include <atomic>
#include <optional>
#include <string>

/// The counts a merge would give.
struct MergePreviewCounts {
    int mergedRows = 0;
    /// Table-1 rows with several candidates: the questions the merge would put.
    int questions = 0;
    int unmergedRows1 = 0;
    int unmergedRows2 = 0;
    /// Comparison keys (all slots in use joined) that more than one table-1 row holds.
    int doubledKeys1 = 0;

    bool operator==(const MergePreviewCounts&) const = default;
};

/// How the merge previewed reads its tables: as they stand (the window's, sorted by the
/// slot-1 double-click already), or sorted by their slot-1 fields first (the command line's).
enum class PreviewReading { AsStored, SortedBySlot1 };

/// Counts what the merge of the two tables with these settings would give, on two threads. Every
/// question is answered by settings.resolve, called on the calling thread, which must answer
/// without asking anyone (a fixed choice); unset, each question leaves its row unmerged, as an
/// unanswered question does. Only reads the tables, which nobody may change meanwhile, so it
/// may run on a thread of its own. `cancelled` is checked every few thousand rows: once set, the
/// preview stops and returns none.
[[nodiscard]] std::optional<MergePreviewCounts>
PreviewMerge(const TableGrid& table1, const TableGrid& table2, const MergeSettings& settings,
             const std::atomic<bool>& cancelled, PreviewReading reading = PreviewReading::AsStored);

/// "Aperçu : 1 234 fusions, 5 questions, 16 et 40 restants ; 2 clés en double dans la table 1"
/// (UTF-8; thousands set apart by a no-break space; the part after ";" only when a key is
/// doubled).
[[nodiscard]] std::string MergePreviewText(const MergePreviewCounts& counts);
