// SPDX-License-Identifier: GPL-3.0-or-later
// The cost model of the suggestions: what each difference between two rows' names costs, taken
// from 100, and what the birth dates add or take; the score of a pair of profiles and the marks
// its reason is written from.
#pragma once

#include "merge/SuggestProfiles.h"

#include <array>
#include <cstdint>

namespace suggest {

inline constexpr int kPunctuationCost = 2;
inline constexpr int kDoubledLetterCost = 4;
inline constexpr int kSwappedCost = 3;
inline constexpr int kCompoundCost = 12;

/// The lowest score a compound name reaches with nothing but cheap marks besides: fields swapped
/// and a doubled letter.
inline constexpr int kClearFloor = 100 - kCompoundCost - kSwappedCost - kDoubledLetterCost;

/// What a pair's score rests on, for its reason's words.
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
    kVowel = 1U << 12,    // the slip is a vowel changed, added or dropped in a short word
    kDateNear = 1U << 13, // the dates one digit apart, or day and month exchanged
};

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

/// How two name fields agree, from the closest to the farthest; Missing when either is empty.
enum class NameLevel : uint8_t {
    Exact,     ///< the same letters, case and accents aside
    Variant,   ///< the same once blanks, doubled letters or a transliteration are set aside
    Compound,  ///< one holds a word more: a compound name shortened
    Initial,   ///< one is the other's initial
    OneEdit,   ///< one slip
    TwoEdits,  ///< two slips in a long word
    VowelEdit, ///< one vowel changed, added or dropped in a short word: often another name
    Different,
    Missing,
};
inline constexpr int kNameLevels = 9;

/// The level of agreement of two name fields.
[[nodiscard]] NameLevel nameLevel(const FieldView& a, const FieldView& b);

/// Scores a pair of profiles. A pair that cannot reach `wanted` may stop early with a score
/// of 0: with a differing date, or once its names cost too much whichever way they pair.
[[nodiscard]] Verdict scorePair(const Side& side1, uint32_t a, const Side& side2, uint32_t b,
                                int wanted);

} // namespace suggest
