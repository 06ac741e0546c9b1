// SPDX-License-Identifier: GPL-3.0-or-later
#include "merge/SuggestPairs.h"

#include "merge/SuggestCandidates.h"
#include "merge/SuggestIndex.h"
#include "merge/SuggestProfiles.h"
#include "merge/SuggestRanking.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

namespace {

/// Both tables folded into profiles, side by side on two threads.
std::pair<std::optional<suggest::Side>, std::optional<suggest::Side>>
foldBothSides(const TableGrid& unmerged1, const TableGrid& unmerged2,
              const std::vector<suggest::UsedSlot>& slots, int threads) {
    std::pair<std::optional<suggest::Side>, std::optional<suggest::Side>> sides;
    suggest::inParts(2, threads, [&](size_t, size_t begin, size_t end) {
        for (size_t side = begin; side < end; ++side) {
            (side == 0 ? sides.first : sides.second)
                .emplace(side == 0 ? unmerged1 : unmerged2, slots, side == 0);
        }
    });
    return sides;
}

} // namespace

std::vector<SuggestedPair> SuggestPairs(const TableGrid& unmerged1, const TableGrid& unmerged2,
                                        const SuggestRequest& request) {
    const std::vector<suggest::UsedSlot> slots = suggest::usedSlots(unmerged1, request);
    if (slots.empty() || unmerged1.rowCount() < 2 || unmerged2.rowCount() < 2 ||
        request.perRow < 1) {
        return {};
    }
    const int threads = std::max(1, request.threads);
    const auto [built1, built2] = foldBothSides(unmerged1, unmerged2, slots, request.threads);
    const suggest::Side& side1 = *built1;
    const suggest::Side& side2 = *built2;

    std::optional<suggest::SplitKeyIndex> byKey;
    byKey.emplace(suggest::keyListsOf(side2, threads), threads);
    std::vector<suggest::PartCandidates> found = suggest::findCandidates(
        side1, side2, *byKey, suggest::lowestScoreKept(request.minScore), threads);
    // Nothing is looked up by key from here on: its room goes back before the lists are made.
    byKey.reset();
    const suggest::Candidates candidates = suggest::joinParts(found);

    std::vector<std::vector<SuggestedPair>> perProfile = suggest::rankCandidates(
        {side1, side2, slots, unmerged1, unmerged2}, candidates, request, threads);
    return suggest::suggestionsByRow(side1, perProfile);
}
