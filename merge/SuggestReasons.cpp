// SPDX-License-Identifier: GPL-3.0-or-later
#include "merge/SuggestReasons.h"

#include "merge/NameFolding.h"

namespace suggest {

namespace {

// Keeps only the bytes FoldedLetters maps to something, so the marks between words drop out, and
// lowers just ASCII A–Z by adding 32; "D'Arc" gives "darc".
std::string asciiLowerLetters(std::string_view text) {
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (!FoldedLetters(byte).empty()) {
            // A Windows-1252 accented byte is kept as typed, so "É" against "é", or "é" against
            // "e", still differs here although folding makes them equal; this is what lets such a
            // pair earn kAccents.
            out.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c);
        }
    }
    return out;
}

/// The marks between the words (hyphens, apostrophes, inner blanks), in order.
std::string marksBetweenLetters(std::string_view text) {
    std::string out;
    // Marks wait in `pending` until the next letter, and only a letter that follows another letter
    // adds them, so leading and trailing marks never count: " Jean-Marie " gives "-".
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

/// Where the letters of two paired fields agree once folded, what was typed differently:
/// accents or case of an accented letter (kAccents), or the blanks, hyphens and apostrophes
/// between the letters (kPunctuation).
unsigned typedDifferently(const Verdict& verdict, const std::vector<UsedSlot>& slots,
                          const TableGrid& grid1, int row1, const TableGrid& grid2, int row2) {
    unsigned flags = 0;
    // Slot k of table 1 is compared with the table-2 field of the slot it was paired with,
    // verdict.assignment[k], which must hold a valid slot index for each k.
    for (size_t k = 0; k < slots.size(); ++k) {
        const auto other = static_cast<size_t>(verdict.assignment[k]);
        const std::string_view text1 = grid1.cell(slots[k].column1, row1);
        const std::string_view text2 = grid2.cell(slots[other].column2, row2);
        const std::string folded1 = withoutBlanks(FoldedWords(text1));
        // Only fields whose folded letters agree and are not empty are looked at; fields that
        // really differ are already told by verdict.flags.
        if (folded1.empty() || folded1 != withoutBlanks(FoldedWords(text2))) {
            continue;
        }
        // "Hélène" against "Helene" folds the same, but "hélène" and "helene" differ, so kAccents
        // is set.
        if (asciiLowerLetters(text1) != asciiLowerLetters(text2)) {
            flags |= kAccents;
        }
        if (marksBetweenLetters(text1) != marksBetweenLetters(text2)) {
            flags |= kPunctuation;
        }
    }
    return flags;
}

/// "nom et prénom inversés" when a surname took a first name's place, else "champs inversés".
const char* swapWords(const Verdict& verdict, const std::vector<UsedSlot>& slots) {
    bool nameAndFirstName = false;
    for (size_t k = 0; k < slots.size(); ++k) {
        const auto other = static_cast<size_t>(verdict.assignment[k]);
        // The surname-and-first-name wording is chosen when at least one surname slot went to a
        // different slot marked as a first name; the || keeps the first hit.
        nameAndFirstName =
            nameAndFirstName || (other != k && slots[k].surname && slots[other].firstName);
    }
    return nameAndFirstName ? "nom et pr\xE9nom invers\xE9s" // inversés
                            : "champs invers\xE9s";
}

} // namespace

// One flat list of the marks in the order their words are read, most telling first.
std::string describe(const Verdict& verdict, unsigned standing, const std::vector<UsedSlot>& slots,
                     const TableGrid& grid1, int row1, const TableGrid& grid2, int row2) {
    std::vector<std::string> parts;
    const auto slotWord = [&](int slot, const char* firstName, const char* surname,
                              const char* other) {
        const UsedSlot& used = slots[static_cast<size_t>(slot)];
        return std::string(used.firstName ? firstName : used.surname ? surname : other);
    };
    // The typing differences are added to the scorer's flags here, so accents and punctuation are
    // reported even where the scorer did not flag them.
    const unsigned flags =
        verdict.flags | typedDifferently(verdict, slots, grid1, row1, grid2, row2);
    // The order of these tests fixes the order of the words in the reason; standing comes after
    // every difference.
    if ((flags & kDifferent) != 0) {
        parts.push_back(slotWord(verdict.differentSlot, "pr\xE9nom diff\xE9rent",
                                 "nom diff\xE9rent", "champ diff\xE9rent")); // prénom différent
    }
    if ((flags & kDateDiffers) != 0) {
        parts.emplace_back("date diff\xE9rente"); // date différente
    }
    if ((flags & kDateNear) != 0) {
        parts.emplace_back("date proche");
    }
    if ((flags & kSwapped) != 0) {
        parts.emplace_back(swapWords(verdict, slots));
    }
    if ((flags & kCompound) != 0) {
        parts.push_back(slotWord(verdict.compoundSlot, "pr\xE9nom compos\xE9", "nom compos\xE9",
                                 "mot en plus")); // prénom composé
    }
    if ((flags & kTypo) != 0) {
        // One typo reads "1 faute de frappe", two read "2 fautes de frappe".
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
    // With no flag and no standing the reason falls back to a single phrase, so it is never empty
    // and front() below always has an element.
    if (parts.empty()) {
        parts.emplace_back("m\xEAmes lettres"); // mêmes lettres
    }
    std::string reason = parts.front();
    for (size_t i = 1; i < parts.size(); ++i) {
        reason += ", " + parts[i];
    }
    return reason;
}

} // namespace suggest
