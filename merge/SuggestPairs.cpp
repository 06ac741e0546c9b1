#include "merge/SuggestPairs.h"

#include "merge/DateReading.h"
#include "merge/NameFolding.h"
#include "table/DistinctRows.h"
#include "table/LargePages.h"
#include "table/PartsOnThreads.h"
#include "table/SeededHash.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <exception>
#include <limits>
#include <optional>
#include <span>
#include <system_error>
#include <thread>
#include <utility>

namespace {

// What each difference costs, taken from 100. A score of 90 or more means a difference that
// names are written with (accents, a hyphen, a doubled letter, fields swapped); a missing word of
// a compound name, a slip or an empty field lands below it unless the birth date agrees. One
// slip stays below even in a long name: surnames one letter apart (Renaud and Renard, Chalous
// and Chanous) are as often two families as one family mistyped.
constexpr int kPunctuationCost = 2;
constexpr int kDoubledLetterCost = 4;
constexpr int kSwappedCost = 3;
constexpr int kCompoundCost = 12;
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
// A row with two candidates this close cannot be decided by the names: both lose this much.
constexpr int kAmbiguityMargin = 3;
constexpr int kAmbiguityPenalty = 15;
// A missing word of a compound name ("Marie" / "Marie-Claire", "Dupont" / "Dupont-Martin") is
// accepted on the names alone only when the two rows are each other's one candidate, every other
// candidate of either row scoring at least this much less: what is left over of a family or of
// namesakes then offers no second reading of the pair.
constexpr int kClearMargin = 20;
constexpr int kClearPairScore = 90;
// Index entries holding more rows than this name nobody in particular.
constexpr size_t kEntryCap = 32;
// Keys a row of table 2 must share with a row of table 1 to be scored, when any row does.
constexpr uint16_t kSharedKeysWanted = 2;
// Rows of table 2 scored for one row of table 1, those sharing the most keys.
constexpr size_t kScoredPerRow = 8;
constexpr int kMaxWords = 8;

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

enum ReasonFlag : unsigned {
    kAccents = 1U << 0,
    kPunctuation = 1U << 1,
    kDoubled = 1U << 2,
    kTypo = 1U << 3,
    kCompound = 1U << 4,
    kSwapped = 1U << 5,
    kDateSame = 1U << 6,
    kDateDiffers = 1U << 7,
    kEmpty = 1U << 8,
    kDifferent = 1U << 9,
    kAmbiguous = 1U << 10,
    kClear = 1U << 11,
};

// The lowest score a compound name reaches with nothing but cheap marks besides: fields swapped
// and a doubled letter.
constexpr int kClearFloor = 100 - kCompoundCost - kSwappedCost - kDoubledLetterCost;

// Folded fields longer than this are cut: no name is that long, and the comparison of any pair
// stays bounded whatever a cell holds.
constexpr size_t kLongestField = 200;

std::string withoutBlanks(std::string_view folded) {
    std::string out;
    out.reserve(folded.size());
    for (const char c : folded) {
        if (c != ' ') {
            out.push_back(c);
        }
    }
    return out;
}

struct UsedSlot {
    int column1 = 0;
    int column2 = 0;
    bool firstName = false; // the table-1 header reads "Prénom"
    bool surname = false;   // it reads "Nom" (and not "Prénom")
};

// ---- The rows of one table as the scoring reads them -----------------------------------------

/// One word of a field: its letters, and the same with doubled letters written once.
struct WordRef {
    uint32_t at = 0;
    uint32_t plainAt = 0;
    uint16_t length = 0;
    uint16_t plainLength = 0;
};

/// One compared field of a profile: its folded words (one space between them), the same joined
/// without the spaces, and joined with doubled letters written once, one after the other in the
/// side's text, a form the same as the one before it not written again (most names are one word
/// without a doubled letter); then its words.
struct FieldRef {
    static constexpr uint8_t kJoinedIsFolded = 1;
    static constexpr uint8_t kSqueezedIsJoined = 2;
    uint32_t at = 0;
    uint32_t firstWord = 0;
    uint16_t foldedLength = 0;
    uint16_t joinedLength = 0;
    uint16_t squeezedLength = 0;
    uint8_t wordCount = 0;
    uint8_t sameForms = 0; // kJoinedIsFolded, kSqueezedIsJoined
    int date = 0;          // the calendar day it names, 0 when it names none
};

struct FieldView {
    std::string_view folded;
    std::string_view joined;
    std::string_view squeezed;
    const char* text = nullptr;
    const WordRef* words = nullptr;
    int wordCount = 0;
    int date = 0;

    [[nodiscard]] std::string_view word(int i) const {
        return {text + words[i].at, words[i].length};
    }
    [[nodiscard]] std::string_view plain(int i) const {
        return {text + words[i].plainAt, words[i].plainLength};
    }
};

/// The rows of one unmerged table folded once. Rows whose compared fields are identical byte for
/// byte score alike: they share one profile, scored once.
class Side {
public:
    Side(const TableGrid& grid, const std::vector<UsedSlot>& slots, bool side1)
        : slotCount_(slots.size()) {
        const auto column = [&](size_t k) { return side1 ? slots[k].column1 : slots[k].column2; };
        const size_t rowCount = static_cast<size_t>(std::max(0, grid.rowCount() - 1));
        std::vector<int> columns(slotCount_);
        for (size_t k = 0; k < slotCount_; ++k) {
            columns[k] = column(k);
        }
        const DistinctRows distinct(grid, columns);
        const std::vector<uint32_t>& profileOfRow = distinct.ofRow();
        const std::vector<int>& firstRow = distinct.firstRows();
        // Reserved to the most the rows can need, so that no buffer is copied as it grows: a
        // field's four forms take at most four times its folded letters, which fold to at most
        // two letters a byte (oe, ss) and are cut past kLongestField. Only the first row of each
        // profile is folded. In large pages: megabytes mapped in few faults rather than one per
        // small page.
        size_t textBound = 0;
        for (const int r : firstRow) {
            for (size_t k = 0; k < slotCount_; ++k) {
                textBound += 4 * std::min(2 * grid.cell(column(k), r).size(), kLongestField);
            }
        }
        ReserveOnLargePages(text_, textBound);
        ReserveOnLargePages(fields_, firstRow.size() * slotCount_);
        ReserveOnLargePages(words_, firstRow.size() * slotCount_ * 2);
        for (const int r : firstRow) {
            for (size_t k = 0; k < slotCount_; ++k) {
                addField(grid.cell(column(k), r));
            }
        }
        rowsFrom_.assign(firstRow.size() + 1, 0);
        for (const uint32_t p : profileOfRow) {
            ++rowsFrom_[p + 1];
        }
        for (size_t p = 0; p < firstRow.size(); ++p) {
            rowsFrom_[p + 1] += rowsFrom_[p];
        }
        rows_.resize(rowCount);
        std::vector<uint32_t> filled(rowsFrom_.begin(), rowsFrom_.end() - 1);
        for (size_t r = 0; r < rowCount; ++r) {
            rows_[filled[profileOfRow[r]]++] = static_cast<int>(r + 1);
        }
    }

    [[nodiscard]] size_t profileCount() const { return rowsFrom_.size() - 1; }
    [[nodiscard]] size_t slotCount() const { return slotCount_; }
    /// The rows sharing a profile, ascending.
    [[nodiscard]] std::span<const int> rows(uint32_t profile) const {
        return std::span<const int>(rows_).subspan(rowsFrom_[profile],
                                                   rowsFrom_[profile + 1] - rowsFrom_[profile]);
    }
    /// Fetches the fields of a profile ahead of their use.
    void prefetch(uint32_t profile) const { __builtin_prefetch(&fields_[profile * slotCount_]); }
    /// Fetches the letters and words of a profile's fields, once the fields are at hand.
    void prefetchText(uint32_t profile) const {
        for (size_t k = 0; k < slotCount_; ++k) {
            const FieldRef& f = fields_[profile * slotCount_ + k];
            __builtin_prefetch(text_.data() + f.at);
            __builtin_prefetch(words_.data() + f.firstWord);
        }
    }
    [[nodiscard]] FieldView field(uint32_t profile, size_t k) const {
        const FieldRef& f = fields_[profile * slotCount_ + k];
        const char* base = text_.data();
        size_t next = f.at + f.foldedLength;
        size_t joinedAt = f.at;
        if ((f.sameForms & FieldRef::kJoinedIsFolded) == 0) {
            joinedAt = next;
            next += f.joinedLength;
        }
        const size_t squeezedAt =
            (f.sameForms & FieldRef::kSqueezedIsJoined) != 0 ? joinedAt : next;
        return {{base + f.at, f.foldedLength},
                {base + joinedAt, f.joinedLength},
                {base + squeezedAt, f.squeezedLength},
                base,
                words_.data() + f.firstWord,
                f.wordCount,
                f.date};
    }

private:
    /// Appends a text with each run of one repeated letter a-z written once; returns its length.
    size_t appendSqueezed(std::string_view text) {
        const size_t before = text_.size();
        for (const char c : text) {
            const bool repeatedLetter =
                text_.size() > before && text_.back() == c && c >= 'a' && c <= 'z';
            if (!repeatedLetter) {
                text_.push_back(c);
            }
        }
        return text_.size() - before;
    }

    void addField(std::string_view cell) {
        // Folded once into a buffer kept from field to field: no allocation per row.
        folded_.clear();
        bool wordOpen = false;
        for (const char c : cell) {
            const auto byte = static_cast<unsigned char>(c);
            const std::string_view letters = FoldedLetters(byte);
            if (!letters.empty()) {
                if (!wordOpen && !folded_.empty()) {
                    folded_.push_back(' ');
                }
                folded_.append(letters);
                wordOpen = true;
            } else if (!JoinsWords(byte)) {
                wordOpen = false;
            }
        }
        if (folded_.size() > kLongestField) {
            folded_.resize(kLongestField);
        }
        const std::string_view folded = folded_;
        FieldRef field;
        field.at = static_cast<uint32_t>(text_.size());
        field.date = ReadDate(cell).value_or(0);
        field.firstWord = static_cast<uint32_t>(words_.size());
        text_ += folded;
        field.foldedLength = static_cast<uint16_t>(folded.size());
        joined_.clear();
        for (const char c : folded) {
            if (c != ' ') {
                joined_.push_back(c);
            }
        }
        // Without blanks, the joined form is the folded one.
        if (joined_.size() == folded.size()) {
            field.sameForms |= FieldRef::kJoinedIsFolded;
        } else {
            text_ += joined_;
        }
        field.joinedLength = static_cast<uint16_t>(joined_.size());
        const size_t beforeSqueezed = text_.size();
        field.squeezedLength = static_cast<uint16_t>(appendSqueezed(joined_));
        // Without a doubled letter, nothing was squeezed out.
        if (field.squeezedLength == joined_.size()) {
            text_.resize(beforeSqueezed);
            field.sameForms |= FieldRef::kSqueezedIsJoined;
        }
        // Words split at the blanks; the last one holds the rest of a field of many words.
        size_t start = 0;
        while (start < folded.size() && field.wordCount < kMaxWords) {
            size_t end = folded.find(' ', start);
            if (end == std::string_view::npos || field.wordCount == kMaxWords - 1) {
                end = folded.size();
            }
            auto plainAt = static_cast<uint32_t>(text_.size());
            const size_t plainLength = appendSqueezed(folded.substr(start, end - start));
            if (plainLength == end - start) {
                text_.resize(plainAt);
                plainAt = static_cast<uint32_t>(field.at + start);
            }
            words_.push_back({static_cast<uint32_t>(field.at + start), plainAt,
                              static_cast<uint16_t>(end - start),
                              static_cast<uint16_t>(plainLength)});
            ++field.wordCount;
            start = end + 1;
        }
        fields_.push_back(field);
    }

    size_t slotCount_ = 0;
    std::string folded_; // scratch buffers of addField
    std::string joined_;
    std::string text_;
    std::vector<WordRef> words_;
    std::vector<FieldRef> fields_;   // slotCount_ per profile
    std::vector<uint32_t> rowsFrom_; // profile p's rows: rows_[rowsFrom_[p], rowsFrom_[p + 1])
    std::vector<int> rows_;
};

// ---- Scoring ---------------------------------------------------------------------------------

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
    if (a.size() < b.size()) {
        std::swap(a, b);
    }
    size_t i = 0;
    while (i < b.size() && a[i] == b[i]) {
        ++i;
    }
    if (a.size() == b.size()) {
        return i < a.size() && vowel(a[i]) && vowel(b[i]) && a.substr(i + 1) == b.substr(i + 1);
    }
    return vowel(a[i]) && a.substr(i + 1) == b.substr(i);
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
    if (edits == 1 && onlyAVowelDiffers(plainA, plainB)) {
        cost = std::max(cost, kVowelCost);
    }
    if (cost < kNoMatch) {
        return {cost, kTypo, edits};
    }
    return {kNoMatch, 0, 0};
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
    // Words pair off cheapest first; few words, so a greedy pass is enough.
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

/// The score of a pair of rows and what it rests on.
struct Verdict {
    int score = 0;
    unsigned flags = 0;
    int typos = 0;
    // Slot of the field that made a flag, for the reason's words.
    int compoundSlot = -1;
    int differentSlot = -1;
    int emptySlot = -1;
    std::array<int, 4> assignment{0, 1, 2, 3}; // field of row 2 compared with field k of row 1
};

/// Scores a pair of profiles. A pair that cannot reach `wanted` may stop early with a score
/// of 0: with a differing date, or once its names cost too much whichever way they pair.
Verdict scorePair(const Side& side1, uint32_t a, const Side& side2, uint32_t b, int wanted) {
    const size_t slotCount = side1.slotCount();
    Verdict verdict;
    bool evidence = false;
    bool dateSame = false;
    bool dateDiffers = false;
    std::array<int, 4> textSlots{};
    int textCount = 0;
    for (size_t k = 0; k < slotCount; ++k) {
        const FieldView fa = side1.field(a, k);
        const FieldView fb = side2.field(b, k);
        if (fa.date != 0 && fb.date != 0) {
            evidence = true;
            (fa.date == fb.date ? dateSame : dateDiffers) = true;
        } else if ((fa.date != 0 && fb.folded.empty()) || (fb.date != 0 && fa.folded.empty())) {
            // A birth date missing on one side says nothing either way.
        } else {
            textSlots[static_cast<size_t>(textCount++)] = static_cast<int>(k);
            evidence = evidence || (!fa.folded.empty() && !fb.folded.empty());
        }
    }
    if (!evidence || (dateDiffers && wanted > kDateDifferCap)) {
        return verdict;
    }
    // The i-th compared text field of each row, read from the profile when it is compared.
    const auto fieldA = [&](int i) {
        return side1.field(a, static_cast<size_t>(textSlots[static_cast<size_t>(i)]));
    };
    const auto fieldB = [&](int i) {
        return side2.field(b, static_cast<size_t>(textSlots[static_cast<size_t>(i)]));
    };
    // The most the names may cost for the pair to reach `wanted`, an agreeing date's boost
    // counted.
    const int wantedFromNames = dateSame && !dateDiffers && wanted > kDateBoostFloor
                                    ? std::max(kDateBoostFloor, wanted - kDateBoost)
                                    : wanted;
    const int affordable = wanted > 0 ? 100 - wantedFromNames : std::numeric_limits<int>::max();
    // Fields compared straight, or swapped between slots (Nom and Prénom typed the wrong way).
    // Swaps are tried only when the fields do not already agree as they stand.
    std::array<std::array<FieldOutcome, 4>, 4> outcomes{};
    int straightCost = 0;
    for (int i = 0; i < textCount; ++i) {
        outcomes[i][i] = compareField(fieldA(i), fieldB(i));
        straightCost += outcomes[i][i].cost;
    }
    const bool trySwaps = textCount > 1 && straightCost > kSwappedCost;
    if (trySwaps && textCount == 2) {
        // The usual Nom and Prénom: the swap is given up as soon as half of it costs too much.
        outcomes[0][1] = compareField(fieldA(0), fieldB(1));
        if (straightCost > affordable && outcomes[0][1].cost + kSwappedCost > affordable) {
            return verdict;
        }
        outcomes[1][0] = compareField(fieldA(1), fieldB(0));
    } else {
        for (int i = 0; trySwaps && i < textCount; ++i) {
            for (int j = 0; j < textCount; ++j) {
                if (i != j) {
                    outcomes[i][j] = compareField(fieldA(i), fieldB(j));
                }
            }
        }
    }
    if (!trySwaps && straightCost > affordable) {
        return verdict;
    }
    std::array<int, 4> order{0, 1, 2, 3};
    std::array<int, 4> bestOrder = order;
    int bestCost = std::numeric_limits<int>::max();
    do {
        bool identity = true;
        int cost = 0;
        for (int i = 0; i < textCount; ++i) {
            cost += outcomes[i][order[i]].cost;
            identity = identity && order[i] == i;
        }
        cost += identity ? 0 : kSwappedCost;
        if (cost < bestCost) {
            bestCost = cost;
            bestOrder = order;
        }
    } while (trySwaps && std::next_permutation(order.begin(), order.begin() + textCount));

    int cost = 0;
    bool swapped = false;
    for (int i = 0; i < textCount; ++i) {
        const FieldOutcome& outcome = outcomes[i][bestOrder[i]];
        const int slot = textSlots[i];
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
        verdict.assignment[static_cast<size_t>(slot)] = textSlots[bestOrder[i]];
        swapped = swapped || bestOrder[i] != i;
    }
    if (swapped) {
        cost += kSwappedCost;
        verdict.flags |= kSwapped;
    }
    int score = std::clamp(100 - cost, 0, 100);
    if (dateDiffers) {
        score = std::min(score, kDateDifferCap);
        verdict.flags |= kDateDiffers;
    } else if (dateSame) {
        verdict.flags |= kDateSame;
        if (score >= kDateBoostFloor) {
            score = std::min(100, score + kDateBoost);
        }
    }
    verdict.score = score;
    return verdict;
}

// ---- Index of table 2's words --------------------------------------------------------------

/// A word's hash under the run's key; 0 for no word.
uint64_t wordHash(std::string_view word) {
    return word.empty() ? 0 : HashBytes(word) | 1;
}

/// Spreads the bits of a 64-bit value over all of them.
uint64_t mixed(uint64_t h) {
    h ^= h >> 31;
    h *= 0xBF58476D1CE4E5B9ULL;
    h ^= h >> 29;
    h *= 0x94D049BB133111EBULL;
    return h ^ (h >> 32);
}

/// A key from a tag and two word hashes, the same whichever comes first; 0 when one is 0. Only
/// keyed hashes go in, so the keys are as far from the data's reach as the hashes are.
uint64_t pairKey(char tag, uint64_t x, uint64_t y) {
    if (x == 0 || y == 0) {
        return 0;
    }
    const uint64_t low = std::min(x, y);
    const uint64_t high = std::max(x, y);
    return mixed(mixed(low ^ static_cast<uint64_t>(static_cast<unsigned char>(tag))) + high);
}

struct WordForms {
    int slot = 0;
    int position = 0;
    uint64_t whole = 0; // hash of the word, doubled letters written once
    uint64_t head = 0;  // of its first three letters when it is longer, else 0
    uint64_t tail = 0;  // of its last three
};

/// Key lists longer than this are sorted to drop the keys met twice.
constexpr size_t kKeysDroppedInPlace = 48;

/// The keys a profile is found by: its words, each compound written as one word, and pairs of
/// words found together even with a slip in one of them or in both; each key once, in no
/// particular order.
void keysOf(const Side& side, uint32_t profile, std::vector<uint64_t>& keys) {
    keys.clear();
    std::array<WordForms, 4 * (kMaxWords + 1)> forms;
    size_t formCount = 0;
    std::array<uint64_t, 4> dates{};
    size_t dateCount = 0;
    for (size_t k = 0; k < side.slotCount(); ++k) {
        const FieldView field = side.field(profile, k);
        if (field.date != 0) {
            dates[dateCount++] = static_cast<uint64_t>(field.date) << 1 | 1;
        }
        for (int w = 0; w <= field.wordCount; ++w) {
            std::string_view whole;
            if (w < field.wordCount) {
                whole = field.plain(w);
            } else if (field.wordCount > 1) {
                whole = field.squeezed;
            }
            if (whole.size() >= 2) {
                WordForms& form = forms[formCount++];
                form = {static_cast<int>(k), w, wordHash(whole), 0, 0};
                if (whole.size() >= 4) {
                    form.head = wordHash(whole.substr(0, 3));
                    form.tail = wordHash(whole.substr(whole.size() - 3));
                }
            }
        }
    }
    bool severalSlots = false;
    for (size_t i = 0; i < formCount; ++i) {
        severalSlots = severalSlots || forms[i].slot != forms[0].slot;
    }
    const auto add = [&](char tag, uint64_t x, uint64_t y) {
        const uint64_t key = pairKey(tag, x, y);
        if (key != 0) {
            keys.push_back(key);
        }
    };
    constexpr uint64_t kAlone = 1;
    for (size_t i = 0; i < formCount; ++i) {
        const WordForms& u = forms[i];
        add('w', u.whole, kAlone);
        if (formCount == 1) {
            // A lone word: found by its head or tail despite a slip.
            add('h', u.head, kAlone);
            add('t', u.tail, kAlone);
        }
        for (size_t d = 0; d < dateCount; ++d) {
            add('y', u.whole, dates[d]);
        }
        for (size_t j = i + 1; j < formCount; ++j) {
            const WordForms& v = forms[j];
            const bool pairable = severalSlots ? u.slot != v.slot : u.position != v.position;
            if (!pairable) {
                continue;
            }
            add('a', u.whole, v.whole);
            add('b', u.whole, v.head);
            add('b', v.whole, u.head);
            add('c', u.whole, v.tail);
            add('c', v.whole, u.tail);
            add('d', u.head, v.head);
            add('e', u.tail, v.tail);
        }
    }
    // Each key once; their order is of no use. The usual few are compared with those kept, with
    // no branch the processor cannot foresee; a long list is sorted.
    if (keys.size() > kKeysDroppedInPlace) {
        std::sort(keys.begin(), keys.end());
        keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
        return;
    }
    size_t kept = 0;
    for (size_t i = 0; i < keys.size(); ++i) {
        bool seen = false;
        for (size_t j = 0; j < kept; ++j) {
            seen = seen || keys[j] == keys[i];
        }
        if (!seen) {
            keys[kept++] = keys[i];
        }
    }
    keys.resize(kept);
}

/// The keys of consecutive profiles of table 2, one profile's after the other's.
struct KeyList {
    uint32_t firstProfile = 0;
    std::vector<uint64_t> keys;
    std::vector<uint32_t> ends; // where each profile's keys end in `keys`
};

/// Table 2's profiles by key: an open-addressing table from each distinct key to its run of
/// profiles, the runs laid end to end in the table's order, each in ascending profile order.
/// A slot holds its key and where its run starts; the run ends where the next slot's starts.
class KeyIndex {
public:
    /// The keys of `lists` (in ascending profile order) whose top bit is `half`: the two halves
    /// of the keys can be indexed side by side.
    KeyIndex(const std::vector<KeyList>& lists, uint64_t half) {
        // Counted, then laid out, then filled backwards from each run's end: no sort, and no
        // count kept beside the start.
        const auto ours = [half](uint64_t key) { return key >> 63 == half; };
        size_t total = 0;
        // Slots for the keys the lists are reckoned to hold, so that they seldom have to grow
        // (growing holds the old slots and the new at once).
        size_t slots = 16;
        const size_t reckoned = reckonDistinct(lists, half);
        while (slots < 2 * (reckoned + reckoned / 32)) {
            slots *= 2;
        }
        // Looked up at random for every profile of table 1: in large pages, a lookup seldom
        // misses the processor's cache of page addresses, and the room is mapped in few faults.
        ReserveOnLargePages(keys_, slots);
        ReserveOnLargePages(starts_, slots + 1);
        keys_.assign(slots, 0);
        starts_.assign(slots + 1, 0);
        mask_ = slots - 1;
        size_t distinct = 0;
        for (const KeyList& list : lists) {
            const size_t count = list.keys.size();
            for (size_t i = 0; i < count; ++i) {
                // Keys land anywhere in the slots: each one's slot is fetched well ahead.
                if (i + kAhead < count) {
                    prefetchSlot(list.keys[i + kAhead]);
                }
                const uint64_t key = list.keys[i];
                if (!ours(key)) {
                    continue;
                }
                ++total;
                const size_t at = probe(key);
                distinct += keys_[at] == 0 ? 1 : 0;
                keys_[at] = key;
                ++starts_[at];
                if (2 * distinct > keys_.size()) {
                    grow();
                }
            }
        }
        uint32_t end = 0;
        for (size_t at = 0; at < keys_.size(); ++at) {
            end += starts_[at];
            starts_[at] = end;
        }
        starts_.back() = end;
        ReserveOnLargePages(profiles_, total);
        profiles_.resize(total);
        for (auto list = lists.rbegin(); list != lists.rend(); ++list) {
            for (size_t i = list->ends.size(); i-- > 0;) {
                const uint32_t profile = list->firstProfile + static_cast<uint32_t>(i);
                const uint32_t from = i == 0 ? 0 : list->ends[i - 1];
                for (uint32_t k = list->ends[i]; k-- > from;) {
                    if (k >= kAhead && ours(list->keys[k - kAhead])) {
                        prefetchSlot(list->keys[k - kAhead]);
                    }
                    if (ours(list->keys[k])) {
                        profiles_[--starts_[probe(list->keys[k])]] = profile;
                    }
                }
            }
        }
    }
    /// The profiles holding a key, ascending.
    [[nodiscard]] std::span<const uint32_t> find(uint64_t key) const {
        for (size_t at = key & mask_;; at = (at + 1) & mask_) {
            if (keys_[at] == 0) {
                return {};
            }
            if (keys_[at] == key) {
                return std::span<const uint32_t>(profiles_).subspan(starts_[at],
                                                                    starts_[at + 1] - starts_[at]);
            }
        }
    }
    /// Fetches where a key would be found, ahead of its find().
    void prefetchSlot(uint64_t key) const {
        __builtin_prefetch(&keys_[key & mask_]);
        __builtin_prefetch(&starts_[key & mask_]);
    }

private:
    static constexpr size_t kAhead = 16;

    /// About how many distinct keys of one half the lists hold, from the share of a bitmap of
    /// their hashes left unset (linear counting, within a few percent up to millions of keys);
    /// 0 when too many keys fill it to tell.
    static size_t reckonDistinct(const std::vector<KeyList>& lists, uint64_t half) {
        constexpr size_t kBits = size_t{1} << 23;
        std::vector<uint64_t> bitmap(kBits / 64, 0);
        for (const KeyList& list : lists) {
            for (const uint64_t key : list.keys) {
                if (key >> 63 == half) {
                    const uint64_t bit = (key >> 40) & (kBits - 1);
                    bitmap[bit / 64] |= uint64_t{1} << (bit % 64);
                }
            }
        }
        size_t set = 0;
        for (const uint64_t word : bitmap) {
            set += static_cast<size_t>(std::popcount(word));
        }
        const size_t unset = kBits - set;
        if (unset < kBits / 64) {
            return 0;
        }
        const double share = static_cast<double>(unset) / static_cast<double>(kBits);
        return static_cast<size_t>(-static_cast<double>(kBits) * std::log(share));
    }

    /// The slot holding a key, or the empty one where it would go (no key is 0).
    [[nodiscard]] size_t probe(uint64_t key) const {
        size_t at = key & mask_;
        while (keys_[at] != 0 && keys_[at] != key) {
            at = (at + 1) & mask_;
        }
        return at;
    }
    /// Twice the slots, the keys counted so far moved with their counts.
    void grow() {
        const std::vector<uint64_t> oldKeys = std::move(keys_);
        const std::vector<uint32_t> oldCounts = std::move(starts_);
        keys_.assign(2 * oldKeys.size(), 0);
        starts_.assign(2 * oldKeys.size() + 1, 0);
        mask_ = keys_.size() - 1;
        for (size_t at = 0; at < oldKeys.size(); ++at) {
            if (oldKeys[at] != 0) {
                const size_t to = probe(oldKeys[at]);
                keys_[to] = oldKeys[at];
                starts_[to] = oldCounts[at];
            }
        }
    }

    std::vector<uint32_t> profiles_; // of each entry, in key order
    std::vector<uint64_t> keys_;     // of each slot, 0 when empty
    std::vector<uint32_t> starts_;   // of each slot's run, and the end of the last
    size_t mask_ = 0;
};

struct Candidate {
    uint32_t profile2 = 0;
    int score = 0;
};

/// Runs work(from, to) over [0, count) cut into `threads` consecutive parts, each on a thread of
/// its own but the first; where no thread can be started, the parts run one after the other.
/// Each part writes only its own results, so the outcome does not depend on the thread count.
template <typename Work> void inParts(size_t count, int threads, const Work& work) {
    const size_t parts = std::clamp<size_t>(static_cast<size_t>(std::max(threads, 1)), 1,
                                            std::max<size_t>(count, 1));
    RunPartsOnThreads(
        parts, [&](size_t part) { work(part, count * part / parts, count * (part + 1) / parts); });
}

/// The key index in two halves by the keys' top bit, built side by side on two threads.
class SplitKeyIndex {
public:
    SplitKeyIndex(const std::vector<KeyList>& lists, int threads) {
        inParts(2, threads, [&](size_t, size_t begin, size_t end) {
            for (size_t half = begin; half < end; ++half) {
                halves_[half].emplace(lists, half);
            }
        });
    }
    [[nodiscard]] std::span<const uint32_t> find(uint64_t key) const {
        return halves_[key >> 63]->find(key);
    }
    void prefetchSlot(uint64_t key) const { halves_[key >> 63]->prefetchSlot(key); }

private:
    std::array<std::optional<KeyIndex>, 2> halves_;
};

// ---- Reasons ---------------------------------------------------------------------------------

std::string asciiLowerLetters(std::string_view text) {
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (!FoldedLetters(byte).empty()) {
            out.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c);
        }
    }
    return out;
}

/// The marks between the words (hyphens, apostrophes, inner blanks), in order.
std::string marksBetweenLetters(std::string_view text) {
    std::string out;
    bool afterLetter = false;
    std::string pending;
    for (const char c : text) {
        if (!FoldedLetters(static_cast<unsigned char>(c)).empty()) {
            if (afterLetter) {
                out += pending;
            }
            pending.clear();
            afterLetter = true;
        } else {
            pending.push_back(c);
        }
    }
    return out;
}

std::string describe(const Verdict& verdict, unsigned standing, const std::vector<UsedSlot>& slots,
                     const TableGrid& grid1, int row1, const TableGrid& grid2, int row2) {
    std::vector<std::string> parts;
    const auto slotWord = [&](int slot, const char* firstName, const char* surname,
                              const char* other) {
        const UsedSlot& used = slots[static_cast<size_t>(slot)];
        return std::string(used.firstName ? firstName : used.surname ? surname : other);
    };
    unsigned flags = verdict.flags;
    // Where the letters agree once folded, what was typed differently: accents or case of an
    // accented letter, or the blanks, hyphens and apostrophes between the letters.
    for (size_t k = 0; k < slots.size(); ++k) {
        const auto other = static_cast<size_t>(verdict.assignment[k]);
        const std::string_view text1 = grid1.cell(slots[k].column1, row1);
        const std::string_view text2 = grid2.cell(slots[other].column2, row2);
        const std::string folded1 = withoutBlanks(FoldedWords(text1));
        if (folded1.empty() || folded1 != withoutBlanks(FoldedWords(text2))) {
            continue;
        }
        if (asciiLowerLetters(text1) != asciiLowerLetters(text2)) {
            flags |= kAccents;
        }
        if (marksBetweenLetters(text1) != marksBetweenLetters(text2)) {
            flags |= kPunctuation;
        }
    }
    if ((flags & kDifferent) != 0) {
        parts.push_back(slotWord(verdict.differentSlot, "pr\xE9nom diff\xE9rent",
                                 "nom diff\xE9rent", "champ diff\xE9rent")); // prénom différent
    }
    if ((flags & kDateDiffers) != 0) {
        parts.emplace_back("date diff\xE9rente"); // date différente
    }
    if ((flags & kSwapped) != 0) {
        bool nameAndFirstName = false;
        for (size_t k = 0; k < slots.size(); ++k) {
            const auto other = static_cast<size_t>(verdict.assignment[k]);
            nameAndFirstName =
                nameAndFirstName || (other != k && slots[k].surname && slots[other].firstName);
        }
        parts.emplace_back(nameAndFirstName ? "nom et pr\xE9nom invers\xE9s" // inversés
                                            : "champs invers\xE9s");
    }
    if ((flags & kCompound) != 0) {
        parts.push_back(slotWord(verdict.compoundSlot, "pr\xE9nom compos\xE9", "nom compos\xE9",
                                 "mot en plus")); // prénom composé
    }
    if ((flags & kTypo) != 0) {
        parts.push_back(std::to_string(verdict.typos) +
                        (verdict.typos == 1 ? " faute de frappe" : " fautes de frappe"));
    }
    if ((flags & kDoubled) != 0) {
        parts.emplace_back("lettre doubl\xE9"
                           "e"); // lettre doublée
    }
    if ((flags & kAccents) != 0) {
        parts.emplace_back("accents");
    }
    if ((flags & kPunctuation) != 0) {
        parts.emplace_back("espace, tiret ou apostrophe");
    }
    if ((flags & kEmpty) != 0) {
        parts.push_back(slotWord(verdict.emptySlot, "pr\xE9nom vide", "nom vide", "champ vide"));
    }
    if ((flags & kDateSame) != 0) {
        parts.emplace_back("date identique");
    }
    if ((standing & kAmbiguous) != 0) {
        parts.emplace_back("plusieurs candidats");
    }
    if ((standing & kClear) != 0) {
        parts.emplace_back("seul candidat");
    }
    if (parts.empty()) {
        parts.emplace_back("m\xEAmes lettres"); // mêmes lettres
    }
    std::string reason = parts.front();
    for (size_t i = 1; i < parts.size(); ++i) {
        reason += ", " + parts[i];
    }
    return reason;
}

std::vector<UsedSlot> usedSlots(const TableGrid& unmerged1, const SuggestRequest& request) {
    std::vector<UsedSlot> slots;
    for (size_t k = 0; k < 4; ++k) {
        if (request.table1Fields[k] != 0 && request.table2Fields[k] != 0) {
            UsedSlot slot{request.table1Fields[k], request.table2Fields[k], false, false};
            const std::string header = withoutBlanks(FoldedWords(unmerged1.cell(slot.column1, 0)));
            slot.firstName = header.find("prenom") != std::string::npos;
            slot.surname = !slot.firstName && header.find("nom") != std::string::npos;
            slots.push_back(slot);
        }
    }
    return slots;
}

} // namespace

std::vector<SuggestedPair> SuggestPairs(const TableGrid& unmerged1, const TableGrid& unmerged2,
                                        const SuggestRequest& request) {
    const std::vector<UsedSlot> slots = usedSlots(unmerged1, request);
    if (slots.empty() || unmerged1.rowCount() < 2 || unmerged2.rowCount() < 2 ||
        request.perRow < 1) {
        return {};
    }
    std::optional<Side> built1;
    std::optional<Side> built2;
    inParts(2, request.threads, [&](size_t, size_t begin, size_t end) {
        for (size_t side = begin; side < end; ++side) {
            (side == 0 ? built1 : built2)
                .emplace(side == 0 ? unmerged1 : unmerged2, slots, side == 0);
        }
    });
    const Side& side1 = *built1;
    const Side& side2 = *built2;
    const auto profiles1 = static_cast<uint32_t>(side1.profileCount());
    const auto profiles2 = static_cast<uint32_t>(side2.profileCount());

    const int threads = std::max(1, request.threads);
    std::optional<SplitKeyIndex> built;
    {
        std::vector<KeyList> lists(static_cast<size_t>(threads));
        inParts(profiles2, threads, [&](size_t part, size_t begin, size_t end) {
            KeyList& list = lists[part];
            list.firstProfile = static_cast<uint32_t>(begin);
            list.ends.reserve(end - begin);
            // Address space for more keys than names usually give: only the pages written count,
            // and the list is never copied as it grows.
            ReserveOnLargePages(list.keys, (end - begin) * 48);
            std::vector<uint64_t> keys;
            for (auto p2 = static_cast<uint32_t>(begin); p2 < end; ++p2) {
                keysOf(side2, p2, keys);
                list.keys.insert(list.keys.end(), keys.begin(), keys.end());
                list.ends.push_back(static_cast<uint32_t>(list.keys.size()));
            }
        });
        built.emplace(lists, threads);
    }
    const SplitKeyIndex& byKey = *built;

    // Scores worth keeping: those that can reach the list,
    // and the close rivals that would make them ambiguous, and those that would keep a compound
    // name from being the clear one.
    const int keepFrom =
        std::max(1, std::min(request.minScore - kAmbiguityMargin, kClearFloor - kClearMargin));
    struct Found {
        std::vector<Candidate> list;
        std::vector<uint32_t> ends; // of each profile of the part, in list
    };
    std::vector<Found> foundByPart(static_cast<size_t>(threads));
    inParts(profiles1, threads, [&](size_t part, size_t begin, size_t end) {
        Found& out = foundByPart[part];
        // For each profile of table 2, the keys it shares with the profile of table 1 at hand:
        // two bytes each, so that the counts stay in the processor's cache. Those met are
        // listed, their counts set back to 0 before the next profile.
        std::vector<uint16_t> shared(profiles2, 0);
        std::vector<uint32_t> met;
        // The rows of table 2 found for the last three profiles. A profile's rows are scored two
        // profiles later: the rows' fields are fetched while the next profile's keys are looked
        // up, their letters while the one after's are, and the scoring then waits on neither.
        std::array<std::vector<uint32_t>, 3> foundRing;
        const auto foundBefore = [&](uint32_t p1, uint32_t back) -> std::vector<uint32_t>& {
            return foundRing[(p1 - back) % 3];
        };
        const auto scoreFound = [&](uint32_t p1) {
            for (const uint32_t p2 : foundBefore(p1, 0)) {
                const int score = scorePair(side1, p1, side2, p2, keepFrom).score;
                if (score >= keepFrom) {
                    out.list.push_back({p2, score});
                }
            }
            out.ends.push_back(static_cast<uint32_t>(out.list.size()));
        };
        std::vector<std::span<const uint32_t>> crowded;
        std::vector<std::span<const uint32_t>> runs;
        // The keys of the next profile are worked out while the slots of this one's arrive.
        std::vector<uint64_t> keys;
        std::vector<uint64_t> nextKeys;
        const auto prepare = [&](uint32_t p1) {
            keysOf(side1, p1, nextKeys);
            for (const uint64_t key : nextKeys) {
                byKey.prefetchSlot(key);
            }
        };
        if (begin < end) {
            prepare(static_cast<uint32_t>(begin));
        }
        for (auto p1 = static_cast<uint32_t>(begin); p1 < end; ++p1) {
            keys.swap(nextKeys);
            if (p1 + 1 < end) {
                prepare(p1 + 1);
            }
            std::vector<uint32_t>& found = foundBefore(p1, 0);
            found.clear();
            crowded.clear();
            met.clear();
            const auto take = [&](std::span<const uint32_t> run) {
                for (const uint32_t p2 : run) {
                    if (shared[p2]++ == 0) {
                        met.push_back(p2);
                    }
                }
            };
            runs.clear();
            for (const uint64_t key : keys) {
                runs.push_back(byKey.find(key));
                __builtin_prefetch(runs.back().data());
            }
            for (size_t i = 0; i < runs.size(); ++i) {
                // The rows met by the next key are fetched while this key's are counted.
                if (i + 1 < runs.size() && runs[i + 1].size() <= kEntryCap) {
                    for (const uint32_t p2 : runs[i + 1]) {
                        __builtin_prefetch(&shared[p2]);
                    }
                }
                const std::span<const uint32_t> run = runs[i];
                if (run.size() <= kEntryCap) {
                    take(run);
                } else {
                    crowded.push_back(run.first(kEntryCap));
                }
            }
            if (met.empty()) {
                // Only crowded entries: their first rows, so that even a table of one repeated
                // name gets an answer in bounded time.
                for (const std::span<const uint32_t> run : crowded) {
                    take(run);
                }
            }
            // The same person shares several keys even through a slip (a word whole, the other
            // by its head or tail, both words alone); a row met through one key only is scored
            // when nothing better was met.
            found.assign(met.begin(), met.end());
            const bool someShareSeveral = std::any_of(found.begin(), found.end(), [&](uint32_t p2) {
                return shared[p2] >= kSharedKeysWanted;
            });
            if (someShareSeveral) {
                std::erase_if(found, [&](uint32_t p2) { return shared[p2] < kSharedKeysWanted; });
            }
            // Those sharing the most keys first; the scoring, the costly part, stops at a bound.
            if (found.size() > kScoredPerRow) {
                std::nth_element(found.begin(), found.begin() + kScoredPerRow, found.end(),
                                 [&](uint32_t a, uint32_t b) {
                                     return shared[a] != shared[b] ? shared[a] > shared[b] : a < b;
                                 });
                found.resize(kScoredPerRow);
            }
            for (const uint32_t p2 : met) {
                shared[p2] = 0;
            }
            for (const uint32_t p2 : found) {
                side2.prefetch(p2);
            }
            if (p1 > begin) {
                for (const uint32_t p2 : foundBefore(p1, 1)) {
                    side2.prefetchText(p2);
                }
            }
            if (p1 >= begin + 2) {
                scoreFound(p1 - 2);
            }
        }
        // The last two profiles' rows, fetched and scored.
        if (end >= begin + 2) {
            for (const uint32_t p2 : foundBefore(static_cast<uint32_t>(end), 1)) {
                side2.prefetchText(p2);
            }
            scoreFound(static_cast<uint32_t>(end - 2));
        }
        if (end >= begin + 1) {
            scoreFound(static_cast<uint32_t>(end - 1));
        }
    });
    // Nothing is looked up by key from here on: its room goes back before the lists are made.
    built.reset();
    // Every profile's candidates, in profile order: candidates[from[p1], from[p1 + 1]).
    std::vector<Candidate> candidates;
    std::vector<uint32_t> from{0};
    from.reserve(profiles1 + 1);
    for (Found& part : foundByPart) {
        const auto base = static_cast<uint32_t>(candidates.size());
        candidates.insert(candidates.end(), part.list.begin(), part.list.end());
        for (const uint32_t end : part.ends) {
            from.push_back(base + end);
        }
        part = Found{};
    }
    const auto candidatesOf = [&](uint32_t p1) {
        return std::span<const Candidate>(candidates).subspan(from[p1], from[p1 + 1] - from[p1]);
    };

    // A pair is ambiguous when either of its rows has another candidate nearly as good.
    std::vector<int> best2(profiles2, -1);
    for (const Candidate& c : candidates) {
        best2[c.profile2] = std::max(best2[c.profile2], c.score);
    }
    std::vector<uint32_t> rivals2(profiles2, 0);
    std::vector<int> best1(profiles1, -1);
    std::vector<uint32_t> rivals1(profiles1, 0);
    // Rows within the wider margin of each row's best: one only, its own best, makes it clear.
    std::vector<uint32_t> near2(profiles2, 0);
    std::vector<uint32_t> near1(profiles1, 0);
    for (uint32_t p1 = 0; p1 < profiles1; ++p1) {
        for (const Candidate& c : candidatesOf(p1)) {
            best1[p1] = std::max(best1[p1], c.score);
        }
        for (const Candidate& c : candidatesOf(p1)) {
            if (c.score >= best1[p1] - kAmbiguityMargin) {
                rivals1[p1] += static_cast<uint32_t>(side2.rows(c.profile2).size());
            }
            if (c.score >= best2[c.profile2] - kAmbiguityMargin) {
                rivals2[c.profile2] += static_cast<uint32_t>(side1.rows(p1).size());
            }
            if (c.score >= best1[p1] - kClearMargin) {
                near1[p1] += static_cast<uint32_t>(side2.rows(c.profile2).size());
            }
            if (c.score >= best2[c.profile2] - kClearMargin) {
                near2[c.profile2] += static_cast<uint32_t>(side1.rows(p1).size());
            }
        }
    }

    const auto clearCompound = [&](uint32_t p1, const Candidate& c) {
        if (c.score < kClearFloor || c.score >= kClearPairScore || c.score != best1[p1] ||
            c.score != best2[c.profile2] || near1[p1] != 1 || near2[c.profile2] != 1) {
            return false;
        }
        const unsigned flags = scorePair(side1, p1, side2, c.profile2, 0).flags;
        return (flags & kCompound) != 0 &&
               (flags & (kTypo | kEmpty | kDifferent | kDateDiffers)) == 0;
    };
    struct Ranked {
        int score;
        int row2;
        uint32_t profile2;
        unsigned standing; // kAmbiguous, kClear or neither
    };
    std::vector<std::vector<SuggestedPair>> perProfile(profiles1);
    inParts(profiles1, threads, [&](size_t, size_t begin, size_t end) {
        std::vector<Ranked> ranked;
        for (auto p1 = static_cast<uint32_t>(begin); p1 < end; ++p1) {
            ranked.clear();
            for (const Candidate& c : candidatesOf(p1)) {
                const bool ambiguous =
                    (rivals1[p1] > 1 && c.score >= best1[p1] - kAmbiguityMargin) ||
                    (rivals2[c.profile2] > 1 && c.score >= best2[c.profile2] - kAmbiguityMargin);
                unsigned standing = ambiguous ? unsigned{kAmbiguous} : 0U;
                int score = ambiguous ? std::max(0, c.score - kAmbiguityPenalty) : c.score;
                if (!ambiguous && clearCompound(p1, c)) {
                    standing = kClear;
                    score = kClearPairScore;
                }
                if (score < request.minScore) {
                    continue;
                }
                const std::span<const int> rows = side2.rows(c.profile2);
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
            const int firstRow1 = side1.rows(p1).front();
            for (const Ranked& r : ranked) {
                const Verdict verdict = scorePair(side1, p1, side2, r.profile2, 0);
                perProfile[p1].push_back({0, r.row2, r.score,
                                          describe(verdict, r.standing, slots, unmerged1, firstRow1,
                                                   unmerged2, r.row2)});
            }
        }
    });

    std::vector<uint32_t> profileOfRow(static_cast<size_t>(unmerged1.rowCount()), 0);
    for (uint32_t p1 = 0; p1 < profiles1; ++p1) {
        for (const int r : side1.rows(p1)) {
            profileOfRow[static_cast<size_t>(r)] = p1;
        }
    }
    size_t pairs = 0;
    for (int r1 = 1; r1 < unmerged1.rowCount(); ++r1) {
        pairs += perProfile[profileOfRow[static_cast<size_t>(r1)]].size();
    }
    std::vector<SuggestedPair> suggestions;
    suggestions.reserve(pairs);
    for (int r1 = 1; r1 < unmerged1.rowCount(); ++r1) {
        const uint32_t p1 = profileOfRow[static_cast<size_t>(r1)];
        // A profile's pairs are copied for each of its rows but the last, which takes them.
        const bool lastRow = side1.rows(p1).back() == r1;
        for (SuggestedPair& pair : perProfile[p1]) {
            suggestions.push_back(lastRow ? std::move(pair) : pair);
            suggestions.back().row1 = r1;
        }
    }
    return suggestions;
}
