// SPDX-License-Identifier: GPL-3.0-or-later
#include "merge/DateReading.h"

#include <array>

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isDateSeparator(char c) {
    return c == '/' || c == '-' || c == '.';
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return text;
}

/// Up to three runs of digits cut by date separators; none when anything else appears.
std::optional<std::array<std::string_view, 3>> dateParts(std::string_view text) {
    std::array<std::string_view, 3> parts;
    size_t count = 0;
    size_t start = 0;
    // The loop runs one step past the end, so the last part is closed like the others.
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || isDateSeparator(text[i])) {
            // A fourth part or an empty one rejects the text. An empty part comes from two
            // separators together or a separator at either end, e.g. "25//2012" fails at the
            // second "/".
            if (count == 3 || i == start) {
                return std::nullopt;
            }
            parts[count++] = text.substr(start, i - start);
            start = i + 1;
        } else if (!isDigit(text[i])) {
            return std::nullopt;
        }
    }
    if (count != 3) {
        return std::nullopt;
    }
    return parts;
}

// Only called on parts of at most four digits, so the value stays below 10000.
int number(std::string_view digits) {
    int value = 0;
    for (const char c : digits) {
        value = value * 10 + (c - '0');
    }
    return value;
}

// Accepts any mix of digits, ":" and ".", e.g. "10:15:00" or "10.15".
bool isTimeOfDay(std::string_view text) {
    if (text.empty()) {
        return false;
    }
    for (const char c : text) {
        if (!isDigit(c) && c != ':' && c != '.') {
            return false;
        }
    }
    return true;
}

int daysInMonth(int year, int month) {
    static constexpr std::array<int, 12> kDays{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Gregorian rule: 2000 is a leap year, 1900 is not.
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    // The month must be 1 to 12 here, and ReadDate checks that before the call.
    return month == 2 && leap ? 29 : kDays[static_cast<size_t>(month - 1)];
}

} // namespace

std::optional<int> ReadDate(std::string_view text) {
    text = trimmed(text);
    // Only the text before the first blank is the date. Whatever follows must look like a time of
    // day, or the whole text is refused.
    if (const size_t blank = text.find(' '); blank != std::string_view::npos) {
        if (!isTimeOfDay(trimmed(text.substr(blank)))) {
            return std::nullopt;
        }
        text = text.substr(0, blank);
    }
    // The longest accepted form, e.g. "2012-06-25", has 10 characters.
    if (text.size() > 10) {
        return std::nullopt;
    }
    const auto parts = dateParts(text);
    if (!parts) {
        return std::nullopt;
    }
    const auto& [first, second, third] = *parts;
    int year = 0;
    int month = 0;
    int day = 0;
    // The form is chosen by part lengths. A four-digit first part means year-month-day; otherwise
    // a last part of 2 or 4 digits means day-month-year. So "12/06/25" reads as 12 June 2025, and
    // a three-digit year is refused.
    if (first.size() == 4 && second.size() <= 2 && third.size() <= 2) {
        year = number(first);
        month = number(second);
        day = number(third);
    } else if (first.size() <= 2 && second.size() <= 2 &&
               (third.size() == 4 || third.size() == 2)) {
        day = number(first);
        month = number(second);
        year = number(third);
        if (third.size() == 2) {
            // Two-digit years pivot at 50: "25/6/49" gives 2049 and "25/6/50" gives 1950.
            year += year < 50 ? 2000 : 1900;
        }
    } else {
        return std::nullopt;
    }
    // A year under 1000 rejects 00/00/0000. The day is checked against the month's real length, so
    // 29/02/2011 fails and 29/02/2012 passes.
    if (year < 1000 || month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month)) {
        return std::nullopt;
    }
    // E.g. 25/06/2012 gives 20120625, so numeric order is calendar order.
    return year * 10000 + month * 100 + day;
}
