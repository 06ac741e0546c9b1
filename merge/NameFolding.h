// SPDX-License-Identifier: GPL-3.0-or-later
// Names as people read them: the letters of a Windows-1252 text without accents or case, cut
// into words, so that "HÉLÈNE", "Hélène" and "helene" read alike and "D'Almeida" reads as
// "dalmeida".
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

/// The plain lower-case letters a byte reads as: "e" for both É and é, "oe" for œ and Œ, "ss"
/// for ß, digits as themselves; empty for a byte that separates or joins words.
[[nodiscard]] std::string_view FoldedLetters(unsigned char byte) noexcept;
/// Whether a byte is an apostrophe or accent mark that glues the letters around it ("D'Almeida").
[[nodiscard]] bool JoinsWords(unsigned char byte) noexcept;
/// The folded words of a text, separated by one space, in their order; every byte that is
/// neither a letter, a digit nor an apostrophe ends a word.
[[nodiscard]] std::string FoldedWords(std::string_view text);
/// FoldedWords appended to out (the words' first space only between them, not after what out
/// already held), for callers that fold many cells into one kept buffer.
void AppendFoldedWords(std::string_view text, std::string& out);
/// A folded word with each run of one repeated letter a-z written once ("mohammed" ->
/// "mohamed"); digits stay as they are.
[[nodiscard]] std::string WithoutDoubledLetters(std::string_view word);
/// WithoutDoubledLetters appended to out, the runs counted from what is appended; returns the
/// length appended.
size_t AppendWithoutDoubledLetters(std::string_view word, std::string& out);
/// Two words, the longer first (of two as long, `a` first), and where they first differ: for
/// words one edit apart, past that place they agree after the one change.
struct FirstDifference {
    std::string_view longer;
    std::string_view shorter;
    size_t at = 0; ///< shorter.size() when the shorter word starts the longer one
};
[[nodiscard]] FirstDifference FindFirstDifference(std::string_view a, std::string_view b) noexcept;
/// Edit distance counting an exchange of two neighbouring letters as one edit; gives up and
/// returns limit + 1 as soon as the distance exceeds limit.
[[nodiscard]] int EditDistance(std::string_view a, std::string_view b, int limit);
