// SPDX-License-Identifier: GPL-3.0-or-later
#include "merge/MergePreview.h"

#include "table/PartsOnThreads.h"
#include "table/SeededHash.h"
#include "table/SortGridByColumn.h"

#include <bit>
#include <cstring>
#include <vector>

namespace {

/// The keys of table 1 that more than one row holds: each row's keys of the slots in use,
/// joined with their lengths so that different key lists never join alike, counted in one
/// open-addressing table of key numbers.
int countDoubledKeys(const SortedRows& rows, const MergeSettings& settings) {
    const std::vector<SlotInUse> slots = UsedSlots(settings.table1Fields, settings.table2Fields);
    const auto dataRows = static_cast<size_t>(std::max(rows.rowCount() - 1, 0));
    std::string bytes;
    std::vector<size_t> ends{0};
    std::vector<uint64_t> hashes;
    ends.reserve(dataRows + 1);
    hashes.reserve(dataRows);
    for (int r = 1; r < rows.rowCount(); ++r) {
        const size_t start = bytes.size();
        for (const SlotInUse& used : slots) {
            const size_t lengthAt = bytes.size();
            bytes.append(sizeof(uint32_t), '\0');
            AppendComparisonKey(rows.cell(used.column1, r), used.slot, settings.options, bytes);
            const auto length = static_cast<uint32_t>(bytes.size() - lengthAt - sizeof(uint32_t));
            std::memcpy(bytes.data() + lengthAt, &length, sizeof length);
        }
        ends.push_back(bytes.size());
        hashes.push_back(HashBytes(std::string_view(bytes).substr(start)));
    }
    const auto keyOf = [&](size_t i) {
        return std::string_view(bytes).substr(ends[i], ends[i + 1] - ends[i]);
    };
    const size_t capacity = std::bit_ceil(std::max<size_t>(2 * dataRows, 16));
    constexpr uint32_t kFree = UINT32_MAX;
    std::vector<uint32_t> firstRowOf(capacity, kFree); // a key's first row, by slot
    std::vector<uint8_t> seen(capacity, 0);            // 1 once seen, 2 once seen again
    int doubled = 0;
    for (size_t i = 0; i < dataRows; ++i) {
        size_t at = hashes[i] & (capacity - 1);
        while (firstRowOf[at] != kFree &&
               (hashes[firstRowOf[at]] != hashes[i] || keyOf(firstRowOf[at]) != keyOf(i))) {
            at = (at + 1) & (capacity - 1);
        }
        if (firstRowOf[at] == kFree) {
            firstRowOf[at] = static_cast<uint32_t>(i);
            seen[at] = 1;
        } else if (seen[at] == 1) {
            seen[at] = 2;
            ++doubled;
        }
    }
    return doubled;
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
    const MergeInputs inputs{
        table1,          table2,          settings.table1Fields, settings.table2Fields,
        settings.items1, settings.items2, settings.options};
    const bool sorted = reading == PreviewReading::SortedBySlot1;
    std::vector<int> order1;
    std::vector<int> order2;
    if (sorted) {
        order1 = SortOrderOfRows(table1, settings.table1Fields[0]);
        if (stop()) {
            return std::nullopt;
        }
        order2 = SortOrderOfRows(table2, settings.table2Fields[0]);
        if (stop()) {
            return std::nullopt;
        }
    }
    const SortOrders orders{order1, order2};
    // The doubled keys need no plan: they are counted on one core while the plan looks table 1's
    // keys up on both.
    std::optional<MergePlan> plan;
    int doubled = 0;
    RunSideBySide(
        [&] {
            plan = PlanMerge(
                inputs,
                {.resolve = settings.resolve, .orders = sorted ? &orders : nullptr, .threads = 2});
        },
        [&] {
            doubled = countDoubledKeys(
                sorted ? SortedRows::storedAsIfSorted(table1) : SortedRows(table1), settings);
        })
        .rethrow();
    if (stop()) {
        return std::nullopt;
    }
    const MergeSummary& summary = plan->summary;
    return MergePreviewCounts{summary.mergedRows, summary.ambiguousRows, summary.unmergedRows1,
                              summary.unmergedRows2, doubled};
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
