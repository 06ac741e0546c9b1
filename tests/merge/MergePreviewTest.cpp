// SPDX-License-Identifier: GPL-3.0-or-later
#include "merge/MergePreview.h"

#include "merge/MergeSummaryText.h"
#include "merge/RandomMergeTables.h"
#include "support/TestFiles.h"
#include "table/SortGridByColumn.h"

#include <future>
#include <gtest/gtest.h>
#include <map>
#include <random>

namespace {

/// A fixed answer to every question, as the command line gives one: none, the first or the
/// last candidate.
ResolveAmbiguity fixedAnswer(int policy) {
    switch (policy) {
    case 1:
        return [](int, std::span<const int> candidates, QuestionNumber) -> std::optional<int> {
            return candidates.front();
        };
    case 2:
        return [](int, std::span<const int> candidates, QuestionNumber) -> std::optional<int> {
            return candidates.back();
        };
    default:
        return {};
    }
}

/// The keys of the slots in use that several data rows of table 1 hold, counted the plain way.
int doubledKeysByHand(const TableGrid& table1, const MergeSettings& settings) {
    std::map<std::vector<std::string>, int> rowsOfKey;
    for (int r = 1; r < table1.rowCount(); ++r) {
        std::vector<std::string> key;
        for (const SlotInUse& used : UsedSlots(settings.table1Fields, settings.table2Fields)) {
            key.push_back(
                BuildComparisonKey(table1.cell(used.column1, r), used.slot, settings.options));
        }
        ++rowsOfKey[key];
    }
    return static_cast<int>(std::count_if(rowsOfKey.begin(), rowsOfKey.end(),
                                          [](const auto& k) { return k.second > 1; }));
}

/// The counts of the merge that follows: on the tables as they stand, or on copies sorted by
/// their slot-1 fields first; each question answered by `answer`, and counted as it is asked.
MergePreviewCounts countsOfTheMerge(const TableGrid& table1, const TableGrid& table2,
                                    const MergeSettings& settings, const ResolveAmbiguity& answer,
                                    PreviewReading reading) {
    TableGrid sorted1 = table1;
    TableGrid sorted2 = table2;
    if (reading == PreviewReading::SortedBySlot1) {
        SortGridByColumn(sorted1, settings.table1Fields[0]);
        SortGridByColumn(sorted2, settings.table2Fields[0]);
    }
    int asked = 0;
    const ResolveAmbiguity counting = [&](int row, std::span<const int> candidates,
                                          QuestionNumber question) {
        ++asked;
        return answer ? answer(row, candidates, question) : std::nullopt;
    };
    TableGrid merged;
    TableGrid unmerged1;
    TableGrid unmerged2;
    RunMerge(MergeInputs{sorted1, sorted2, settings.table1Fields, settings.table2Fields,
                         settings.items1, settings.items2, settings.options},
             MergeResults{merged, unmerged1, unmerged2}, counting, OnePixelPerByte);
    const MergeSummary shown = CountResultRows(merged, unmerged1, unmerged2, asked);
    return MergePreviewCounts{shown.mergedRows, asked, shown.unmergedRows1, shown.unmergedRows2,
                              doubledKeysByHand(sorted1, settings)};
}

std::string describe(const MergePreviewCounts& counts) {
    return std::to_string(counts.mergedRows) + " merged, " + std::to_string(counts.questions) +
           " questions, " + std::to_string(counts.unmergedRows1) + " and " +
           std::to_string(counts.unmergedRows2) + " left, " + std::to_string(counts.doubledKeys1) +
           " doubled";
}

TEST(MergePreview, CountsWhatTheMergeThatFollowsGives) {
    std::mt19937 random(5150);
    const std::atomic<bool> running{false};
    for (int round = 0; round < 1500; ++round) {
        const TableGrid table1 =
            random_merge::Table(random, 2 + static_cast<int>(random() % 4), 25);
        const TableGrid table2 =
            random_merge::Table(random, 2 + static_cast<int>(random() % 4), 25);
        MergeSettings settings = random_merge::Settings(random, table1, table2);
        settings.resolve = fixedAnswer(static_cast<int>(random() % 3));
        const auto reading =
            random() % 2 == 0 ? PreviewReading::AsStored : PreviewReading::SortedBySlot1;
        const std::string what = "round " + std::to_string(round);
        // Run where a window would run it: on a thread of its own.
        const std::optional<MergePreviewCounts> preview =
            std::async(std::launch::async, [&] {
                return PreviewMerge(table1, table2, settings, running, reading);
            }).get();
        ASSERT_TRUE(preview.has_value()) << what;
        const MergePreviewCounts merge =
            countsOfTheMerge(table1, table2, settings, settings.resolve, reading);
        ASSERT_EQ(describe(*preview), describe(merge)) << what;
    }
}

TEST(MergePreview, StopsBetweenPhasesOnceCancelled) {
    // Row 1 of table 1 has two candidates: the question is put while planning.
    const TableGrid table1 = GridOf({{"0", "Nom"}, {"1", "Roux"}, {"2", "Roux"}});
    const TableGrid table2 = GridOf({{"0", "NOM"}, {"1", "ROUX"}, {"2", "roux"}});
    MergeSettings settings;
    settings.table1Fields = {1, 0, 0, 0};
    settings.table2Fields = {1, 0, 0, 0};
    struct Case {
        const char* name;
        bool before;
        bool whilePlanning;
        PreviewReading reading;
        bool counted;
    };
    for (const Case& c :
         {Case{"not cancelled", false, false, PreviewReading::AsStored, true},
          Case{"cancelled before", true, false, PreviewReading::AsStored, false},
          Case{"cancelled before sorting", true, false, PreviewReading::SortedBySlot1, false},
          Case{"cancelled while planning", false, true, PreviewReading::AsStored, false},
          Case{"cancelled while planning sorted", false, true, PreviewReading::SortedBySlot1,
               false}}) {
        std::atomic<bool> cancelled{c.before};
        settings.resolve = [&](int, std::span<const int> candidates,
                               QuestionNumber) -> std::optional<int> {
            if (c.whilePlanning) {
                cancelled = true;
            }
            return candidates.front();
        };
        const auto preview = PreviewMerge(table1, table2, settings, cancelled, c.reading);
        EXPECT_EQ(preview.has_value(), c.counted) << c.name;
        if (preview) {
            EXPECT_EQ(describe(*preview), describe({2, 1, 0, 0, 1})) << c.name;
        }
    }
}

TEST(MergePreview, TextGroupsThousandsAndAgreesWithOneAndMany) {
    struct Case {
        MergePreviewCounts counts;
        const char* text;
    };
    // "Aperçu", "clé", and a no-break space between thousands.
    for (const Case& c :
         {Case{{1234, 5, 16, 40, 2},
               "Aper\u00e7u : 1\u00a0234 fusions, 5 questions, 16 et 40 restants ; 2 cl\u00e9s en "
               "double dans la table 1"},
          Case{{1, 1, 1, 0, 1},
               "Aper\u00e7u : 1 fusion, 1 question, 1 et 0 restants ; 1 cl\u00e9 en double dans "
               "la table 1"},
          Case{{0, 0, 1234567, 999, 0},
               "Aper\u00e7u : 0 fusions, 0 questions, 1\u00a0234\u00a0567 "
               "et 999 restants"},
          Case{{100000, 1000, 0, 0, 12000},
               "Aper\u00e7u : 100\u00a0000 fusions, 1\u00a0000 questions, 0 et 0 restants ; "
               "12\u00a0000 cl\u00e9s en double dans la table 1"}}) {
        EXPECT_EQ(MergePreviewText(c.counts), c.text);
    }
}

} // namespace
