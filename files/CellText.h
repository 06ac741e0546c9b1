// SPDX-License-Identifier: GPL-3.0-or-later
// A cell's value as a French spreadsheet shows it: numbers in the General format (decimal
// comma, no trailing zero), serial dates and times through their number format, booleans as
// VRAI/FAUX. Pure functions over values, shared by the three workbook readers.
#pragma once

#include <optional>
#include <string>
#include <string_view>

/// The General format: up to 15 significant digits, a decimal comma, no trailing zero; very
/// large or very small magnitudes in scientific form ("1,5E+20").
[[nodiscard]] std::string GeneralNumberText(double value);

/// A number as a workbook stores it ("12.5", "1E-3"), read without regard to the C locale;
/// none when it is no number.
[[nodiscard]] std::optional<double> StoredNumber(std::string_view text);

/// "VRAI" or "FAUX".
[[nodiscard]] std::string_view BooleanText(bool value);

/// The format code of a built-in number format of .xlsx and .xls (14 is the short date,
/// dd/mm/yyyy in French); empty for General and the ones shown as General here.
[[nodiscard]] std::string_view BuiltInFormatCode(unsigned id);

/// Whether a number format code shows a date or a time (day, month, year, hour or second
/// letters outside quotes and brackets).
[[nodiscard]] bool IsDateFormat(std::string_view code);

/// A serial day number (days since the workbook's base, the fraction being the time of day) as
/// the date format code shows it, in UTF-8 (the code's own text and French month names).
/// `base1904`: the Mac base, else the 1900 base with its phantom 29 February 1900.
[[nodiscard]] std::string DateText(double serial, std::string_view code, bool base1904);

/// An ISO date or date-time ("2012-03-15", "2012-03-15T10:30:00") as dd/mm/yyyy, followed by
/// hh:mm:ss when the time is not midnight; the text unchanged when it is not one.
[[nodiscard]] std::string IsoDateText(std::string_view iso);
