// SPDX-License-Identifier: GPL-3.0-or-later
#include "merge/SuggestRanking.h"

#include "merge/SuggestCosts.h"
#include "merge/SuggestReasons.h"

#include <algorithm>
#include <utility>

namespace suggest {

namespace {

// A row with two candidates this close cannot be decided by the names: both lose this much.
constexpr int kAmbiguityMargin = 3;
constexpr int kAmbiguityPenalty = 15;
// A missing word of a compound name ("Marie" / "Marie-Claire", "Dupont" / "Dupont-Martin") is
// accepted on the names alone only when the two rows are each other's one candidate, every other
// candidate of either row scoring at least this much less: what is left over of a family or of
// namesakes then offers no second reading of the pair.
constexpr int kClearMargin = 20;
constexpr int kClearPairScore = 90;

/// Each profile's best candidate score, and how many rows of the other table come within the
/// ambiguity margin and the wider clear margin of it, for the profiles of both tables.
class Standings {
public:
    Standings(const RankingInput& input, const Candidates& candidates)
        : input_(input), best1_(input.side1.profileCount(), -1),
          rivals1_(input.side1.profileCount(), 0), near1_(input.side1.profileCount(), 0),
          best2_(input.side2.profileCount(), -1), rivals2_(input.side2.profileCount(), 0),
          near2_(input.side2.profileCount(), 0) {
        for (const Candidate& c : candidates.list) {
            best2_[c.profile2] = std::max(best2_[c.profile2], c.score);
        }
        for (uint32_t p1 = 0; p1 < best1_.size(); ++p1) {
            for (const Candidate& c : candidates.of(p1)) {
                best1_[p1] = std::max(best1_[p1], c.score);
            }
            for (const Candidate& c : candidates.of(p1)) {
                countRivals(p1, c);
            }
        }
    }

    /// Whether either row of the pair has another candidate nearly as good.
    [[nodiscard]] bool ambiguous(uint32_t p1, const Candidate& c) const {
        return (rivals1_[p1] > 1 && c.score >= best1_[p1] - kAmbiguityMargin) ||
               (rivals2_[c.profile2] > 1 && c.score >= best2_[c.profile2] - kAmbiguityMargin);
    }

    /// Whether the pair differs by a missing word of a compound name only, and each row is the
    /// other's one candidate within the clear margin.
    [[nodiscard]] bool clearCompound(uint32_t p1, const Candidate& c) const {
        const bool eachOthersOnlyBest = c.score == best1_[p1] && c.score == best2_[c.profile2] &&
                                        near1_[p1] == 1 && near2_[c.profile2] == 1;
        if (c.score < kClearFloor || c.score >= kClearPairScore || !eachOthersOnlyBest) {
            return false;
        }
        const unsigned flags = scorePair(input_.side1, p1, input_.side2, c.profile2, 0).flags;
        return (flags & kCompound) != 0 &&
               (flags & (kTypo | kEmpty | kDifferent | kDateDiffers)) == 0;
    }

private:
    void countRivals(uint32_t p1, const Candidate& c) {
        const auto rows1 = static_cast<uint32_t>(input_.side1.rows(p1).size());
        const auto rows2 = static_cast<uint32_t>(input_.side2.rows(c.profile2).size());
        if (c.score >= best1_[p1] - kAmbiguityMargin) {
            rivals1_[p1] += rows2;
        }
        if (c.score >= best2_[c.profile2] - kAmbiguityMargin) {
            rivals2_[c.profile2] += rows1;
        }
        if (c.score >= best1_[p1] - kClearMargin) {
            near1_[p1] += rows2;
        }
        if (c.score >= best2_[c.profile2] - kClearMargin) {
            near2_[c.profile2] += rows1;
        }
    }

    const RankingInput& input_;
    std::vector<int> best1_;
    std::vector<uint32_t> rivals1_;
    std::vector<uint32_t> near1_; // rows within the clear margin: one only makes a row clear
    std::vector<int> best2_;
    std::vector<uint32_t> rivals2_;
    std::vector<uint32_t> near2_;
};

struct Ranked {
    int score;
    int row2;
    uint32_t profile2;
    unsigned standing; // kAmbiguous, kClear or neither
};

/// One profile's candidates as listed: standing applied, rows of a table-2 profile spread out,
/// best first, cut to the rows the request lists.
void rankProfile(uint32_t p1, const Candidates& candidates, const Standings& standings,
                 const RankingInput& input, const SuggestRequest& request,
                 std::vector<Ranked>& ranked) {
    ranked.clear();
    for (const Candidate& c : candidates.of(p1)) {
        const bool ambiguous = standings.ambiguous(p1, c);
        unsigned standing = ambiguous ? unsigned{kAmbiguous} : 0U;
        int score = ambiguous ? std::max(0, c.score - kAmbiguityPenalty) : c.score;
        if (!ambiguous && standings.clearCompound(p1, c)) {
            standing = kClear;
            score = kClearPairScore;
        }
        if (score < request.minScore) {
            continue;
        }
        const std::span<const int> rows = input.side2.rows(c.profile2);
        const size_t count = std::min(rows.size(), static_cast<size_t>(request.perRow));
        for (size_t i = 0; i < count; ++i) {
            ranked.push_back({score, rows[i], c.profile2, standing});
        }
    }
    std::sort(ranked.begin(), ranked.end(), [](const Ranked& a, const Ranked& b) {
        return a.score != b.score ? a.score > b.score : a.row2 < b.row2;
    });
    if (ranked.size() > static_cast<size_t>(request.perRow)) {
        ranked.resize(static_cast<size_t>(request.perRow));
    }
}

} // namespace

int lowestScoreKept(int minScore) {
    return std::max(1, std::min(minScore - kAmbiguityMargin, kClearFloor - kClearMargin));
}

std::vector<std::vector<SuggestedPair>> rankCandidates(const RankingInput& input,
                                                       const Candidates& candidates,
                                                       const SuggestRequest& request, int threads) {
    const Standings standings(input, candidates);
    const size_t profiles1 = input.side1.profileCount();
    std::vector<std::vector<SuggestedPair>> perProfile(profiles1);
    inParts(profiles1, threads, [&](size_t, size_t begin, size_t end) {
        std::vector<Ranked> ranked;
        for (auto p1 = static_cast<uint32_t>(begin); p1 < end; ++p1) {
            rankProfile(p1, candidates, standings, input, request, ranked);
            const int firstRow1 = input.side1.rows(p1).front();
            for (const Ranked& r : ranked) {
                const Verdict verdict = scorePair(input.side1, p1, input.side2, r.profile2, 0);
                perProfile[p1].push_back(
                    {0, r.row2, r.score,
                     describe(verdict, r.standing, input.slots, input.unmerged1, firstRow1,
                              input.unmerged2, r.row2)});
            }
        }
    });
    return perProfile;
}

std::vector<SuggestedPair> suggestionsByRow(const Side& side1,
                                            std::vector<std::vector<SuggestedPair>>& perProfile) {
    const size_t rowCount = side1.rowCount();
    std::vector<uint32_t> profileOfRow(rowCount + 1, 0);
    for (uint32_t p1 = 0; p1 < perProfile.size(); ++p1) {
        for (const int r : side1.rows(p1)) {
            profileOfRow[static_cast<size_t>(r)] = p1;
        }
    }
    size_t pairs = 0;
    for (size_t r1 = 1; r1 <= rowCount; ++r1) {
        pairs += perProfile[profileOfRow[r1]].size();
    }
    std::vector<SuggestedPair> suggestions;
    suggestions.reserve(pairs);
    for (size_t r1 = 1; r1 <= rowCount; ++r1) {
        const uint32_t p1 = profileOfRow[r1];
        // A profile's pairs are copied for each of its rows but the last, which takes them.
        const bool lastRow = side1.rows(p1).back() == static_cast<int>(r1);
        for (SuggestedPair& pair : perProfile[p1]) {
            suggestions.push_back(lastRow ? std::move(pair) : pair);
            suggestions.back().row1 = static_cast<int>(r1);
        }
    }
    return suggestions;
}

} // namespace suggest
