// SPDX-License-Identifier: GPL-3.0-or-later
// Numbers the distinct texts of a large table column: an open-addressing table of hashes and
// ids over views of the texts, far lighter than a node-based hash map for a million rows.
#pragma once

// HashBytes, the keyed hash the table places its texts by, comes with it.
#include "table/SeededHash.h"

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

class StringIds {
public:
    /// Room for about this many distinct texts without growing.
    explicit StringIds(size_t expected = 0);

    /// The id of the text (0, 1, ... in order of first sight) and whether it was new. The text
    /// must outlive the table.
    std::pair<uint32_t, bool> insert(std::string_view text);
    /// Distinct texts seen, in id order.
    [[nodiscard]] const std::vector<std::string_view>& texts() const { return texts_; }

private:
    void grow();
    std::vector<std::string_view> texts_;
    std::vector<uint64_t> slots_; // hash high bits << 32 | id + 1; 0 = free
};
