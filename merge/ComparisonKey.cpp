// SPDX-License-Identifier: GPL-3.0-or-later
#include "merge/ComparisonKey.h"

#include <array>

namespace {

constexpr std::array<unsigned char, 256> makeReplacementTable() {
    std::array<unsigned char, 256> table{};
    for (unsigned i = 0; i < 256; ++i) {
        table[i] = static_cast<unsigned char>(i);
    }
    table[0xE8] = 'e'; // è
    table[0xE9] = 'e'; // é
    table[0xE0] = 'a'; // à
    table[0xE7] = 'c'; // ç
    table[0xE2] = 'a'; // â
    table[0xEB] = 'e'; // ë
    table[0xF9] = 'u'; // ù
    table[0xF4] = 'o'; // ô
    table[0xEE] = 'i'; // î
    table[0xEF] = 'i'; // ï
    table['_'] = ' ';
    table['-'] = ' ';
    table['"'] = ' ';
    return table;
}

constexpr auto kReplacement = makeReplacementTable();

} // namespace

unsigned char ReplacementOf(unsigned char byte) noexcept {
    return kReplacement[byte];
}

std::string BuildComparisonKey(std::string_view text, int slot, const KeyOptions& options) {
    std::string key;
    key.reserve(text.size());
    AppendComparisonKey(text, slot, options, key);
    return key;
}

void AppendComparisonKey(std::string_view text, int slot, const KeyOptions& options,
                         std::string& out) {
    // After replacing and upper-casing, a space is still a space and nothing else becomes one,
    // so the first word can be cut on the mapped bytes as they come.
    const bool firstWordOnly = options.FirstWordSlot2 && slot == 2;
    bool wordStarted = false;
    for (const char raw : text) {
        auto byte = static_cast<unsigned char>(raw);
        if (options.ReplaceSpecial) {
            byte = kReplacement[byte];
        }
        if (byte >= 'a' && byte <= 'z') {
            byte = static_cast<unsigned char>(byte - 0x20);
        }
        if (byte == ' ') {
            if (firstWordOnly) {
                if (wordStarted) {
                    break;
                }
                continue;
            }
            if (options.SuppressSpaces) {
                continue;
            }
        } else {
            wordStarted = true;
        }
        out.push_back(static_cast<char>(byte));
    }
}
