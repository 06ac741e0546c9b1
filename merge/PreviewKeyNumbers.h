// SPDX-License-Identifier: GPL-3.0-or-later
// The joined keys of two tables' rows (the keys of every slot in use) turned into numbers, for
// work that only needs to know which rows agree: two rows get the same number exactly when their
// joined keys are the same, and numbers sort far faster than keys.
#pragma once

#include "merge/ComparisonKey.h"
#include "merge/SlotColumns.h"
#include "table/SortGridByColumn.h"

#include <atomic>
#include <cstdint>
#include <optional>
#include <vector>

/// Each data row's joined key as a number (row r at entry r - 1).
struct JoinedKeyNumbers {
    /// A table-2 key found early to be in no table-1 row (a slot's key that none holds).
    static constexpr uint64_t kNoMatch = UINT64_MAX;
    std::vector<uint64_t> table1;
    /// A table-2 row's number is a table-1 row's when their joined keys agree; otherwise it is
    /// kNoMatch or a number no table-1 row has.
    std::vector<uint64_t> table2;
    /// Every number but kNoMatch is below 2^bits (at most 63).
    int bits = 0;
};

/// Numbers the joined keys of the two tables' rows, read as `rows1` and `rows2` read their
/// cells, over the slots in use. The two tables are numbered side by side. `cancelled` is
/// checked every few thousand rows: once set, none is returned.
[[nodiscard]] std::optional<JoinedKeyNumbers> NumberJoinedKeys(const SortedRows& rows1,
                                                               const SortedRows& rows2,
                                                               const std::vector<SlotInUse>& slots,
                                                               const KeyOptions& options,
                                                               const std::atomic<bool>& cancelled);

/// The numbers other than kNoMatch, ascending, sorted where they lie (pass a copy to keep
/// them). All must be below 2^bits.
[[nodiscard]] std::vector<uint64_t> SortedKeyNumbers(std::vector<uint64_t> numbers, int bits);
