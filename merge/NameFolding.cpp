// SPDX-License-Identifier: GPL-3.0-or-later
#include "merge/NameFolding.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdlib>
#include <utility>

namespace {

// A byte-indexed table holding, for each byte, the lowercase letters it folds to (empty for any
// byte that is not part of a word) and whether it joins the letters on either side into one word.
struct FoldTable {
    std::array<std::string_view, 256> letters{};
    std::array<bool, 256> joins{};

    FoldTable() {
        // Digits map to themselves through kSingle, which holds them from index 26: '7' takes
        // index 33, the view "7".
        for (int c = '0'; c <= '9'; ++c) {
            letters[c] = kSingle.substr(static_cast<size_t>(c - '0') + 26, 1);
        }
        // Upper and lower case share the same one-letter view, so case never separates two words.
        for (int c = 0; c < 26; ++c) {
            letters['a' + c] = kSingle.substr(static_cast<size_t>(c), 1);
            letters['A' + c] = kSingle.substr(static_cast<size_t>(c), 1);
        }
        // Accented and ligature letters of Windows-1252, upper and lower case alike.
        const std::pair<unsigned char, std::string_view> others[] = {
            {0x83, "f"}, {0x8A, "s"},  {0x8C, "oe"}, {0x8E, "z"},  {0x9A, "s"}, {0x9C, "oe"},
            {0x9E, "z"}, {0x9F, "y"},  {0xC0, "a"},  {0xC1, "a"},  {0xC2, "a"}, {0xC3, "a"},
            {0xC4, "a"}, {0xC5, "a"},  {0xC6, "ae"}, {0xC7, "c"},  {0xC8, "e"}, {0xC9, "e"},
            {0xCA, "e"}, {0xCB, "e"},  {0xCC, "i"},  {0xCD, "i"},  {0xCE, "i"}, {0xCF, "i"},
            {0xD0, "d"}, {0xD1, "n"},  {0xD2, "o"},  {0xD3, "o"},  {0xD4, "o"}, {0xD5, "o"},
            {0xD6, "o"}, {0xD8, "o"},  {0xD9, "u"},  {0xDA, "u"},  {0xDB, "u"}, {0xDC, "u"},
            {0xDD, "y"}, {0xDE, "th"}, {0xDF, "ss"}, {0xE0, "a"},  {0xE1, "a"}, {0xE2, "a"},
            {0xE3, "a"}, {0xE4, "a"},  {0xE5, "a"},  {0xE6, "ae"}, {0xE7, "c"}, {0xE8, "e"},
            {0xE9, "e"}, {0xEA, "e"},  {0xEB, "e"},  {0xEC, "i"},  {0xED, "i"}, {0xEE, "i"},
            {0xEF, "i"}, {0xF0, "d"},  {0xF1, "n"},  {0xF2, "o"},  {0xF3, "o"}, {0xF4, "o"},
            {0xF5, "o"}, {0xF6, "o"},  {0xF8, "o"},  {0xF9, "u"},  {0xFA, "u"}, {0xFB, "u"},
            {0xFC, "u"}, {0xFD, "y"},  {0xFE, "th"}, {0xFF, "y"}};
        // Each view points into a string literal, so it stays valid for the life of the program.
        for (const auto& [byte, text] : others) {
            letters[byte] = text;
        }
        // ' ` ‘ ’ ´: an elided article or a mark typed in place of an accent.
        for (const unsigned char byte : {0x27, 0x60, 0x91, 0x92, 0xB4}) {
            // These bytes neither add letters nor end a word, so "l'arbre" folds to the single
            // word "larbre".
            joins[byte] = true;
        }
    }

    static constexpr std::string_view kSingle = "abcdefghijklmnopqrstuvwxyz0123456789";
};

// Built on first use; the language makes that one construction happen only once even if several
// threads call here together.
const FoldTable& foldTable() {
    static const FoldTable table;
    return table;
}

/// The edit distance when it is 0 or 1, else limit + 1: one pass over the two words, since
/// past their first difference the rest must agree after one change.
int withinOneEdit(std::string_view x, std::string_view y, int limit) {
    // After this call a is the longer word (or of equal length) and i the length of the prefix
    // both share.
    const auto [a, b, i] = FindFirstDifference(x, y);
    if (a.size() == b.size()) {
        if (i == a.size()) {
            return 0;
        }
        // Past the first difference the words agree, so a single letter was replaced.
        const bool substituted = a.substr(i + 1) == b.substr(i + 1);
        // Neighbours swapped: "marie" and "maire" differ first at 2, a[2] equals b[3], a[3] equals
        // b[2], and "e" matches "e", giving 1.
        const bool exchanged = i + 1 < a.size() && a[i] == b[i + 1] && a[i + 1] == b[i] &&
                               a.substr(i + 2) == b.substr(i + 2);
        // With limit 0, min(1, limit + 1) is 1, which still means over the limit.
        return substituted || exchanged ? std::min(1, limit + 1) : limit + 1;
    }
    // One letter too many in a: "jean" and "jan" differ at 1, and "an" follows in both, giving 1.
    if (a.size() == b.size() + 1 && a.substr(i + 1) == b.substr(i)) {
        return std::min(1, limit + 1);
    }
    return limit + 1;
}

} // namespace

// Swapping the views lets callers treat a as the longer word without checking.
FirstDifference FindFirstDifference(std::string_view a, std::string_view b) noexcept {
    if (a.size() < b.size()) {
        std::swap(a, b);
    }
    size_t i = 0;
    while (i < b.size() && a[i] == b[i]) {
        ++i;
    }
    return {a, b, i};
}

std::string_view FoldedLetters(unsigned char byte) noexcept {
    return foldTable().letters[byte];
}

bool JoinsWords(unsigned char byte) noexcept {
    return foldTable().joins[byte];
}

// The reserve is only a guess: ligatures such as "oe" and the spaces added can make the result
// longer.
std::string FoldedWords(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    AppendFoldedWords(text, out);
    return out;
}

// Folds every run of letters to lowercase without accents and writes one space between runs, none
// before the first or after the last: "Jean-Pierre" gives "jean pierre". Spaces are added only
// once this call has appended something, so text already in out is never separated from the first
// word.
void AppendFoldedWords(std::string_view text, std::string& out) {
    const FoldTable& table = foldTable();
    const size_t before = out.size();
    bool wordOpen = false;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        const std::string_view letters = table.letters[byte];
        if (!letters.empty()) {
            if (!wordOpen && out.size() > before) {
                out.push_back(' ');
            }
            out.append(letters);
            wordOpen = true;
        } else if (!table.joins[byte]) {
            // Any other byte, a space or a hyphen alike, closes the word; a run of several such
            // bytes still yields one space.
            wordOpen = false;
        }
    }
}

std::string WithoutDoubledLetters(std::string_view word) {
    std::string out;
    out.reserve(word.size());
    AppendWithoutDoubledLetters(word, out);
    return out;
}

// Drops a lowercase letter equal to the one just appended ("anne" gives "ane") and returns how
// many bytes were appended. Only bytes appended by this call are compared, so the first letter is
// never dropped against earlier text in out.
size_t AppendWithoutDoubledLetters(std::string_view word, std::string& out) {
    const size_t before = out.size();
    for (const char c : word) {
        // Only letters: "11" in a number is not a slip of the pen.
        const bool repeatedLetter = out.size() > before && out.back() == c && c >= 'a' && c <= 'z';
        if (!repeatedLetter) {
            out.push_back(c);
        }
    }
    return out.size() - before;
}

// Edit distance counting an exchange of neighbours as one edit, capped: any result above limit is
// reported as limit + 1.
int EditDistance(std::string_view a, std::string_view b, int limit) {
    const int n = static_cast<int>(a.size());
    const int m = static_cast<int>(b.size());
    // Lengths differing by more than limit need more than limit insertions or deletions.
    if (std::abs(n - m) > limit) {
        return limit + 1;
    }
    if (limit <= 1) {
        return withinOneEdit(a, b, limit);
    }
    // Names are short: three rows of the usual table on the stack, two back for the exchange
    // of neighbours. Longer words are compared whole.
    constexpr int kLongest = 63;
    if (m > kLongest || n > kLongest) {
        return a == b ? 0 : limit + 1;
    }
    // Left unset: every cell is written before it is read, and this runs for every pair of
    // words the suggestions compare.
    std::array<std::array<int, kLongest + 1>, 3> table;
    int* before = table[0].data();
    int* previous = table[1].data();
    int* current = table[2].data();
    for (int j = 0; j <= m; ++j) {
        previous[j] = j;
    }
    for (int i = 1; i <= n; ++i) {
        current[0] = i;
        int rowBest = current[0];
        for (int j = 1; j <= m; ++j) {
            const int substitution = a[i - 1] == b[j - 1] ? 0 : 1;
            int best =
                std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + substitution});
            // Exchange of neighbours: two rows back, two columns back, plus one.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
                best = std::min(best, before[j - 2] + 1);
            }
            current[j] = best;
            rowBest = std::min(rowBest, best);
        }
        // Each cell comes from cells of this row or of the row above, which are no smaller than
        // this row's least, so once every cell exceeds limit no later one can fall back to it.
        if (rowBest > limit) {
            return limit + 1;
        }
        // The three rows rotate, so the row two back becomes the one written next.
        int* reused = before;
        before = previous;
        previous = current;
        current = reused;
    }
    // After the last rotation, previous holds row n.
    return std::min(previous[m], limit + 1);
}
