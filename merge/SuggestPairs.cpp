// SPDX-License-Identifier: GPL-3.0-or-later
#include "merge/SuggestPairs.h"

#include "merge/DateReading.h"
#include "merge/NameFolding.h"
#include "merge/SuggestCandidates.h"
#include "merge/SuggestCosts.h"
#include "merge/SuggestIndex.h"
#include "merge/SuggestProfiles.h"
#include "merge/SuggestReasons.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

using suggest::DateLevel;
using suggest::FieldKind;
using suggest::NameLevel;
using suggest::Pattern;

// The names must score this much under the word costs for a pair to be weighed at all: far
// enough down that pairs differing in their dates, their classes or a word are among those the
// weights are learned from.
constexpr int kCandidateFloor = 40;
// Rows of a table-2 profile weighed against each row of a table-1 one: a table of one repeated
// name stays bounded. Only the first rows of a table-1 profile are learned from, so that one
// repeated name does not outweigh the rest.
constexpr size_t kRowsPerProfile = 16;
// A pair whose dates differ, or whose names differ by a vowel of a short word (twins are often
// named so), is listed but never reaches an acceptance.
constexpr int kDateDiffersCap = 40;
// Dates one digit apart or with day and month exchanged are a slip as often as two people born
// close together: with names agreeing letter for letter the pair is listed high for the user to
// check, never pre-ticked; with names differing too, it is weighed as a differing date.
constexpr int kNearDateCap = 90;
// A sister or a parent often goes by the first part of a compound name: a name holding a word
// more is pre-ticked only when a birth date agrees.
constexpr int kCompoundCap = 80;
constexpr int kVowelCap = 60;
constexpr int kHighestScore = 99;
// A row with two candidates this close cannot be decided: both lose this much.
constexpr int kAmbiguityMargin = 3;
constexpr int kAmbiguityPenalty = 15;
// Agreement on a value is worth at most this many bits more or less than on a usual one.
constexpr double kMostFrequencyBits = 3;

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

std::vector<SharedField> sharedFieldsOf(const TableGrid& unmerged1, const TableGrid& unmerged2,
                                        const std::vector<suggest::UsedSlot>& slots,
                                        const SuggestRequest& request) {
    std::vector<int> taken1;
    std::vector<int> taken2;
    for (const suggest::UsedSlot& slot : slots) {
        taken1.push_back(slot.column1);
        taken2.push_back(slot.column2);
    }
    std::vector<SharedField> fields;
    if (request.alsoCompare == AlsoCompare::Auto) {
        fields = FindSharedFields(unmerged1, unmerged2, taken1, taken2);
    } else if (request.alsoCompare == AlsoCompare::Given) {
        for (const auto& [c1, c2] : request.alsoColumns) {
            if (c1 > 0 && c2 > 0 && c1 < unmerged1.colCount() && c2 < unmerged2.colCount() &&
                fields.size() + slots.size() + 1 < suggest::kMaxModelFields) {
                fields.push_back({c1, c2, KindOfColumns(unmerged1, c1, unmerged2, c2)});
            }
        }
    }
    return fields;
}

/// How often each value of a name slot is met in both tables, as a share of their rows.
class ValueFrequencies {
public:
    ValueFrequencies(const suggest::Side& side1, const suggest::Side& side2, size_t slot) {
        double rows = 0;
        for (const suggest::Side* side : {&side1, &side2}) {
            for (uint32_t p = 0; p < side->profileCount(); ++p) {
                const auto n = static_cast<double>(side->rows(p).size());
                counts_[side->field(p, slot).folded] += n;
                rows += n;
            }
        }
        double squares = 0;
        double cubes = 0;
        for (auto& [value, count] : counts_) {
            count /= std::max(rows, 1.0);
            squares += count * count;
            cubes += count * count * count;
        }
        usual_ = squares > 0 ? cubes / squares : 1;
    }
    /// Bits an agreement on this value is worth beyond one on a value as common as those two
    /// rows usually agree on: "Wojciechowski" proves more than "Martin".
    [[nodiscard]] double bits(std::string_view value) const {
        const auto found = counts_.find(value);
        if (found == counts_.end() || found->second <= 0) {
            return 0;
        }
        return std::clamp(std::log2(usual_ / found->second), -kMostFrequencyBits,
                          kMostFrequencyBits);
    }

private:
    std::unordered_map<std::string_view, double> counts_;
    double usual_ = 1;
};

/// One pair of rows weighed.
struct Weighed {
    int row1 = 0;
    int row2 = 0;
    uint32_t profile1 = 0;
    uint32_t profile2 = 0;
    Pattern pattern{};
    int score = 0;
    unsigned standing = 0;
    bool learnedFrom = false; // among the rows the weights are learned from
};

/// Whether most non-empty values of a name column hold more than one word: a whole name.
bool holdsWholeNames(const TableGrid& grid, int column) {
    int filled = 0;
    int several = 0;
    for (int row = 1; row < grid.rowCount(); ++row) {
        const std::string folded = FoldedWords(grid.cell(column, row));
        filled += folded.empty() ? 0 : 1;
        several += folded.find(' ') != std::string::npos ? 1 : 0;
    }
    return filled > 0 && 2 * several >= filled;
}

/// The fields of the model: each slot (a name, or a date when its columns hold days), each
/// shared field, then the order of the names.
class Weighing {
public:
    Weighing(const TableGrid& grid1, const TableGrid& grid2,
             const std::vector<suggest::UsedSlot>& slots, const std::vector<SharedField>& shared,
             const suggest::Side& side1, const suggest::Side& side2)
        : grid1_(grid1), grid2_(grid2), slots_(slots), shared_(shared), side1_(side1),
          side2_(side2) {
        std::vector<FieldKind> kinds;
        for (const suggest::UsedSlot& slot : slots) {
            const bool dates =
                KindOfColumns(grid1, slot.column1, grid2, slot.column2) == SharedKind::Date;
            kinds.push_back(dates ? FieldKind::Date : FieldKind::Name);
            frequencies_.emplace_back();
            if (!dates) {
                frequencies_.back().emplace(side1, side2, kinds.size() - 1);
            }
        }
        for (const SharedField& field : shared) {
            kinds.push_back(field.kind == SharedKind::Date    ? FieldKind::Date
                            : field.kind == SharedKind::Group ? FieldKind::Group
                                                              : FieldKind::Code);
        }
        kinds.push_back(FieldKind::Order);
        const auto names = std::count(kinds.begin(), kinds.end(), FieldKind::Name);
        model_.emplace(std::move(kinds));
        if (names == 1 && slots.size() == 1 && holdsWholeNames(grid1, slots[0].column1)) {
            model_->holdsWholeNames(0);
        }
    }

    [[nodiscard]] suggest::MatchModel& model() { return *model_; }

    /// The pairs of rows of two candidate profiles, weighed field by field.
    void weigh(uint32_t p1, uint32_t p2, std::vector<Weighed>& out) const {
        const suggest::Verdict verdict = suggest::scorePair(side1_, p1, side2_, p2, 0);
        Weighed base;
        base.profile1 = p1;
        base.profile2 = p2;
        const std::vector<FieldKind>& kinds = model_->fields();
        for (size_t k = 0; k < slots_.size(); ++k) {
            const suggest::FieldView a = side1_.field(p1, k);
            if (kinds[k] == FieldKind::Date) {
                const suggest::FieldView b = side2_.field(p2, k);
                const bool bothEmpty = a.folded.empty() || b.folded.empty();
                base.pattern[k] = static_cast<uint8_t>(
                    a.date != 0 && b.date != 0
                        ? suggest::dateLevel(a.date, b.date, a.folded == b.folded)
                    : bothEmpty ? DateLevel::Missing
                                : DateLevel::Different);
                continue;
            }
            const auto other = static_cast<size_t>(verdict.assignment[k]);
            const suggest::FieldView b = side2_.field(p2, other < slots_.size() ? other : k);
            base.pattern[k] = static_cast<uint8_t>(suggest::nameLevel(a, b));
        }
        base.pattern[slots_.size() + shared_.size()] = static_cast<uint8_t>(
            (verdict.flags & suggest::kSwapped) != 0 ? suggest::OrderLevel::Swapped
                                                     : suggest::OrderLevel::Straight);
        const std::span<const int> rows1 = side1_.rows(p1);
        const std::span<const int> rows2 = side2_.rows(p2);
        for (size_t i = 0; i < rows1.size(); ++i) {
            for (size_t j = 0; j < std::min(rows2.size(), kRowsPerProfile); ++j) {
                Weighed w = base;
                w.row1 = rows1[i];
                w.row2 = rows2[j];
                w.learnedFrom = i < kRowsPerProfile;
                weighShared(w);
                out.push_back(w);
            }
        }
    }

    /// Bits an exact agreement on a name field's value is worth beyond its level's weight.
    [[nodiscard]] double frequencyBits(const Weighed& w, size_t k) const {
        if (k >= frequencies_.size() || !frequencies_[k] ||
            w.pattern[k] != static_cast<uint8_t>(NameLevel::Exact)) {
            return 0;
        }
        return frequencies_[k]->bits(side1_.field(w.profile1, k).folded);
    }

    /// How the pair's dates, compared or shared, agree: kDateSame, kDateNear, kDateDiffers or
    /// none; the worst of them when there are several.
    [[nodiscard]] unsigned dateStanding(const Weighed& w) const {
        const std::vector<FieldKind>& kinds = model_->fields();
        unsigned standing = 0;
        for (size_t k = 0; k < kinds.size(); ++k) {
            if (kinds[k] != FieldKind::Date) {
                continue;
            }
            const auto level = static_cast<DateLevel>(w.pattern[k]);
            if (level == DateLevel::Different) {
                return suggest::kDateDiffers;
            }
            if (level == DateLevel::OneDigit || level == DateLevel::DayMonthSwapped) {
                standing = suggest::kDateNear;
            } else if (level != DateLevel::Missing && standing == 0) {
                standing = suggest::kDateSame;
            }
        }
        return standing;
    }

    /// Scores a weighed pair: the probability, then the caps of a differing date and of a vowel.
    [[nodiscard]] int score(const Weighed& w) const {
        double bits = 0;
        bool vowel = false;
        bool compound = false;
        bool namesAgree = true;
        const std::vector<FieldKind>& kinds = model_->fields();
        for (size_t k = 0; k < kinds.size(); ++k) {
            bits += model_->weight(static_cast<int>(k), w.pattern[k]) + frequencyBits(w, k);
            if (kinds[k] == FieldKind::Name) {
                vowel = vowel || w.pattern[k] == static_cast<uint8_t>(NameLevel::VowelEdit);
                compound = compound || w.pattern[k] == static_cast<uint8_t>(NameLevel::Compound);
                namesAgree = namesAgree && w.pattern[k] == static_cast<uint8_t>(NameLevel::Exact);
            }
        }
        // A probability never reaches certainty: 99 says "all but sure", 100 would say more.
        int score =
            std::min(kHighestScore, static_cast<int>(std::lround(100 * model_->probability(bits))));
        const unsigned dates = dateStanding(w);
        if (dates == suggest::kDateDiffers || (dates == suggest::kDateNear && !namesAgree)) {
            score = std::min(score, kDateDiffersCap);
        } else if (dates == suggest::kDateNear) {
            score = std::min(score, kNearDateCap);
        }
        if (compound && dates != suggest::kDateSame) {
            score = std::min(score, kCompoundCap);
        }
        if (vowel) {
            score = std::min(score, kVowelCap);
        }
        return score;
    }

    /// "Nom : identique, rare (++), Prénom : 1 lettre différente (-)", in Windows-1252.
    [[nodiscard]] std::string detail(const Weighed& w) const {
        static const char* const kNameWords[] = {"identique",
                                                 "\351crit autrement", // écrit
                                                 "un mot en plus",
                                                 "initiale",
                                                 "1 lettre diff\xE9rente", // différente
                                                 "2 lettres diff\xE9rentes",
                                                 "1 voyelle diff\xE9rente",
                                                 "diff\xE9rent",
                                                 "vide"};
        static const char* const kDateWords[] = {"identique",
                                                 "identique, autre \351criture", // écriture
                                                 "jour et mois invers\xE9s",     // inversés
                                                 "1 chiffre diff\xE9rent",
                                                 "diff\xE9rente",
                                                 "absente"};
        static const char* const kValueWords[] = {"identique", "diff\xE9rent", "vide"};
        std::string text;
        const std::vector<FieldKind>& kinds = model_->fields();
        for (size_t k = 0; k < kinds.size(); ++k) {
            const int level = w.pattern[k];
            const double fromFrequency = frequencyBits(w, k);
            const double bits = model_->weight(static_cast<int>(k), level) + fromFrequency;
            std::string words;
            switch (kinds[k]) {
            case FieldKind::Name:
                words = kNameWords[level];
                if (fromFrequency >= 1) {
                    words += ", rare";
                } else if (fromFrequency <= -1) {
                    words += ", courant";
                }
                break;
            case FieldKind::Date:
                words = kDateWords[level];
                break;
            case FieldKind::Group:
            case FieldKind::Code:
                words = kValueWords[level];
                break;
            case FieldKind::Order:
                if (level == static_cast<int>(suggest::OrderLevel::Straight)) {
                    continue;
                }
                words = "champs invers\xE9s"; // inversés
                break;
            }
            if (!text.empty()) {
                text += ", ";
            }
            if (kinds[k] != FieldKind::Order) {
                text += header(k);
                text += " : ";
            }
            text += words + " (" + suggest::weightMarks(bits) + ")";
        }
        return text;
    }

private:
    [[nodiscard]] std::string_view header(size_t k) const {
        return k < slots_.size() ? grid1_.cell(slots_[k].column1, 0)
                                 : grid1_.cell(shared_[k - slots_.size()].column1, 0);
    }

    void weighShared(Weighed& w) const {
        for (size_t s = 0; s < shared_.size(); ++s) {
            const SharedField& field = shared_[s];
            const std::string_view a = grid1_.cell(field.column1, w.row1);
            const std::string_view b = grid2_.cell(field.column2, w.row2);
            uint8_t level = 0;
            if (field.kind == SharedKind::Date) {
                const DateLevel date =
                    suggest::dateLevel(ReadDate(a).value_or(0), ReadDate(b).value_or(0), a == b);
                level = static_cast<uint8_t>(date);
            } else {
                const std::string foldedA = FoldedWords(a);
                const std::string foldedB = FoldedWords(b);
                level = static_cast<uint8_t>(foldedA.empty() || foldedB.empty()
                                                 ? suggest::ValueLevel::Missing
                                             : foldedA == foldedB ? suggest::ValueLevel::Same
                                                                  : suggest::ValueLevel::Different);
            }
            w.pattern[slots_.size() + s] = level;
        }
    }

    const TableGrid& grid1_;
    const TableGrid& grid2_;
    const std::vector<suggest::UsedSlot>& slots_;
    const std::vector<SharedField>& shared_;
    const suggest::Side& side1_;
    const suggest::Side& side2_;
    std::vector<std::optional<ValueFrequencies>> frequencies_;
    std::optional<suggest::MatchModel> model_;
};

/// Whether every non-empty cell of both columns holds the same value (folded): such a column
/// tells nothing.
bool holdsOneValue(const TableGrid& grid1, int column1, const TableGrid& grid2, int column2) {
    std::optional<std::string> seen;
    for (const auto& [grid, column] : {std::pair{&grid1, column1}, {&grid2, column2}}) {
        for (int row = 1; row < grid->rowCount(); ++row) {
            std::string folded = FoldedWords(grid->cell(column, row));
            if (folded.empty()) {
                continue;
            }
            if (seen && *seen != folded) {
                return false;
            }
            seen = std::move(folded);
        }
    }
    return true;
}

/// The model learned from the weighed pairs' patterns, a shared column holding one value
/// silenced.
void learnFrom(suggest::MatchModel& model, const std::vector<Weighed>& weighed, size_t slotCount,
               const std::vector<SharedField>& shared, const TableGrid& grid1,
               const TableGrid& grid2, bool learn) {
    std::map<Pattern, double> counted;
    for (const Weighed& w : weighed) {
        if (w.learnedFrom) {
            counted[w.pattern] += 1;
        }
    }
    for (size_t s = 0; s < shared.size(); ++s) {
        if (holdsOneValue(grid1, shared[s].column1, grid2, shared[s].column2)) {
            model.silence(static_cast<int>(slotCount + s));
        }
    }
    std::vector<Pattern> patterns;
    std::vector<double> counts;
    for (const auto& [pattern, count] : counted) {
        patterns.push_back(pattern);
        counts.push_back(count);
    }
    const int fewest = std::min(grid1.rowCount(), grid2.rowCount()) - 1;
    // About half the rows of the smaller table are expected to find their other half.
    model.learn(patterns, counts, 0.5 * fewest, fewest, learn);
}

/// Each row's best score and how many rows of the other table come within the ambiguity margin.
void markAmbiguous(std::vector<Weighed>& weighed, size_t rows1, size_t rows2) {
    std::vector<int> best1(rows1 + 1, -1);
    std::vector<int> best2(rows2 + 1, -1);
    for (const Weighed& w : weighed) {
        best1[static_cast<size_t>(w.row1)] = std::max(best1[static_cast<size_t>(w.row1)], w.score);
        best2[static_cast<size_t>(w.row2)] = std::max(best2[static_cast<size_t>(w.row2)], w.score);
    }
    std::vector<int> near1(rows1 + 1, 0);
    std::vector<int> near2(rows2 + 1, 0);
    for (const Weighed& w : weighed) {
        near1[static_cast<size_t>(w.row1)] +=
            w.score >= best1[static_cast<size_t>(w.row1)] - kAmbiguityMargin ? 1 : 0;
        near2[static_cast<size_t>(w.row2)] +=
            w.score >= best2[static_cast<size_t>(w.row2)] - kAmbiguityMargin ? 1 : 0;
    }
    for (Weighed& w : weighed) {
        const auto r1 = static_cast<size_t>(w.row1);
        const auto r2 = static_cast<size_t>(w.row2);
        if ((near1[r1] > 1 && w.score >= best1[r1] - kAmbiguityMargin) ||
            (near2[r2] > 1 && w.score >= best2[r2] - kAmbiguityMargin)) {
            w.standing = suggest::kAmbiguous;
            w.score = std::max(0, w.score - kAmbiguityPenalty);
        }
    }
}

} // namespace

SuggestOutcome SuggestPairsExplained(const TableGrid& unmerged1, const TableGrid& unmerged2,
                                     const SuggestRequest& request) {
    SuggestOutcome outcome;
    const std::vector<suggest::UsedSlot> slots = suggest::usedSlots(unmerged1, request);
    if (slots.empty() || unmerged1.rowCount() < 2 || unmerged2.rowCount() < 2 ||
        request.perRow < 1) {
        return outcome;
    }
    outcome.alsoCompared = sharedFieldsOf(unmerged1, unmerged2, slots, request);
    const std::vector<SharedField>& shared = outcome.alsoCompared;
    const int threads = std::max(1, request.threads);
    const auto [built1, built2] = foldBothSides(unmerged1, unmerged2, slots, request.threads);
    const suggest::Side& side1 = *built1;
    const suggest::Side& side2 = *built2;

    std::optional<suggest::SplitKeyIndex> byKey;
    byKey.emplace(suggest::keyListsOf(side2, threads), threads);
    std::vector<suggest::PartCandidates> found =
        suggest::findCandidates(side1, side2, *byKey, kCandidateFloor, threads);
    // Nothing is looked up by key from here on: its room goes back before the lists are made.
    byKey.reset();
    const suggest::Candidates candidates = suggest::joinParts(found);

    Weighing weighing(unmerged1, unmerged2, slots, shared, side1, side2);
    std::vector<Weighed> weighed;
    weighed.reserve(candidates.list.size());
    for (uint32_t p1 = 0; p1 < side1.profileCount(); ++p1) {
        for (const suggest::Candidate& c : candidates.of(p1)) {
            weighing.weigh(p1, c.profile2, weighed);
        }
    }
    if (weighed.empty()) {
        return outcome;
    }
    learnFrom(weighing.model(), weighed, slots.size(), shared, unmerged1, unmerged2,
              request.learnWeights);
    outcome.learning = weighing.model().learning();
    for (Weighed& w : weighed) {
        w.score = weighing.score(w);
    }
    markAmbiguous(weighed, side1.rowCount(), side2.rowCount());
    std::erase_if(weighed, [&](const Weighed& w) { return w.score < request.minScore; });
    std::sort(weighed.begin(), weighed.end(), [](const Weighed& a, const Weighed& b) {
        if (a.row1 != b.row1) {
            return a.row1 < b.row1;
        }
        return a.score != b.score ? a.score > b.score : a.row2 < b.row2;
    });
    int listed = 0;
    for (size_t i = 0; i < weighed.size(); ++i) {
        const Weighed& w = weighed[i];
        listed = i > 0 && weighed[i - 1].row1 == w.row1 ? listed + 1 : 1;
        if (listed > request.perRow) {
            continue;
        }
        suggest::Verdict verdict = suggest::scorePair(side1, w.profile1, side2, w.profile2, 0);
        // The dates' words are the model's: a compared date and the shared ones alike.
        verdict.flags &= ~unsigned{suggest::kDateSame | suggest::kDateDiffers | suggest::kDateNear};
        verdict.flags |= weighing.dateStanding(w);
        outcome.pairs.push_back(
            {w.row1, w.row2, w.score,
             suggest::describe(verdict, w.standing, slots, unmerged1, w.row1, unmerged2, w.row2),
             weighing.detail(w)});
    }
    return outcome;
}

std::vector<SuggestedPair> SuggestPairs(const TableGrid& unmerged1, const TableGrid& unmerged2,
                                        const SuggestRequest& request) {
    return SuggestPairsExplained(unmerged1, unmerged2, request).pairs;
}

std::string LearningText(suggest::Learning learning) {
    switch (learning) {
    case suggest::Learning::Learned:
        return "poids appris sur les deux tables";
    case suggest::Learning::TooFew:
        return "poids de d\u00e9part (moins de 50 lignes restantes)";
    case suggest::Learning::NotConverged:
        return "poids de d\u00e9part (l'apprentissage n'a pas converg\u00e9)";
    case suggest::Learning::NamesOnly:
        return "poids de d\u00e9part (rien d'autre que les noms pour apprendre)";
    case suggest::Learning::Implausible:
        return "poids de d\u00e9part (l'apprentissage n'a rien trouv\u00e9 de fiable)";
    case suggest::Learning::Fixed:
        break;
    }
    return "poids de d\u00e9part";
}
