// SPDX-License-Identifier: GPL-3.0-or-later
// The normalised text two fields are matched on: special characters replaced, a to z
// upper-cased, the first word for slot 2, spaces removed, each under its option.
#pragma once

#include <string>
#include <string_view>

struct KeyOptions {
    bool SuppressSpaces = true;  // "supprimer espace"
    bool ReplaceSpecial = true;  // "Remplacer caractères spéciaux"
    bool FirstWordSlot2 = false; // "arrêt 1er espace -->>"
};

/// The byte a special character becomes (è é ë -> e, à â -> a, ç -> c, ù -> u, ô -> o,
/// î ï -> i, _ - " -> space); every other byte maps to itself.
[[nodiscard]] unsigned char ReplacementOf(unsigned char byte) noexcept;
/// The key of a text, for slot `slot` (1 to 4; only slot 2 may keep its first word): special
/// characters replaced, a to z upper-cased, the first word kept, spaces removed, each under its
/// option, in one pass over the text.
void AppendComparisonKey(std::string_view text, int slot, const KeyOptions& options,
                         std::string& out);
/// The same key as a string of its own.
[[nodiscard]] std::string BuildComparisonKey(std::string_view text, int slot,
                                             const KeyOptions& options);
