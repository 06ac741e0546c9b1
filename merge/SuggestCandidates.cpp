// SPDX-License-Identifier: GPL-3.0-or-later
#include "merge/SuggestCandidates.h"

#include "merge/SuggestCosts.h"

#include <algorithm>
#include <array>

namespace suggest {

namespace {

// Index entries holding more rows than this name nobody in particular.
constexpr size_t kEntryCap = 32;
// Keys a row of table 2 must share with a row of table 1 to be scored, when any row does.
constexpr uint16_t kSharedKeysWanted = 2;
// Rows of table 2 scored for one row of table 1, those sharing the most keys.
constexpr size_t kScoredPerRow = 8;

/// The search over one part of table 1's profiles. A profile's keys are worked out while the
/// slots of the one before arrive; the rows of table 2 it finds are scored two profiles later:
/// their fields are fetched while the next profile's keys are looked up, their letters while the
/// one after's are, and the scoring then waits on neither.
class PartSearch {
public:
    PartSearch(const Side& side1, const Side& side2, const SplitKeyIndex& byKey, int keepFrom,
               PartCandidates& out)
        : side1_(side1), side2_(side2), byKey_(byKey), keepFrom_(keepFrom), out_(out),
          shared_(side2.profileCount(), 0) {}

    void run(uint32_t begin, uint32_t end) {
        if (begin < end) {
            prepare(begin);
        }
        for (uint32_t p1 = begin; p1 < end; ++p1) {
            keys_.swap(nextKeys_);
            if (p1 + 1 < end) {
                prepare(p1 + 1);
            }
            std::vector<uint32_t>& found = foundBefore(p1, 0);
            countSharedKeys();
            chooseScored(found);
            for (const uint32_t p2 : found) {
                side2_.prefetch(p2);
            }
            if (p1 > begin) {
                for (const uint32_t p2 : foundBefore(p1, 1)) {
                    side2_.prefetchText(p2);
                }
            }
            if (p1 >= begin + 2) {
                scoreFound(p1 - 2);
            }
        }
        // The last two profiles' rows, fetched and scored.
        if (end >= begin + 2) {
            for (const uint32_t p2 : foundBefore(end, 1)) {
                side2_.prefetchText(p2);
            }
            scoreFound(end - 2);
        }
        if (end >= begin + 1) {
            scoreFound(end - 1);
        }
    }

private:
    /// The rows of table 2 found for one of the last three profiles.
    std::vector<uint32_t>& foundBefore(uint32_t p1, uint32_t back) {
        return foundRing_[(p1 - back) % 3];
    }

    /// Works out a profile's keys and fetches their slots, ahead of its turn.
    void prepare(uint32_t p1) {
        keysOf(side1_, p1, nextKeys_);
        for (const uint64_t key : nextKeys_) {
            byKey_.prefetchSlot(key);
        }
    }

    void take(std::span<const uint32_t> run) {
        for (const uint32_t p2 : run) {
            if (shared_[p2]++ == 0) {
                met_.push_back(p2);
            }
        }
    }

    /// Counts, for each profile of table 2 met through the keys at hand, the keys it shares.
    void countSharedKeys() {
        crowded_.clear();
        met_.clear();
        runs_.clear();
        for (const uint64_t key : keys_) {
            runs_.push_back(byKey_.find(key));
            __builtin_prefetch(runs_.back().data());
        }
        for (size_t i = 0; i < runs_.size(); ++i) {
            // The rows met by the next key are fetched while this key's are counted.
            if (i + 1 < runs_.size() && runs_[i + 1].size() <= kEntryCap) {
                for (const uint32_t p2 : runs_[i + 1]) {
                    __builtin_prefetch(&shared_[p2]);
                }
            }
            const std::span<const uint32_t> run = runs_[i];
            if (run.size() <= kEntryCap) {
                take(run);
            } else {
                crowded_.push_back(run.first(kEntryCap));
            }
        }
        if (met_.empty()) {
            // Only crowded entries: their first rows, so that even a table of one repeated
            // name gets an answer in bounded time.
            for (const std::span<const uint32_t> run : crowded_) {
                take(run);
            }
        }
    }

    /// The profiles met that are worth scoring, the counts then set back to 0 for the next.
    void chooseScored(std::vector<uint32_t>& found) {
        // The same person shares several keys even through a slip (a word whole, the other
        // by its head or tail, both words alone); a row met through one key only is scored
        // when nothing better was met.
        found.assign(met_.begin(), met_.end());
        const bool someShareSeveral = std::any_of(found.begin(), found.end(), [&](uint32_t p2) {
            return shared_[p2] >= kSharedKeysWanted;
        });
        if (someShareSeveral) {
            std::erase_if(found, [&](uint32_t p2) { return shared_[p2] < kSharedKeysWanted; });
        }
        // Those sharing the most keys first; the scoring, the costly part, stops at a bound.
        if (found.size() > kScoredPerRow) {
            std::nth_element(found.begin(), found.begin() + kScoredPerRow, found.end(),
                             [&](uint32_t a, uint32_t b) {
                                 return shared_[a] != shared_[b] ? shared_[a] > shared_[b] : a < b;
                             });
            found.resize(kScoredPerRow);
        }
        for (const uint32_t p2 : met_) {
            shared_[p2] = 0;
        }
    }

    void scoreFound(uint32_t p1) {
        for (const uint32_t p2 : foundBefore(p1, 0)) {
            const int score = scorePair(side1_, p1, side2_, p2, keepFrom_).score;
            if (score >= keepFrom_) {
                out_.list.push_back({p2, score});
            }
        }
        out_.ends.push_back(static_cast<uint32_t>(out_.list.size()));
    }

    const Side& side1_;
    const Side& side2_;
    const SplitKeyIndex& byKey_;
    const int keepFrom_;
    PartCandidates& out_;
    // For each profile of table 2, the keys it shares with the profile of table 1 at hand: two
    // bytes each, so that the counts stay in the processor's cache. Those met are listed.
    std::vector<uint16_t> shared_;
    std::vector<uint32_t> met_;
    std::array<std::vector<uint32_t>, 3> foundRing_;
    std::vector<std::span<const uint32_t>> crowded_;
    std::vector<std::span<const uint32_t>> runs_;
    std::vector<uint64_t> keys_;
    std::vector<uint64_t> nextKeys_;
};

} // namespace

std::vector<PartCandidates> findCandidates(const Side& side1, const Side& side2,
                                           const SplitKeyIndex& byKey, int keepFrom, int threads) {
    std::vector<PartCandidates> parts(static_cast<size_t>(threads));
    inParts(side1.profileCount(), threads, [&](size_t part, size_t begin, size_t end) {
        PartSearch(side1, side2, byKey, keepFrom, parts[part])
            .run(static_cast<uint32_t>(begin), static_cast<uint32_t>(end));
    });
    return parts;
}

Candidates joinParts(std::vector<PartCandidates>& parts) {
    Candidates candidates;
    size_t profiles = 0;
    for (const PartCandidates& part : parts) {
        profiles += part.ends.size();
    }
    candidates.from.reserve(profiles + 1);
    for (PartCandidates& part : parts) {
        const auto base = static_cast<uint32_t>(candidates.list.size());
        candidates.list.insert(candidates.list.end(), part.list.begin(), part.list.end());
        for (const uint32_t end : part.ends) {
            candidates.from.push_back(base + end);
        }
        part = PartCandidates{};
    }
    return candidates;
}

} // namespace suggest
