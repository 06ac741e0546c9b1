// SPDX-License-Identifier: GPL-3.0-or-later
#include "merge/MergePreview.h"

#include "merge/MergeSummaryText.h"
#include "merge/PreviewKeyNumbers.h"
#include "merge/RandomMergeTables.h"
#include "support/TestFiles.h"
#include "table/SortGridByColumn.h"

#include <future>
#include <gtest/gtest.h>
#include <map>
#include <random>

namespace {

/// An answer to every question given without asking anyone: none, the first or the last
/// candidate as the command line gives one, one chosen by the table-1 row's number (the first,
/// the middle one, the last or none: the counts then follow the rows' numbers and order), a row
/// that is no candidate, or a table-2 row named by the table-1 row's number, as an answer
/// recorded earlier names one, that may have been taken meanwhile.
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
    case 3:
        return [](int row, std::span<const int> candidates, QuestionNumber) -> std::optional<int> {
            switch (row % 4) {
            case 0:
                return candidates.front();
            case 1:
                return candidates[candidates.size() / 2];
            case 2:
                return candidates.back();
            default:
                return std::nullopt;
            }
        };
    case 4:
        return [](int, std::span<const int> candidates, QuestionNumber) -> std::optional<int> {
            return candidates.front() - 1;
        };
    case 5:
        return [](int row, std::span<const int>, QuestionNumber) -> std::optional<int> {
            return row % 7 + 1;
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
        settings.resolve = fixedAnswer(static_cast<int>(random() % 6));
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

/// Two tables compared on four columns, each holding more distinct keys in table 1 than 16 bits
/// number, so that a row's four key numbers cannot lie side by side in 63 bits; nearly every
/// cell is new. Every eighth table-1 row repeats the person above (a doubled key). Table 2 holds
/// the table-1 people written in lower case, twice (questions), with the last slot changed to a
/// key no table-1 row holds, with the last two slots taken from the people before and after
/// (each slot's key is in table 1, the four together are not), or not at all.
struct ManyKeys {
    TableGrid table1;
    TableGrid table2;
    MergeSettings settings;
};

ManyKeys manyDistinctKeys() {
    constexpr int kPeople = 80000;
    const auto cellsOf = [](int person) {
        const std::string n = std::to_string(person);
        return std::vector<std::string>{"Nom" + n, "Pr\xE9nom" + n, "Classe" + n, // Prénom
                                        "Ville-" + n};
    };
    const auto lowerCase = [](std::string text) {
        for (char& c : text) {
            if (c >= 'A' && c <= 'Z') {
                c = static_cast<char>(c + 0x20);
            }
        }
        return text;
    };
    Rows rows1{{"0", "Nom", "Prenom", "Classe", "Ville"}};
    Rows rows2{{"0", "NOM", "PRENOM", "CLASSE", "VILLE"}};
    const auto add = [](Rows& rows, std::vector<std::string> cells) {
        cells.insert(cells.begin(), std::to_string(rows.size()));
        rows.push_back(std::move(cells));
    };
    for (int person = 1; person <= kPeople; ++person) {
        add(rows1, cellsOf(person % 8 == 0 ? person - 1 : person));
        std::vector<std::string> cells = cellsOf(person);
        switch (person % 5) {
        case 0:
            for (std::string& cell : cells) {
                cell = lowerCase(cell);
            }
            add(rows2, cells);
            break;
        case 1:
            add(rows2, cells);
            add(rows2, cells);
            break;
        case 2:
            cells[3] = "Ville-" + std::to_string(kPeople + person);
            add(rows2, cells);
            break;
        case 3: {
            cells[2] = cellsOf(person - 1)[2];
            cells[3] = cellsOf(person + 1)[3];
            add(rows2, cells);
            break;
        }
        default:
            break;
        }
    }
    ManyKeys keys{GridOf(rows1), GridOf(rows2), {}};
    keys.settings.table1Fields = {1, 2, 3, 4};
    keys.settings.table2Fields = {1, 2, 3, 4};
    for (int c = 1; c <= 4; ++c) {
        keys.settings.items1.push_back({std::string(keys.table1.cell(c, 0)), true});
        keys.settings.items2.push_back({std::string(keys.table2.cell(c, 0)), true});
    }
    return keys;
}

TEST(MergePreview, CountsWhatTheMergeGivesOnKeysTooManyForOneNumber) {
    const ManyKeys keys = manyDistinctKeys();
    const std::atomic<bool> running{false};
    struct Case {
        const char* name;
        PreviewReading reading;
        int answer;
    };
    for (const Case& c : {Case{"as stored, unanswered", PreviewReading::AsStored, 0},
                          Case{"as stored, the last", PreviewReading::AsStored, 2},
                          Case{"sorted, answered by row", PreviewReading::SortedBySlot1, 3}}) {
        MergeSettings settings = keys.settings;
        settings.resolve = fixedAnswer(c.answer);
        const auto preview = PreviewMerge(keys.table1, keys.table2, settings, running, c.reading);
        ASSERT_TRUE(preview.has_value()) << c.name;
        EXPECT_EQ(describe(*preview), describe(countsOfTheMerge(keys.table1, keys.table2, settings,
                                                                settings.resolve, c.reading)))
            << c.name;
    }
}

/// The first way the numbers of the joined keys fail to tell the rows apart exactly as the keys
/// do, or "" when they agree: equal keys equal numbers, and a table-2 key numbered as table 1
/// numbers it, or apart from every table-1 number when no table-1 row holds it. Also checks that
/// SortedKeyNumbers sorts what it keeps.
std::string numberingFault(const TableGrid& table1, const TableGrid& table2,
                           const MergeSettings& settings, PreviewReading reading) {
    const bool sorted = reading == PreviewReading::SortedBySlot1;
    const auto rowsOf = [&](const TableGrid& grid) {
        return sorted ? SortedRows::storedAsIfSorted(grid) : SortedRows(grid);
    };
    const std::vector<SlotInUse> slots = UsedSlots(settings.table1Fields, settings.table2Fields);
    const std::atomic<bool> running{false};
    const auto numbers =
        NumberJoinedKeys(rowsOf(table1), rowsOf(table2), slots, settings.options, running);
    if (!numbers) {
        return "no numbers";
    }
    if (numbers->bits > 63) {
        return std::to_string(numbers->bits) + " bits";
    }
    const auto keyOf = [&](const SortedRows& rows, int SlotInUse::*column, int r) {
        std::vector<std::string> key;
        for (const SlotInUse& used : slots) {
            key.push_back(
                BuildComparisonKey(rows.cell(used.*column, r), used.slot, settings.options));
        }
        return key;
    };
    std::map<std::vector<std::string>, uint64_t> numberOfKey;
    std::map<uint64_t, std::vector<std::string>> keyOfNumber;
    const SortedRows rows1 = rowsOf(table1);
    for (int r = 1; r < table1.rowCount(); ++r) {
        const std::vector<std::string> key = keyOf(rows1, &SlotInUse::column1, r);
        const uint64_t number = numbers->table1[static_cast<size_t>(r - 1)];
        const bool fits = number < (uint64_t{1} << numbers->bits);
        if (!fits || numberOfKey.try_emplace(key, number).first->second != number ||
            keyOfNumber.try_emplace(number, key).first->second != key) {
            return "table 1, row " + std::to_string(r);
        }
    }
    const SortedRows rows2 = rowsOf(table2);
    for (int r = 1; r < table2.rowCount(); ++r) {
        const uint64_t number = numbers->table2[static_cast<size_t>(r - 1)];
        const auto in1 = numberOfKey.find(keyOf(rows2, &SlotInUse::column2, r));
        const bool right =
            in1 != numberOfKey.end()
                ? number == in1->second
                : number == JoinedKeyNumbers::kNoMatch ||
                      (number < (uint64_t{1} << numbers->bits) && keyOfNumber.count(number) == 0);
        if (!right) {
            return "table 2, row " + std::to_string(r);
        }
    }
    std::vector<uint64_t> expected;
    std::copy_if(numbers->table2.begin(), numbers->table2.end(), std::back_inserter(expected),
                 [](uint64_t n) { return n != JoinedKeyNumbers::kNoMatch; });
    std::sort(expected.begin(), expected.end());
    if (SortedKeyNumbers(numbers->table2, numbers->bits) != expected) {
        return "table 2 sorted";
    }
    return "";
}

TEST(MergePreview, NumbersJoinedKeysAlikeExactlyWhenTheyAgree) {
    const ManyKeys keys = manyDistinctKeys();
    EXPECT_EQ(numberingFault(keys.table1, keys.table2, keys.settings, PreviewReading::AsStored), "")
        << "many keys";
    std::mt19937 random(2024);
    for (int round = 0; round < 300; ++round) {
        const TableGrid table1 =
            random_merge::Table(random, 2 + static_cast<int>(random() % 4), 25);
        const TableGrid table2 =
            random_merge::Table(random, 2 + static_cast<int>(random() % 4), 25);
        const MergeSettings settings = random_merge::Settings(random, table1, table2);
        const auto reading =
            random() % 2 == 0 ? PreviewReading::AsStored : PreviewReading::SortedBySlot1;
        EXPECT_EQ(numberingFault(table1, table2, settings, reading), "") << "round " << round;
    }
}

TEST(MergePreview, TakesTheRowsAnswersNameFromThoseStillFree) {
    // Four rows of one key on each side; the answers, recorded beforehand, name table-2 rows:
    // the first, then one in the middle, then one that is free only if the middle one taken
    // was the one named.
    const TableGrid table1 =
        GridOf({{"0", "Nom"}, {"1", "Roux"}, {"2", "Roux"}, {"3", "Roux"}, {"4", "Roux"}});
    const TableGrid table2 =
        GridOf({{"0", "NOM"}, {"1", "ROUX"}, {"2", "roux"}, {"3", "Roux"}, {"4", "ROUX "}});
    MergeSettings settings;
    settings.table1Fields = {1, 0, 0, 0};
    settings.table2Fields = {1, 0, 0, 0};
    const std::map<int, int> recorded{{1, 1}, {2, 3}, {3, 2}, {4, 4}};
    settings.resolve = [&](int row, std::span<const int>, QuestionNumber) -> std::optional<int> {
        return recorded.at(row);
    };
    const std::atomic<bool> running{false};
    const auto preview = PreviewMerge(table1, table2, settings, running, PreviewReading::AsStored);
    ASSERT_TRUE(preview.has_value());
    const MergePreviewCounts merge =
        countsOfTheMerge(table1, table2, settings, settings.resolve, PreviewReading::AsStored);
    // Three questions, each answered by a free row; the last row has one candidate left.
    EXPECT_EQ(describe(merge), describe({4, 3, 0, 0, 1}));
    EXPECT_EQ(describe(*preview), describe(merge));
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
