// SPDX-License-Identifier: GPL-3.0-or-later
// How right the suggestions are on labelled populations: precision, recall and F1 of the pairs
// accepted one to one at each threshold, and the share of true pairs among those scored in each
// ten-point band, for several seeds and each place of the birth date. Run by hand:
//   jumelix-suggest-quality [SEEDS] [PAIRS]
// It is how the acceptance default was chosen (see bench/README.md).
#include "merge/AcceptSuggestions.h"
#include "merge/SuggestPairs.h"
#include "support/LabelledPeople.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

// Totals for one threshold, summed over every seed of a tally: truePositives are accepted pairs
// found in the labelled truth, accepted is every pair ChooseOneToOne kept, and truePairs adds the
// truth's size once per population, so recall is taken over all populations together rather than
// averaged.
struct Counts {
    long truePositives = 0;
    long accepted = 0;
    long truePairs = 0;
};

// The suggestions whose score falls in one ten-point band: how many there were, how many were true
// pairs, and the score sum from which print takes the band's mean.
struct Band {
    long pairs = 0;
    long right = 0;
    double scoreSum = 0;
};

// byThreshold must be resized to kThresholdCount before measure indexes it; main does this for
// each tally.
struct Tally {
    std::vector<Counts> byThreshold; // 50, 55, ..., 100
    std::array<Band, 10> bands{};
    std::string learning; // how each population's weights were had
};

// Eleven thresholds from 50 to 100 by fives: index 0 gives 50, index 10 gives 50 + 5 × 10 = 100.
constexpr int kThresholdCount = 11;
int thresholdAt(size_t i) {
    return 50 + 5 * static_cast<int>(i);
}

// Runs the suggestions once on one labelled population and adds its results into tally; minScore 1
// keeps almost every scored pair, so the bands see them all and each threshold's filter is left to
// ChooseOneToOne.
void measure(const LabelledTables& tables, bool learn, Tally& tally) {
    SuggestRequest request;
    // compared2 is read at the same indices as compared1, so it must be at least as long.
    for (size_t k = 0; k < tables.compared1.size(); ++k) {
        request.table1Fields[k] = tables.compared1[k];
        request.table2Fields[k] = tables.compared2[k];
    }
    request.minScore = 1;
    request.learnWeights = learn;
    const SuggestOutcome outcome = SuggestPairsExplained(tables.left, tables.right, request);
    const std::vector<SuggestedPair>& suggestions = outcome.pairs;
    // One learning text per population, joined with " / " in seed order.
    tally.learning += (tally.learning.empty() ? "" : " / ") + LearningText(outcome.learning);
    // Duplicates in truePairs collapse in the set, so truth.size() counts distinct pairs.
    const std::set<std::pair<int, int>> truth(tables.truePairs.begin(), tables.truePairs.end());
    for (const SuggestedPair& pair : suggestions) {
        // The score is capped at 99 so that 100 falls in band 9 with 90–99: 100 gives 99 / 10 = 9,
        // and 57 gives 5.
        Band& band = tally.bands[static_cast<size_t>(std::min(pair.score, 99) / 10)];
        ++band.pairs;
        band.scoreSum += pair.score;
        band.right += truth.count({pair.row1, pair.row2}) != 0 ? 1 : 0;
    }
    for (size_t i = 0; i < kThresholdCount; ++i) {
        Counts& counts = tally.byThreshold[i];
        const std::vector<SuggestedPair> chosen = ChooseOneToOne(suggestions, thresholdAt(i));
        counts.accepted += static_cast<long>(chosen.size());
        counts.truePairs += static_cast<long>(truth.size());
        for (const SuggestedPair& pair : chosen) {
            counts.truePositives += truth.count({pair.row1, pair.row2}) != 0 ? 1 : 0;
        }
    }
}

// Prints one line per threshold, then one per non-empty band; counts are pooled over seeds before
// any ratio is taken.
void print(const char* title, const Tally& tally) {
    std::printf("\n== %s\n%s\nseuil  pr\u00e9cision  rappel   F1\n", title, tally.learning.c_str());
    for (size_t i = 0; i < kThresholdCount; ++i) {
        const Counts& c = tally.byThreshold[i];
        // No accepted pair counts as precision 1. Example: 171 true among 180 accepted, with 200
        // true pairs, gives precision 95 %, recall 85.5 % and F1 = 2 × 0.95 × 0.855 / 1.805 ≈
        // 0.900.
        const double precision =
            c.accepted == 0 ? 1.0 : static_cast<double>(c.truePositives) / c.accepted;
        const double recall =
            c.truePairs == 0 ? 0.0 : static_cast<double>(c.truePositives) / c.truePairs;
        const double f1 =
            precision + recall == 0 ? 0.0 : 2 * precision * recall / (precision + recall);
        std::printf("%4d   %7.2f %%  %6.2f %%  %.4f\n", thresholdAt(i), 100 * precision,
                    100 * recall, f1);
    }
    std::printf("bande     paires  score moyen  vraies\n");
    for (size_t b = 0; b < tally.bands.size(); ++b) {
        const Band& band = tally.bands[b];
        if (band.pairs == 0) {
            continue;
        }
        // The label of band 9 reads 90-99 although it also holds scores of 100.
        std::printf("%3zu-%-3zu  %7ld   %7.1f    %6.1f %%\n", b * 10, b * 10 + 9, band.pairs,
                    band.scoreSum / static_cast<double>(band.pairs),
                    100.0 * static_cast<double>(band.right) / static_cast<double>(band.pairs));
    }
}

} // namespace

int main(int argc, char** argv) {
    // atoi reads a non-number as 0, and 0 seeds leaves every tally empty.
    const int seeds = argc > 1 ? std::atoi(argv[1]) : 5;
    const int pairs = argc > 2 ? std::atoi(argv[2]) : 250;
    const std::array<std::pair<BirthDateColumn, const char*>, 3> places{{
        {BirthDateColumn::Compared, "date compar\u00e9e"},
        {BirthDateColumn::Present, "date pr\u00e9sente, non compar\u00e9e"},
        {BirthDateColumn::Absent, "sans date"},
    }};
    // Each weight mode is crossed with each date place, giving six tallies.
    for (const bool learn : {true, false}) {
        for (const auto& [place, name] : places) {
            Tally tally;
            tally.byThreshold.resize(kThresholdCount);
            for (int seed = 1; seed <= seeds; ++seed) {
                PopulationShape shape;
                // Each seed and date place gets its own population: seed × 1000 plus the place's
                // enum value.
                shape.seed = static_cast<uint64_t>(seed) * 1000 + static_cast<uint64_t>(place);
                shape.truePairs = pairs;
                shape.singles = pairs;
                // For example, 250 pairs give 250 / 8 = 31 confounders.
                shape.confounders = pairs / 8;
                shape.date = place;
                // Odd seeds carry a class column and even seeds do not.
                shape.withClass = seed % 2 == 1;
                measure(MakeLabelledPopulation(shape), learn, tally);
            }
            const std::string title =
                std::string(name) + (learn ? ", poids appris" : ", poids de d\u00e9part fixes");
            print(title.c_str(), tally);
        }
    }
    return 0;
}
