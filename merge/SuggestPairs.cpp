#include "merge/SuggestPairs.h"

#include "merge/DateReading.h"
#include "merge/NameFolding.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <numeric>
#include <random>
#include <unordered_map>

namespace {

// What each difference costs, taken from 100. A score of 90 or more means a difference that
// names are written with (accents, a hyphen, a doubled letter, one slip in a long word, fields
// swapped); a missing word of a compound name, a slip in a short word or an empty field lands
// below it unless the birth date agrees.
constexpr int kPunctuationCost = 2;
constexpr int kDoubledLetterCost = 4;
constexpr int kSwappedCost = 3;
constexpr int kCompoundCost = 12;
constexpr int kEmptyFieldCost = 30;
constexpr int kDifferentFieldCost = 70;
constexpr int kNoMatch = 1000;
// An agreeing birth date confirms names that are already close; a differing one sends the pair
// below any acceptance, whatever the names say (homonyms).
constexpr int kDateBoost = 12;
constexpr int kDateBoostFloor = 60;
constexpr int kDateDifferCap = 40;
// A row with two candidates this close cannot be decided by the names: both lose this much.
constexpr int kAmbiguityMargin = 3;
constexpr int kAmbiguityPenalty = 15;
// Index entries holding more rows than this name nobody in particular.
constexpr size_t kEntryCap = 32;
// Keys a row of table 2 must share with a row of table 1 to be scored, when any row does.
constexpr uint16_t kSharedKeysWanted = 2;
// Rows of table 2 scored for one row of table 1, those sharing the most keys.
constexpr size_t kScoredPerRow = 16;
constexpr int kMaxWords = 8;

/// The cost of one slip in a word, by the length of the shorter word: "Léa"/"Léo" are two
/// people, "Mathieu"/"Matheiu" one.
int typoCost(size_t shorterLength, int edits) {
    if (edits == 1) {
        return shorterLength >= 6   ? 10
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
};

struct Words {
    std::array<std::string_view, kMaxWords> at{};
    int count = 0;
};

Words splitWords(std::string_view folded) {
    Words words;
    size_t start = 0;
    while (start < folded.size() && words.count < kMaxWords) {
        size_t end = folded.find(' ', start);
        if (end == std::string_view::npos || words.count == kMaxWords - 1) {
            end = folded.size();
        }
        words.at[static_cast<size_t>(words.count++)] = folded.substr(start, end - start);
        start = end + 1;
    }
    return words;
}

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

/// One compared field of a row as the scoring reads it.
struct FieldForm {
    std::string_view folded;   // folded words, one space between them
    std::string_view joined;   // the same without the spaces
    std::string_view squeezed; // and with doubled letters written once
    int date = 0;              // the calendar day it names, 0 when it names none
};

/// Rows whose compared fields are identical byte for byte score alike: they are scored once.
struct Profile {
    // Each field's folded words, joined and squeezed forms, one after the other: computed once
    // here rather than for every pair the row meets.
    std::string forms;
    std::array<uint32_t, 13> bounds{};
    std::array<int, 4> dates{};
    std::vector<int> rows; // ascending

    [[nodiscard]] FieldForm field(size_t k) const {
        const auto part = [&](size_t i) {
            return std::string_view(forms).substr(bounds[i], bounds[i + 1] - bounds[i]);
        };
        return {part(3 * k), part(3 * k + 1), part(3 * k + 2), dates[k]};
    }
    void addField(std::string_view text) {
        const std::string folded = FoldedWords(text);
        const std::string joined = withoutBlanks(folded);
        for (const std::string& form : {folded, joined, WithoutDoubledLetters(joined)}) {
            bounds[filled + 1] = bounds[filled] + static_cast<uint32_t>(form.size());
            forms += form;
            ++filled;
        }
    }
    size_t filled = 0;
};

struct UsedSlot {
    int column1 = 0;
    int column2 = 0;
    bool firstName = false; // the table-1 header reads "Prénom"
    bool surname = false;   // it reads "Nom" (and not "Prénom")
};

std::vector<Profile> buildProfiles(const TableGrid& grid, const std::vector<UsedSlot>& slots,
                                   bool side1) {
    std::vector<Profile> profiles;
    std::unordered_map<std::string, uint32_t> byTexts;
    byTexts.reserve(static_cast<size_t>(grid.rowCount()));
    std::string texts;
    for (int r = 1; r < grid.rowCount(); ++r) {
        texts.clear();
        for (const auto& slot : slots) {
            const std::string_view text = grid.cell(side1 ? slot.column1 : slot.column2, r);
            const auto length = static_cast<uint32_t>(text.size());
            texts.append(reinterpret_cast<const char*>(&length), sizeof length);
            texts.append(text);
        }
        const auto [it, added] = byTexts.try_emplace(texts, static_cast<uint32_t>(profiles.size()));
        if (added) {
            Profile profile;
            for (size_t k = 0; k < slots.size(); ++k) {
                const std::string_view text =
                    grid.cell(side1 ? slots[k].column1 : slots[k].column2, r);
                profile.addField(text);
                profile.dates[k] = ReadDate(text).value_or(0);
            }
            for (size_t i = profile.filled + 1; i < profile.bounds.size(); ++i) {
                profile.bounds[i] = profile.bounds[profile.filled];
            }
            profiles.push_back(std::move(profile));
        }
        profiles[it->second].rows.push_back(r);
    }
    return profiles;
}

struct FieldOutcome {
    int cost = 0;
    unsigned flags = 0;
    int typos = 0;
};

int wordCost(std::string_view a, std::string_view b, const std::string& plainA,
             const std::string& plainB, FieldOutcome& outcome) {
    if (a == b) {
        return 0;
    }
    if (plainA == plainB) {
        outcome.flags |= kDoubled;
        return kDoubledLetterCost;
    }
    // Louis/Louise, Jean/Jeanne, Daniel/Danielle: a final e makes another first name.
    const auto endsWithE = [](const std::string& longer, const std::string& shorter) {
        return longer.size() == shorter.size() + 1 && longer.back() == 'e' &&
               longer.compare(0, shorter.size(), shorter) == 0;
    };
    if (endsWithE(plainA, plainB) || endsWithE(plainB, plainA)) {
        return kNoMatch;
    }
    const int edits = EditDistance(plainA, plainB, 2);
    const int cost = typoCost(std::min(plainA.size(), plainB.size()), edits);
    if (cost < kNoMatch) {
        outcome.flags |= kTypo;
        outcome.typos += edits;
    }
    return cost;
}

FieldOutcome compareField(const FieldForm& fieldA, const FieldForm& fieldB) {
    const std::string_view a = fieldA.folded;
    const std::string_view b = fieldB.folded;
    if (a == b) {
        return {};
    }
    if (a.empty() || b.empty()) {
        return {kEmptyFieldCost, kEmpty, 0};
    }
    if (fieldA.joined == fieldB.joined) {
        return {kPunctuationCost, kPunctuation, 0};
    }
    if (fieldA.squeezed == fieldB.squeezed) {
        return {kDoubledLetterCost, kDoubled, 0};
    }
    const Words wordsA = splitWords(a);
    const Words wordsB = splitWords(b);
    std::array<std::array<int, kMaxWords>, kMaxWords> costs{};
    std::array<FieldOutcome, kMaxWords * kMaxWords> details{};
    std::array<std::string, kMaxWords> plainA;
    std::array<std::string, kMaxWords> plainB;
    for (int i = 0; i < wordsA.count; ++i) {
        plainA[i] = WithoutDoubledLetters(wordsA.at[i]);
    }
    for (int j = 0; j < wordsB.count; ++j) {
        plainB[j] = WithoutDoubledLetters(wordsB.at[j]);
    }
    for (int i = 0; i < wordsA.count; ++i) {
        for (int j = 0; j < wordsB.count; ++j) {
            costs[i][j] = wordCost(wordsA.at[i], wordsB.at[j], plainA[i], plainB[j],
                                   details[i * kMaxWords + j]);
        }
    }
    // Words pair off cheapest first; few words, so a greedy pass is enough.
    FieldOutcome outcome;
    std::array<bool, kMaxWords> usedA{};
    std::array<bool, kMaxWords> usedB{};
    int matched = 0;
    for (;;) {
        int bestI = -1;
        int bestJ = -1;
        int best = kNoMatch;
        for (int i = 0; i < wordsA.count; ++i) {
            for (int j = 0; j < wordsB.count; ++j) {
                if (!usedA[i] && !usedB[j] && costs[i][j] < best) {
                    best = costs[i][j];
                    bestI = i;
                    bestJ = j;
                }
            }
        }
        if (bestI < 0) {
            break;
        }
        usedA[bestI] = true;
        usedB[bestJ] = true;
        ++matched;
        outcome.cost += best;
        outcome.flags |= details[bestI * kMaxWords + bestJ].flags;
        outcome.typos += details[bestI * kMaxWords + bestJ].typos;
    }
    const bool extraInA = matched < wordsA.count;
    const bool extraInB = matched < wordsB.count;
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

Verdict scorePair(const Profile& a, const Profile& b, size_t slotCount) {
    Verdict verdict;
    bool evidence = false;
    bool dateSame = false;
    bool dateDiffers = false;
    std::array<int, 4> textSlots{};
    int textCount = 0;
    for (size_t k = 0; k < slotCount; ++k) {
        const FieldForm fa = a.field(k);
        const FieldForm fb = b.field(k);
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
    if (!evidence) {
        return verdict;
    }
    // Fields compared straight, or swapped between slots (Nom and Prénom typed the wrong way).
    // Swaps are tried only when the fields do not already agree as they stand.
    std::array<std::array<FieldOutcome, 4>, 4> outcomes{};
    int straightCost = 0;
    for (int i = 0; i < textCount; ++i) {
        const auto slot = static_cast<size_t>(textSlots[i]);
        outcomes[i][i] = compareField(a.field(slot), b.field(slot));
        straightCost += outcomes[i][i].cost;
    }
    const bool trySwaps = textCount > 1 && straightCost > kSwappedCost;
    for (int i = 0; trySwaps && i < textCount; ++i) {
        for (int j = 0; j < textCount; ++j) {
            if (i != j) {
                outcomes[i][j] = compareField(a.field(static_cast<size_t>(textSlots[i])),
                                              b.field(static_cast<size_t>(textSlots[j])));
            }
        }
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

class KeyHasher {
public:
    KeyHasher() {
        // Seeded per run: no table can be written to pile its rows onto one entry.
        std::random_device device;
        seed_ = (static_cast<uint64_t>(device()) << 32) ^ device() ^ 0x9E3779B97F4A7C15ULL;
    }
    [[nodiscard]] uint64_t operator()(char tag, std::string_view x, std::string_view y) const {
        uint64_t h = seed_;
        const auto mix = [&h](unsigned char byte) {
            h ^= byte;
            h *= 0x100000001B3ULL;
        };
        mix(static_cast<unsigned char>(tag));
        for (const char c : x) {
            mix(static_cast<unsigned char>(c));
        }
        mix(0);
        for (const char c : y) {
            mix(static_cast<unsigned char>(c));
        }
        h ^= h >> 31;
        h *= 0xBF58476D1CE4E5B9ULL;
        return h ^ (h >> 29);
    }

private:
    uint64_t seed_ = 0;
};

struct WordForms {
    int slot = 0;
    int position = 0;
    std::string whole;     // doubled letters written once
    std::string_view head; // first three letters of a longer word, else empty
    std::string_view tail; // last three
};

/// The words a profile is found by: each word, and each compound written as one word.
std::vector<WordForms> wordFormsOf(const Profile& profile, size_t slotCount) {
    std::vector<WordForms> forms;
    for (size_t k = 0; k < slotCount; ++k) {
        const std::string_view folded = profile.field(k).folded;
        const Words words = splitWords(folded);
        for (int w = 0; w <= words.count; ++w) {
            std::string whole;
            if (w < words.count) {
                whole = WithoutDoubledLetters(words.at[static_cast<size_t>(w)]);
            } else if (words.count > 1) {
                whole = std::string(profile.field(k).squeezed);
            }
            if (whole.size() >= 2) {
                forms.push_back({static_cast<int>(k), w, std::move(whole), {}, {}});
            }
        }
    }
    for (auto& form : forms) {
        if (form.whole.size() >= 4) {
            form.head = std::string_view(form.whole).substr(0, 3);
            form.tail = std::string_view(form.whole).substr(form.whole.size() - 3);
        }
    }
    return forms;
}

void keysOf(const Profile& profile, size_t slotCount, const KeyHasher& hash,
            std::vector<uint64_t>& keys) {
    keys.clear();
    const std::vector<WordForms> forms = wordFormsOf(profile, slotCount);
    bool severalSlots = false;
    for (const auto& form : forms) {
        severalSlots = severalSlots || form.slot != forms.front().slot;
    }
    const auto unordered = [&](char tag, std::string_view x, std::string_view y) {
        if (!x.empty() && !y.empty()) {
            keys.push_back(x < y ? hash(tag, x, y) : hash(tag, y, x));
        }
    };
    for (size_t i = 0; i < forms.size(); ++i) {
        const WordForms& u = forms[i];
        keys.push_back(hash('w', u.whole, {}));
        if (forms.size() == 1) {
            // A lone word: found by its head or tail despite a slip.
            unordered('h', u.head, {});
            unordered('t', u.tail, {});
        }
        for (size_t k = 0; k < slotCount; ++k) {
            if (profile.dates[k] != 0) {
                keys.push_back(hash('d', u.whole, std::to_string(profile.dates[k])));
            }
        }
        for (size_t j = i + 1; j < forms.size(); ++j) {
            const WordForms& v = forms[j];
            const bool pairable = severalSlots ? u.slot != v.slot : u.position != v.position;
            if (!pairable) {
                continue;
            }
            // Two words found together even with a slip in one of them, or in both.
            unordered('a', u.whole, v.whole);
            unordered('b', u.whole, v.head);
            unordered('b', v.whole, u.head);
            unordered('c', u.whole, v.tail);
            unordered('c', v.whole, u.tail);
            unordered('d', u.head, v.head);
            unordered('e', u.tail, v.tail);
        }
    }
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
}

/// Table 2's profiles by key: the keys sorted with their profiles, and an open-addressing table
/// from each distinct key to its run, so a lookup is one probe rather than a binary search.
class KeyIndex {
public:
    explicit KeyIndex(std::vector<std::pair<uint64_t, uint32_t>> entries) {
        std::sort(entries.begin(), entries.end());
        size_t distinct = 0;
        for (size_t e = 0; e < entries.size(); ++e) {
            distinct += e == 0 || entries[e].first != entries[e - 1].first ? 1 : 0;
        }
        size_t size = 16;
        while (size < 2 * distinct) {
            size *= 2;
        }
        slots_.assign(size, Slot{});
        mask_ = size - 1;
        for (size_t e = 0; e < entries.size();) {
            size_t end = e;
            while (end < entries.size() && entries[end].first == entries[e].first) {
                ++end;
            }
            size_t at = entries[e].first & mask_;
            while (slots_[at].count != 0) {
                at = (at + 1) & mask_;
            }
            slots_[at] = {entries[e].first, static_cast<uint32_t>(e),
                          static_cast<uint32_t>(end - e)};
            e = end;
        }
        profiles_.reserve(entries.size());
        for (const auto& entry : entries) {
            profiles_.push_back(entry.second);
        }
    }
    /// The run of entries holding a key: [from, from + count).
    [[nodiscard]] std::pair<size_t, size_t> find(uint64_t key) const {
        for (size_t at = key & mask_;; at = (at + 1) & mask_) {
            const Slot& slot = slots_[at];
            if (slot.count == 0) {
                return {0, 0};
            }
            if (slot.key == key) {
                return {slot.from, slot.count};
            }
        }
    }
    [[nodiscard]] uint32_t profileAt(size_t entry) const { return profiles_[entry]; }

private:
    struct Slot {
        uint64_t key = 0;
        uint32_t from = 0;
        uint32_t count = 0;
    };
    std::vector<uint32_t> profiles_; // of each entry, in key order
    std::vector<Slot> slots_;
    size_t mask_ = 0;
};

struct Candidate {
    uint32_t profile2 = 0;
    int score = 0;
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

std::string describe(const Verdict& verdict, bool ambiguous, const std::vector<UsedSlot>& slots,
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
    if (ambiguous) {
        parts.emplace_back("plusieurs candidats");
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
    const size_t slotCount = slots.size();
    const std::vector<Profile> profiles1 = buildProfiles(unmerged1, slots, true);
    const std::vector<Profile> profiles2 = buildProfiles(unmerged2, slots, false);

    const KeyHasher hash;
    std::vector<std::pair<uint64_t, uint32_t>> index;
    std::vector<uint64_t> keys;
    for (uint32_t p2 = 0; p2 < profiles2.size(); ++p2) {
        keysOf(profiles2[p2], slotCount, hash, keys);
        for (const uint64_t key : keys) {
            index.emplace_back(key, p2);
        }
    }
    const KeyIndex byKey(std::move(index));

    // Scores worth keeping: those that can reach the list, and the close rivals that would make
    // them ambiguous.
    const int keepFrom = std::max(1, request.minScore - kAmbiguityMargin);
    std::vector<std::vector<Candidate>> candidates(profiles1.size());
    std::vector<uint32_t> seenBy(profiles2.size(), std::numeric_limits<uint32_t>::max());
    std::vector<uint16_t> sharedKeys(profiles2.size(), 0);
    std::vector<uint32_t> found;
    std::vector<std::pair<size_t, size_t>> crowded;
    for (uint32_t p1 = 0; p1 < profiles1.size(); ++p1) {
        keysOf(profiles1[p1], slotCount, hash, keys);
        found.clear();
        crowded.clear();
        const auto take = [&](size_t from, size_t to) {
            for (size_t e = from; e < to; ++e) {
                const uint32_t p2 = byKey.profileAt(e);
                if (seenBy[p2] != p1) {
                    seenBy[p2] = p1;
                    sharedKeys[p2] = 0;
                    found.push_back(p2);
                }
                ++sharedKeys[p2];
            }
        };
        for (const uint64_t key : keys) {
            const auto [from, count] = byKey.find(key);
            if (count <= kEntryCap) {
                take(from, from + count);
            } else {
                crowded.emplace_back(from, from + kEntryCap);
            }
        }
        if (found.empty()) {
            // Only crowded entries: their first rows, so that even a table of one repeated name
            // gets an answer in bounded time.
            for (const auto& [from, to] : crowded) {
                take(from, to);
            }
        }
        // The same person shares several keys even through a slip (a word whole, the other by
        // its head or tail, both words alone); a row met through one key only is scored when
        // nothing better was met.
        const bool someShareSeveral = std::any_of(found.begin(), found.end(), [&](uint32_t p2) {
            return sharedKeys[p2] >= kSharedKeysWanted;
        });
        if (someShareSeveral) {
            std::erase_if(found, [&](uint32_t p2) { return sharedKeys[p2] < kSharedKeysWanted; });
        }
        // Those sharing the most keys first; the scoring, the costly part, stops at a bound.
        if (found.size() > kScoredPerRow) {
            std::nth_element(found.begin(), found.begin() + kScoredPerRow, found.end(),
                             [&](uint32_t a, uint32_t b) {
                                 return sharedKeys[a] != sharedKeys[b]
                                            ? sharedKeys[a] > sharedKeys[b]
                                            : a < b;
                             });
            found.resize(kScoredPerRow);
        }
        for (const uint32_t p2 : found) {
            const int score = scorePair(profiles1[p1], profiles2[p2], slotCount).score;
            if (score >= keepFrom) {
                candidates[p1].push_back({p2, score});
            }
        }
    }

    // A pair is ambiguous when either of its rows has another candidate nearly as good.
    std::vector<int> best2(profiles2.size(), -1);
    for (const auto& list : candidates) {
        for (const Candidate& c : list) {
            best2[c.profile2] = std::max(best2[c.profile2], c.score);
        }
    }
    std::vector<size_t> rivals2(profiles2.size(), 0);
    std::vector<int> best1(profiles1.size(), -1);
    std::vector<size_t> rivals1(profiles1.size(), 0);
    for (uint32_t p1 = 0; p1 < profiles1.size(); ++p1) {
        for (const Candidate& c : candidates[p1]) {
            best1[p1] = std::max(best1[p1], c.score);
        }
        for (const Candidate& c : candidates[p1]) {
            if (c.score >= best1[p1] - kAmbiguityMargin) {
                rivals1[p1] += profiles2[c.profile2].rows.size();
            }
            if (c.score >= best2[c.profile2] - kAmbiguityMargin) {
                rivals2[c.profile2] += profiles1[p1].rows.size();
            }
        }
    }

    struct Ranked {
        int score;
        int row2;
        uint32_t profile2;
        bool ambiguous;
    };
    std::vector<std::vector<SuggestedPair>> perProfile(profiles1.size());
    std::vector<Ranked> ranked;
    for (uint32_t p1 = 0; p1 < profiles1.size(); ++p1) {
        ranked.clear();
        for (const Candidate& c : candidates[p1]) {
            const bool ambiguous =
                (rivals1[p1] > 1 && c.score >= best1[p1] - kAmbiguityMargin) ||
                (rivals2[c.profile2] > 1 && c.score >= best2[c.profile2] - kAmbiguityMargin);
            const int score = ambiguous ? std::max(0, c.score - kAmbiguityPenalty) : c.score;
            if (score < request.minScore) {
                continue;
            }
            const std::vector<int>& rows = profiles2[c.profile2].rows;
            const size_t count = std::min(rows.size(), static_cast<size_t>(request.perRow));
            for (size_t i = 0; i < count; ++i) {
                ranked.push_back({score, rows[i], c.profile2, ambiguous});
            }
        }
        std::sort(ranked.begin(), ranked.end(), [](const Ranked& a, const Ranked& b) {
            return a.score != b.score ? a.score > b.score : a.row2 < b.row2;
        });
        if (ranked.size() > static_cast<size_t>(request.perRow)) {
            ranked.resize(static_cast<size_t>(request.perRow));
        }
        const int firstRow1 = profiles1[p1].rows.front();
        for (const Ranked& r : ranked) {
            const Verdict verdict = scorePair(profiles1[p1], profiles2[r.profile2], slotCount);
            perProfile[p1].push_back(
                {0, r.row2, r.score,
                 describe(verdict, r.ambiguous, slots, unmerged1, firstRow1, unmerged2, r.row2)});
        }
    }

    std::vector<uint32_t> profileOfRow(static_cast<size_t>(unmerged1.rowCount()), 0);
    for (uint32_t p1 = 0; p1 < profiles1.size(); ++p1) {
        for (const int r : profiles1[p1].rows) {
            profileOfRow[static_cast<size_t>(r)] = p1;
        }
    }
    std::vector<SuggestedPair> suggestions;
    for (int r1 = 1; r1 < unmerged1.rowCount(); ++r1) {
        for (const SuggestedPair& pair : perProfile[profileOfRow[static_cast<size_t>(r1)]]) {
            suggestions.push_back(pair);
            suggestions.back().row1 = r1;
        }
    }
    return suggestions;
}
