// SPDX-License-Identifier: GPL-3.0-or-later
// Dates of birth as school systems export them: 25/06/2012, 2012-06-25, 25/6/12 and the like,
// read as the same calendar day.
#pragma once

#include <optional>
#include <string_view>

/// The calendar day a text names, as year * 10000 + month * 100 + day; none when the text is
/// not a date or names a day that does not exist (31/02/2010, 00/00/0000). Accepted: day,
/// month, year in that order with "/", "-" or "." between them and a year of 2 or 4 digits
/// (00-49 read as 20xx, 50-99 as 19xx), or year-month-day with a 4-digit year; blanks around
/// and a time of day after a blank are ignored.
[[nodiscard]] std::optional<int> ReadDate(std::string_view text);
