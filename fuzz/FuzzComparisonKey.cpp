// SPDX-License-Identifier: GPL-3.0-or-later
// The comparison key under every option and slot: the one-pass key is the four steps' key, is
// already its own key, holds no lower-case letter, and follows its options; with spaces removed
// and no first-word cut it is built byte by byte, so the key of a joined text is the join of the
// keys.
#include "FuzzSupport.h"
#include "merge/ComparisonKey.h"
#include "support/ReferenceComparisonKey.h"

#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ByteChoices choices(data, size);
    const uint8_t bits = choices.byte();
    const KeyOptions options{(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0};
    const int slot = static_cast<int>(choices.below(6));
    const size_t cut = choices.byte();
    const std::string_view text = choices.rest();

    const std::string key = BuildComparisonKey(text, slot, options);
    FUZZ_CHECK(key == ReferenceComparisonKey(text, slot, options));
    FUZZ_CHECK(key.size() <= text.size());
    FUZZ_CHECK(BuildComparisonKey(key, slot, options) == key);
    for (const char byte : key) {
        FUZZ_CHECK(byte < 'a' || byte > 'z');
        if (options.ReplaceSpecial) {
            FUZZ_CHECK(ReplacementOf(static_cast<unsigned char>(byte)) ==
                       static_cast<unsigned char>(byte));
        }
    }
    const bool firstWordOnly = options.FirstWordSlot2 && slot == 2;
    if (options.SuppressSpaces || firstWordOnly) {
        FUZZ_CHECK(key.find(' ') == std::string::npos);
    }
    if (firstWordOnly) {
        // The cut takes the first word after special characters became spaces.
        const KeyOptions whole{false, options.ReplaceSpecial, false};
        const std::string spaced = BuildComparisonKey(text, slot, whole);
        const size_t begin = spaced.find_first_not_of(' ');
        const std::string firstWord = begin == std::string::npos
                                          ? std::string()
                                          : spaced.substr(begin, spaced.find(' ', begin) - begin);
        FUZZ_CHECK(key == firstWord);
        FUZZ_CHECK(BuildComparisonKey("   " + std::string(text), slot, options) == key);
    } else {
        const std::string_view head = text.substr(0, std::min(cut, text.size()));
        const std::string_view tail = text.substr(head.size());
        FUZZ_CHECK(BuildComparisonKey(head, slot, options) +
                       BuildComparisonKey(tail, slot, options) ==
                   key);
    }
    // The key ignores the case of a to z.
    std::string upper(text);
    for (char& byte : upper) {
        if (byte >= 'a' && byte <= 'z') {
            byte = static_cast<char>(byte - 0x20);
        }
    }
    FUZZ_CHECK(BuildComparisonKey(upper, slot, options) == key);
    return 0;
}
