// The normalised text two fields are matched on: special characters replaced, a to z
// upper-cased, the first word for slot 2, spaces removed, each under its option.
#pragma once

#include <string>
#include <string_view>

struct KeyOptions {
    bool SuppressSpaces = true;  // "supprimer espace"
    bool ReplaceSpecial = true;  // "Remplacer caractères spéciaux"
    bool FirstWordSlot2 = false; // "arrêt 1er espace  -->>"
};

/// The byte a special character becomes (è é ë -> e, à â -> a, ç -> c, ù -> u, ô -> o,
/// î ï -> i, _ - " -> space); every other byte maps to itself.
[[nodiscard]] unsigned char ReplacementOf(unsigned char byte) noexcept;
[[nodiscard]] std::string ReplaceSpecialChars(std::string text, const KeyOptions& options);
/// Bytes a to z become A to Z; accented letters and every other byte stay as they are.
[[nodiscard]] std::string UpperCaseAscii(std::string text);
/// For slot 2 with the first-word option: the bytes after the leading spaces up to the next
/// space (only 0x20 is a space).
[[nodiscard]] std::string KeepFirstWord(std::string text, int slot, const KeyOptions& options);
[[nodiscard]] std::string RemoveSpaces(std::string text, const KeyOptions& options);
/// The four steps in their order. `slot` is the compared-field slot, 1 to 4 (only slot 2 may
/// keep its first word).
[[nodiscard]] std::string BuildComparisonKey(std::string_view text, int slot,
                                             const KeyOptions& options);
/// The same key appended to out in one pass over the text, for the merge's million keys.
void AppendComparisonKey(std::string_view text, int slot, const KeyOptions& options,
                         std::string& out);
