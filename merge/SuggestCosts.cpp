// SPDX-License-Identifier: GPL-3.0-or-later
#include "merge/SuggestCosts.h"

#include "merge/NameFolding.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace suggest {

namespace {

// What each difference costs, taken from 100. A score of 90 or more means a difference that
// names are written with (accents, a hyphen, a doubled letter, fields swapped); a missing word of
// a compound name, a slip or an empty field lands below it unless the birth date agrees. One
// slip stays below even in a long name: surnames one letter apart (Renaud and Renard, Chalous
// and Chanous) are as often two families as one family mistyped.
constexpr int kEmptyFieldCost = 30;
constexpr int kDifferentFieldCost = 70;
constexpr int kNoMatch = 1000;
// A vowel changed, added or dropped often makes another name rather than a slip (Mathis and
// Mathias, Lina and Léna, Adam and Adem; twins are often named so): such a pair is not accepted
// on the names alone, nor with an agreeing birth date.
constexpr int kVowelCost = 24;
// An agreeing birth date confirms names that are already close; a differing one sends the pair
// below any acceptance, whatever the names say (homonyms).
constexpr int kDateBoost = 12;
constexpr int kDateBoostFloor = 60;
constexpr int kDateDifferCap = 40;

/// The cost of one slip in a word, by the length of the shorter word: "Léa"/"Léo" are two
/// people, "Mathieu"/"Matheiu" one.
int typoCost(size_t shorterLength, int edits) {
    if (edits == 1) {
        return shorterLength >= 6   ? 12
               : shorterLength == 5 ? 14
               : shorterLength == 4 ? 22
                                    : kNoMatch;
    }
    if (edits == 2 && shorterLength >= 8) {
        return 24;
    }
    return kNoMatch;
}

/// Whether two folded texts are the same. Names are a few letters: read eight at a time in
/// place, without the call a general comparison costs for every pair of fields and of words.
bool sameText(std::string_view a, std::string_view b) {
    const size_t size = a.size();
    if (size != b.size()) {
        return false;
    }
    size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        uint64_t x = 0;
        uint64_t y = 0;
        std::memcpy(&x, a.data() + i, 8);
        std::memcpy(&y, b.data() + i, 8);
        if (x != y) {
            return false;
        }
    }
    for (; i < size; ++i) {
        if (a[i] != b[i]) {
            return false;
        }
    }
    return true;
}

struct FieldOutcome {
    int cost = 0;
    unsigned flags = 0;
    int typos = 0;
};

/// Whether two words one edit apart differ by a vowel only: one changed, added or dropped.
bool onlyAVowelDiffers(std::string_view a, std::string_view b) {
    const auto vowel = [](char c) {
        return std::string_view("aeiouy").find(c) != std::string_view::npos;
    };
    const auto [longer, shorter, i] = FindFirstDifference(a, b);
    if (longer.size() == shorter.size()) {
        return i < longer.size() && vowel(longer[i]) && vowel(shorter[i]) &&
               longer.substr(i + 1) == shorter.substr(i + 1);
    }
    return vowel(longer[i]) && longer.substr(i + 1) == shorter.substr(i);
}

FieldOutcome wordCost(std::string_view a, std::string_view b, std::string_view plainA,
                      std::string_view plainB) {
    if (sameText(a, b)) {
        return {};
    }
    if (sameText(plainA, plainB)) {
        return {kDoubledLetterCost, kDoubled, 0};
    }
    // Louis/Louise, Jean/Jeanne, Daniel/Danielle: a final e makes another first name.
    const auto endsWithE = [](std::string_view longer, std::string_view shorter) {
        return longer.size() == shorter.size() + 1 && longer.back() == 'e' &&
               longer.starts_with(shorter);
    };
    if (endsWithE(plainA, plainB) || endsWithE(plainB, plainA)) {
        return {kNoMatch, 0, 0};
    }
    const size_t shorter = std::min(plainA.size(), plainB.size());
    // A slip is forgiven in words of four letters or more, two slips from eight.
    const int limit = shorter >= 8 ? 2 : 1;
    if (shorter < 4 || (plainA.size() > plainB.size()
                            ? plainA.size() - plainB.size()
                            : plainB.size() - plainA.size()) > static_cast<size_t>(limit)) {
        return {kNoMatch, 0, 0};
    }
    const int edits = EditDistance(plainA, plainB, limit);
    int cost = typoCost(shorter, edits);
    unsigned vowel = 0;
    if (edits == 1 && onlyAVowelDiffers(plainA, plainB)) {
        cost = std::max(cost, kVowelCost);
        // Ibrahim and Ibrahima are one name; Mathis and Mathias are two.
        vowel = shorter <= 6 ? unsigned{kVowel} : 0U;
    }
    if (cost < kNoMatch) {
        return {cost, kTypo | vowel, edits};
    }
    return {kNoMatch, 0, 0};
}

/// The words of two fields paired off cheapest first (few words, so a greedy pass is enough):
/// their summed outcome, a missing word of a compound name costed, or a different field when no
/// word pairs or each field keeps a word of its own.
FieldOutcome pairWordsCheapestFirst(const FieldView& fieldA, const FieldView& fieldB) {
    const int countA = fieldA.wordCount;
    const int countB = fieldB.wordCount;
    // Only the cells of the words present are written and read: left unset, not cleared for
    // every pair.
    struct WordMatch {
        int cost;
        unsigned flags;
        int typos;
    };
    std::array<WordMatch, kMaxWords * kMaxWords> details;
    for (int i = 0; i < countA; ++i) {
        for (int j = 0; j < countB; ++j) {
            const FieldOutcome word =
                wordCost(fieldA.word(i), fieldB.word(j), fieldA.plain(i), fieldB.plain(j));
            details[i * kMaxWords + j] = {word.cost, word.flags, word.typos};
        }
    }
    FieldOutcome outcome;
    unsigned usedA = 0;
    unsigned usedB = 0;
    int matched = 0;
    for (;;) {
        int bestI = -1;
        int bestJ = -1;
        int best = kNoMatch;
        for (int i = 0; i < countA; ++i) {
            for (int j = 0; j < countB; ++j) {
                const int cost = details[i * kMaxWords + j].cost;
                if ((usedA & (1U << i)) == 0 && (usedB & (1U << j)) == 0 && cost < best) {
                    best = cost;
                    bestI = i;
                    bestJ = j;
                }
            }
        }
        if (bestI < 0) {
            break;
        }
        usedA |= 1U << bestI;
        usedB |= 1U << bestJ;
        ++matched;
        outcome.cost += best;
        outcome.flags |= details[bestI * kMaxWords + bestJ].flags;
        outcome.typos += details[bestI * kMaxWords + bestJ].typos;
    }
    const bool extraInA = matched < countA;
    const bool extraInB = matched < countB;
    if (matched == 0 || (extraInA && extraInB)) {
        return {kDifferentFieldCost, kDifferent, 0};
    }
    if (extraInA || extraInB) {
        outcome.cost += kCompoundCost;
        outcome.flags |= kCompound;
    }
    return outcome;
}

FieldOutcome compareField(const FieldView& fieldA, const FieldView& fieldB) {
    if (sameText(fieldA.folded, fieldB.folded)) {
        return {};
    }
    if (fieldA.folded.empty() || fieldB.folded.empty()) {
        return {kEmptyFieldCost, kEmpty, 0};
    }
    if (sameText(fieldA.joined, fieldB.joined)) {
        return {kPunctuationCost, kPunctuation, 0};
    }
    if (sameText(fieldA.squeezed, fieldB.squeezed)) {
        return {kDoubledLetterCost, kDoubled, 0};
    }
    return pairWordsCheapestFirst(fieldA, fieldB);
}

/// One pair of profiles scored step by step: its fields sorted into dates and texts, the texts
/// compared straight and swapped, the cheapest way of pairing them kept, the dates applied.
class PairScoring {
public:
    PairScoring(const Side& side1, uint32_t a, const Side& side2, uint32_t b)
        : side1_(side1), side2_(side2), a_(a), b_(b) {}

    [[nodiscard]] Verdict score(int wanted) {
        sortFields();
        if (!evidence_ || (dateDiffers_ && wanted > kDateDifferCap)) {
            return {};
        }
        if (!compareTexts(affordableCost(wanted))) {
            return {};
        }
        return verdictOf(cheapestOrder());
    }

private:
    /// The i-th compared text field of each row, read from the profile when it is compared.
    [[nodiscard]] FieldView fieldA(int i) const {
        return side1_.field(a_, static_cast<size_t>(textSlots_[static_cast<size_t>(i)]));
    }
    [[nodiscard]] FieldView fieldB(int i) const {
        return side2_.field(b_, static_cast<size_t>(textSlots_[static_cast<size_t>(i)]));
    }

    /// Dates on both sides are compared as days; the other fields as text. Something must be
    /// on both sides for the pair to be scored at all.
    void sortFields() {
        for (size_t k = 0; k < side1_.slotCount(); ++k) {
            const FieldView fa = side1_.field(a_, k);
            const FieldView fb = side2_.field(b_, k);
            if (fa.date != 0 && fb.date != 0) {
                evidence_ = true;
                (fa.date == fb.date ? dateSame_ : dateDiffers_) = true;
            } else if ((fa.date != 0 && fb.folded.empty()) || (fb.date != 0 && fa.folded.empty())) {
                // A birth date missing on one side says nothing either way.
            } else {
                textSlots_[static_cast<size_t>(textCount_++)] = static_cast<int>(k);
                evidence_ = evidence_ || (!fa.folded.empty() && !fb.folded.empty());
            }
        }
    }

    /// The most the names may cost for the pair to reach `wanted`, an agreeing date's boost
    /// counted.
    [[nodiscard]] int affordableCost(int wanted) const {
        const int wantedFromNames = dateSame_ && !dateDiffers_ && wanted > kDateBoostFloor
                                        ? std::max(kDateBoostFloor, wanted - kDateBoost)
                                        : wanted;
        return wanted > 0 ? 100 - wantedFromNames : std::numeric_limits<int>::max();
    }

    /// Compares the fields straight, and swapped between slots (Nom and Prénom typed the wrong
    /// way) when they do not already agree as they stand; false once the names cost more than
    /// `affordable` whichever way they pair.
    [[nodiscard]] bool compareTexts(int affordable) {
        int straightCost = 0;
        for (int i = 0; i < textCount_; ++i) {
            outcomes_[i][i] = compareField(fieldA(i), fieldB(i));
            straightCost += outcomes_[i][i].cost;
        }
        swapsTried_ = textCount_ > 1 && straightCost > kSwappedCost;
        if (swapsTried_ && textCount_ == 2) {
            // The usual Nom and Prénom: the swap is given up as soon as half of it costs too much.
            outcomes_[0][1] = compareField(fieldA(0), fieldB(1));
            if (straightCost > affordable && outcomes_[0][1].cost + kSwappedCost > affordable) {
                return false;
            }
            outcomes_[1][0] = compareField(fieldA(1), fieldB(0));
        } else {
            for (int i = 0; swapsTried_ && i < textCount_; ++i) {
                for (int j = 0; j < textCount_; ++j) {
                    if (i != j) {
                        outcomes_[i][j] = compareField(fieldA(i), fieldB(j));
                    }
                }
            }
        }
        return swapsTried_ || straightCost <= affordable;
    }

    /// Which text field of row 2 each of row 1 pairs with at the least cost, a swap costed.
    [[nodiscard]] std::array<int, 4> cheapestOrder() const {
        std::array<int, 4> order{0, 1, 2, 3};
        std::array<int, 4> bestOrder = order;
        int bestCost = std::numeric_limits<int>::max();
        do {
            bool identity = true;
            int cost = 0;
            for (int i = 0; i < textCount_; ++i) {
                cost += outcomes_[i][order[i]].cost;
                identity = identity && order[i] == i;
            }
            cost += identity ? 0 : kSwappedCost;
            if (cost < bestCost) {
                bestCost = cost;
                bestOrder = order;
            }
        } while (swapsTried_ && std::next_permutation(order.begin(), order.begin() + textCount_));
        return bestOrder;
    }

    /// The score and marks of the fields paired in `order`, the dates applied last.
    [[nodiscard]] Verdict verdictOf(const std::array<int, 4>& order) const {
        Verdict verdict;
        int cost = 0;
        bool swapped = false;
        for (int i = 0; i < textCount_; ++i) {
            const FieldOutcome& outcome = outcomes_[i][order[i]];
            const int slot = textSlots_[i];
            cost += outcome.cost;
            verdict.flags |= outcome.flags;
            verdict.typos += outcome.typos;
            if ((outcome.flags & kCompound) != 0 && verdict.compoundSlot < 0) {
                verdict.compoundSlot = slot;
            }
            if ((outcome.flags & kDifferent) != 0 && verdict.differentSlot < 0) {
                verdict.differentSlot = slot;
            }
            if ((outcome.flags & kEmpty) != 0 && verdict.emptySlot < 0) {
                verdict.emptySlot = slot;
            }
            verdict.assignment[static_cast<size_t>(slot)] = textSlots_[order[i]];
            swapped = swapped || order[i] != i;
        }
        if (swapped) {
            cost += kSwappedCost;
            verdict.flags |= kSwapped;
        }
        verdict.score = std::clamp(100 - cost, 0, 100);
        if (dateDiffers_) {
            verdict.score = std::min(verdict.score, kDateDifferCap);
            verdict.flags |= kDateDiffers;
        } else if (dateSame_) {
            verdict.flags |= kDateSame;
            if (verdict.score >= kDateBoostFloor) {
                verdict.score = std::min(100, verdict.score + kDateBoost);
            }
        }
        return verdict;
    }

    const Side& side1_;
    const Side& side2_;
    uint32_t a_;
    uint32_t b_;
    std::array<int, 4> textSlots_{};
    int textCount_ = 0;
    bool evidence_ = false;
    bool dateSame_ = false;
    bool dateDiffers_ = false;
    bool swapsTried_ = false;
    std::array<std::array<FieldOutcome, 4>, 4> outcomes_{};
};

/// A folded name written as it sounds across transliterations: y read as i, ph as f, k as c,
/// sh as ch, h after t dropped, blanks and doubled letters left out ("Yoana" and "Ioana",
/// "Maryam" and "Mariam", "Aisha" and "Aicha").
std::string soundsLike(std::string_view folded) {
    std::string out;
    for (size_t i = 0; i < folded.size(); ++i) {
        char c = folded[i];
        const char next = i + 1 < folded.size() ? folded[i + 1] : '\0';
        if (c == ' ') {
            continue;
        }
        if (c == 'y') {
            c = 'i';
        } else if (c == 'k') {
            c = 'c';
        } else if (c == 'p' && next == 'h') {
            c = 'f';
            ++i;
        } else if (c == 's' && next == 'h') {
            c = 'c';
        } else if (c == 'h' && !out.empty() && out.back() == 't') {
            continue;
        }
        if (out.empty() || out.back() != c || c < 'a' || c > 'z') {
            out.push_back(c);
        }
    }
    return out;
}

/// Whether one field is a single letter, the first of the other.
bool isInitialOf(const FieldView& a, const FieldView& b) {
    return a.joined.size() == 1 && !b.joined.empty() && b.joined.front() == a.joined.front();
}

} // namespace

NameLevel nameLevel(const FieldView& a, const FieldView& b) {
    if (a.folded.empty() || b.folded.empty()) {
        return NameLevel::Missing;
    }
    if (sameText(a.folded, b.folded)) {
        return NameLevel::Exact;
    }
    if (isInitialOf(a, b) || isInitialOf(b, a)) {
        return NameLevel::Initial;
    }
    const FieldOutcome outcome = compareField(a, b);
    if ((outcome.flags & (kPunctuation | kDoubled)) != 0 &&
        outcome.flags == (outcome.flags & (kPunctuation | kDoubled))) {
        return NameLevel::Variant;
    }
    if (soundsLike(a.folded) == soundsLike(b.folded)) {
        return NameLevel::Variant;
    }
    if ((outcome.flags & kDifferent) != 0 || outcome.cost >= kNoMatch) {
        return NameLevel::Different;
    }
    if ((outcome.flags & kCompound) != 0) {
        return NameLevel::Compound;
    }
    if ((outcome.flags & kVowel) != 0) {
        return NameLevel::VowelEdit;
    }
    if ((outcome.flags & kTypo) != 0) {
        return outcome.typos >= 2 ? NameLevel::TwoEdits : NameLevel::OneEdit;
    }
    return NameLevel::Variant;
}

Verdict scorePair(const Side& side1, uint32_t a, const Side& side2, uint32_t b, int wanted) {
    return PairScoring(side1, a, side2, b).score(wanted);
}

} // namespace suggest
