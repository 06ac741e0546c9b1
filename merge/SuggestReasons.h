// SPDX-License-Identifier: GPL-3.0-or-later
// The reason of a suggestion: a few French words saying what differs between the two rows and
// what the pair's standing among its rivals is.
#pragma once

#include "merge/SuggestCosts.h"
#include "merge/SuggestProfiles.h"

#include <string>
#include <vector>

namespace suggest {

/// The reason of the pair (row1, row2) scored `verdict`, its standing kAmbiguous, kClear or
/// neither; in Windows-1252, most telling words first ("nom et prénom inversés, date identique").
[[nodiscard]] std::string describe(const Verdict& verdict, unsigned standing,
                                   const std::vector<UsedSlot>& slots, const TableGrid& grid1,
                                   int row1, const TableGrid& grid2, int row2);

} // namespace suggest
