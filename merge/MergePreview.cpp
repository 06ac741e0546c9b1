// SPDX-License-Identifier: GPL-3.0-or-later
#include "merge/MergePreview.h"

#include "merge/PreviewKeyNumbers.h"
#include "table/PartsOnThreads.h"
#include "table/SortGridByColumn.h"

#include <algorithm>
#include <span>
#include <utility>
#include <vector>

namespace {

/// Rows between two looks at the cancel flag while questions are put.
constexpr int kRowsBetweenLooks = 16384;

/// What the merge gives, told from each joined key's count of rows in either table: a row only
/// ever meets rows of its own key. A key with one table-2 row merges its first table-1 row and
/// leaves the others no candidate; a key with several puts a question for each of its table-1
/// rows, and a question left unanswered takes no row, so the next one is put the same way.
struct KeyCounts {
    int merged = 0;
    int questions = 0;
    int doubled = 0;
    /// With an answer to give, the keys of the questions, ascending, whose counts depend on
    /// the answers: their questions are put as the merge puts them.
    std::vector<uint64_t> asked;
};

/// Walks both tables' sorted key numbers side by side.
KeyCounts countByKey(const std::vector<uint64_t>& sorted1, const std::vector<uint64_t>& sorted2,
                     bool answered) {
    KeyCounts counts;
    size_t j = 0;
    for (size_t i = 0; i < sorted1.size();) {
        const uint64_t key = sorted1[i];
        const size_t first1 = i;
        while (i < sorted1.size() && sorted1[i] == key) {
            ++i;
        }
        const size_t rows1 = i - first1;
        while (j < sorted2.size() && sorted2[j] < key) {
            ++j;
        }
        const size_t first2 = j;
        while (j < sorted2.size() && sorted2[j] == key) {
            ++j;
        }
        const size_t rows2 = j - first2;
        if (rows1 >= 2) {
            ++counts.doubled;
        }
        if (rows2 == 1) {
            ++counts.merged;
        } else if (rows2 >= 2) {
            if (answered) {
                counts.asked.push_back(key);
            } else {
                counts.questions += static_cast<int>(rows1);
            }
        }
    }
    return counts;
}

/// The merges and questions of the keys asked about, each question put to `resolve` as the merge
/// puts it: table-1 rows in the order read, each with its key's table-2 rows not yet taken,
/// ascending, numbered as read. An order lists the stored rows in the order read; none reads
/// them as stored. None once cancelled.
std::optional<std::pair<int, int>>
askQuestions(const JoinedKeyNumbers& keys, const std::vector<uint64_t>& asked,
             const std::vector<int>* order1, const std::vector<int>* order2,
             const ResolveAmbiguity& resolve, const std::atomic<bool>& cancelled) {
    const auto groupOf = [&](uint64_t key) -> std::optional<size_t> {
        const auto at = std::lower_bound(asked.begin(), asked.end(), key);
        if (at == asked.end() || *at != key) {
            return std::nullopt;
        }
        return static_cast<size_t>(at - asked.begin());
    };
    const auto storedRow = [](const std::vector<int>* order, size_t read) {
        return order != nullptr ? static_cast<size_t>((*order)[read - 1]) : read;
    };
    // A key's table-2 rows not yet taken: rows[first..]. Answers mostly take the first or the
    // last, which then costs nothing however many rows share the key (empty cells all do).
    struct FreeRows {
        std::vector<int> rows;
        size_t first = 0;
    };
    std::vector<FreeRows> candidates(asked.size());
    for (size_t read = 1; read <= keys.table2.size(); ++read) {
        if (read % kRowsBetweenLooks == 0 && cancelled.load(std::memory_order_relaxed)) {
            return std::nullopt;
        }
        if (const auto group = groupOf(keys.table2[storedRow(order2, read) - 1])) {
            candidates[*group].rows.push_back(static_cast<int>(read));
        }
    }
    int merged = 0;
    int questions = 0;
    for (size_t read = 1; read <= keys.table1.size(); ++read) {
        if (read % kRowsBetweenLooks == 0 && cancelled.load(std::memory_order_relaxed)) {
            return std::nullopt;
        }
        const auto group = groupOf(keys.table1[storedRow(order1, read) - 1]);
        if (!group) {
            continue;
        }
        FreeRows& free = candidates[*group];
        const std::span<const int> listed(free.rows.data() + free.first,
                                          free.rows.size() - free.first);
        if (listed.empty()) {
            continue;
        }
        std::optional<int> partner;
        if (listed.size() == 1) {
            partner = listed.front();
        } else {
            ++questions;
            // A preview's answers are fixed choices that ask nobody: no count of the questions
            // to come is needed, only this one's place.
            partner = resolve(static_cast<int>(read), listed, QuestionNumber{questions, questions});
        }
        // Only a listed candidate can be taken.
        const auto at =
            partner ? std::lower_bound(listed.begin(), listed.end(), *partner) : listed.end();
        if (at == listed.end() || *at != *partner) {
            continue;
        }
        ++merged;
        if (at == listed.begin()) {
            ++free.first;
        } else {
            free.rows.erase(free.rows.begin() + (at - listed.begin()) +
                            static_cast<std::ptrdiff_t>(free.first));
        }
    }
    return std::pair{merged, questions};
}

/// A count with its thousands set apart by a no-break space (UTF-8): "1 234 567".
std::string groupedCount(int count) {
    const std::string digits = std::to_string(count);
    std::string text;
    const size_t lead = count < 0 ? 1 : 0;
    for (size_t i = 0; i < digits.size(); ++i) {
        const size_t left = digits.size() - i;
        if (i > lead && left % 3 == 0) {
            text += "\u00a0";
        }
        text += digits[i];
    }
    return text;
}

/// A count and its noun, singular for one: "1 fusion", "2 fusions".
std::string counted(int count, const char* singular, const char* plural) {
    return groupedCount(count) + " " + (count == 1 ? singular : plural);
}

} // namespace

std::optional<MergePreviewCounts> PreviewMerge(const TableGrid& table1, const TableGrid& table2,
                                               const MergeSettings& settings,
                                               const std::atomic<bool>& cancelled,
                                               PreviewReading reading) {
    const auto stop = [&] { return cancelled.load(std::memory_order_relaxed); };
    if (stop()) {
        return std::nullopt;
    }
    // The counts need neither order nor layout: only which rows share a key, and how many.
    const bool sorted = reading == PreviewReading::SortedBySlot1;
    const auto rowsOf = [&](const TableGrid& grid) {
        return sorted ? SortedRows::storedAsIfSorted(grid) : SortedRows(grid);
    };
    std::optional<JoinedKeyNumbers> keys = NumberJoinedKeys(
        rowsOf(table1), rowsOf(table2), UsedSlots(settings.table1Fields, settings.table2Fields),
        settings.options, cancelled);
    if (!keys || stop()) {
        return std::nullopt;
    }
    std::vector<uint64_t> sorted1;
    std::vector<uint64_t> sorted2;
    // The rows' numbers are read again only to put questions to an answer.
    const bool answered = static_cast<bool>(settings.resolve);
    const auto sortedNumbers = [&](std::vector<uint64_t>& numbers) {
        return SortedKeyNumbers(answered ? numbers : std::move(numbers), keys->bits);
    };
    RunSideBySide([&] { sorted1 = sortedNumbers(keys->table1); },
                  [&] { sorted2 = sortedNumbers(keys->table2); })
        .rethrow();
    if (stop()) {
        return std::nullopt;
    }
    KeyCounts counts = countByKey(sorted1, sorted2, answered);
    std::vector<uint64_t>().swap(sorted1);
    std::vector<uint64_t>().swap(sorted2);
    if (!counts.asked.empty()) {
        // The answers name rows as the merge numbers them: in their sorted order when sorted.
        std::vector<int> order1;
        std::vector<int> order2;
        if (sorted) {
            RunSideBySide([&] { order1 = SortOrderOfRows(table1, settings.table1Fields[0]); },
                          [&] { order2 = SortOrderOfRows(table2, settings.table2Fields[0]); })
                .rethrow();
            if (stop()) {
                return std::nullopt;
            }
        }
        const auto answered = askQuestions(*keys, counts.asked, sorted ? &order1 : nullptr,
                                           sorted ? &order2 : nullptr, settings.resolve, cancelled);
        if (!answered) {
            return std::nullopt;
        }
        counts.merged += answered->first;
        counts.questions += answered->second;
    }
    if (stop()) {
        return std::nullopt;
    }
    const auto dataRows = [](const TableGrid& grid) { return std::max(grid.rowCount() - 1, 0); };
    // Every merge takes one row of each table.
    return MergePreviewCounts{counts.merged, counts.questions, dataRows(table1) - counts.merged,
                              dataRows(table2) - counts.merged, counts.doubled};
}

std::string MergePreviewText(const MergePreviewCounts& counts) {
    std::string text = "Aper\u00e7u : " + counted(counts.mergedRows, "fusion", "fusions") + ", " +
                       counted(counts.questions, "question", "questions") + ", " +
                       groupedCount(counts.unmergedRows1) + " et " +
                       groupedCount(counts.unmergedRows2) + " restants";
    if (counts.doubledKeys1 > 0) {
        text += " ; " + counted(counts.doubledKeys1, "cl\u00e9 en double", "cl\u00e9s en double") +
                " dans la table 1";
    }
    return text;
}
