// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/CellText.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

// A calendar date as DateText shows it; DateText itself writes {1900, 1, 0} for day 0 of the 1900
// base, so a day of 0 can occur.
struct CivilDate {
    long long year;
    unsigned month;
    unsigned day;
};

/// The calendar date of a day count from 1970-01-01 (proleptic Gregorian).
CivilDate civilFromDays(long long days) {
    // Moves the epoch from 1970-01-01 back to 0000-03-01, so that every 400-year era of 146097
    // days starts on 1 March and a leap day is the last day of its year.
    days += 719468;
    // Floor division, so that days before 0000-03-01 fall in a negative era.
    const long long era = (days >= 0 ? days : days - 146096) / 146097;
    const auto dayOfEra = static_cast<unsigned>(days - era * 146097);
    // Year within the era, 0 to 399, after taking out the leap days of every fourth, hundredth and
    // four-hundredth year.
    const unsigned yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    // Day counted from 1 March, 0 to 365.
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // Month counted from March as 0 to February as 11, on the 153 days that five such months hold.
    // Example for day 0 (1970-01-01): era 4, dayOfEra 135080, yearOfEra 369, dayOfYear 306, mp 10,
    // giving day 1 and month 1.
    const unsigned mp = (5 * dayOfYear + 2) / 153;
    const unsigned day = dayOfYear - (153 * mp + 2) / 5 + 1;
    const unsigned month = mp < 10 ? mp + 3 : mp - 9;
    // January and February belong to the next calendar year, so 369 + 1600 + 1 gives 1970.
    return {static_cast<long long>(yearOfEra) + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

// UTF-8, as the format codes they stand among.
constexpr std::array<const char*, 12> kMonthNames = {
    "janvier", "f\u00e9vrier", "mars",      "avril",   "mai",      "juin",
    "juillet", "ao\u00fbt",    "septembre", "octobre", "novembre", "d\u00e9cembre"};
// Used for "mmm"; the full names serve "mmmm" and, by their first letter, "mmmmm".
constexpr std::array<const char*, 12> kMonthAbbreviations = {
    "janv.", "f\u00e9vr.", "mars",  "avr.", "mai",  "juin",
    "juil.", "ao\u00fbt",  "sept.", "oct.", "nov.", "d\u00e9c."};
// Starts on Thursday because day 0 of civilFromDays, 1970-01-01, was one; DateText indexes it by
// the day count modulo 7.
constexpr std::array<const char*, 7> kDayNames = {"jeudi", "vendredi", "samedi",  "dimanche",
                                                  "lundi", "mardi",    "mercredi"};

// Pads with leading zeros up to width and never cuts: padded(7, 2) is "07" and padded(2012, 2)
// stays "2012".
std::string padded(long long value, size_t width) {
    std::string text = std::to_string(value);
    if (text.size() < width) {
        text.insert(0, width - text.size(), '0');
    }
    return text;
}

// ASCII only, so the result does not depend on the C locale.
char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

/// The first section of a format code (the one for positive numbers and dates).
std::string_view firstSection(std::string_view code) {
    // A ';' inside quotes or right after a backslash does not end the section: "0;-0" gives "0".
    bool quoted = false;
    for (size_t i = 0; i < code.size(); ++i) {
        if (code[i] == '"') {
            quoted = !quoted;
        } else if (!quoted && code[i] == '\\') {
            ++i;
        } else if (!quoted && code[i] == ';') {
            return code.substr(0, i);
        }
    }
    return code;
}

/// A run of one letter in a format code, such as "yyyy".
struct Token {
    char letter = 0; // lower case; 0 for literal text
    // The run's length; for a bracket, the length of its inside ("[hh]" gives 2), for 'f' the
    // count of zeros, and 5 for AM/PM.
    size_t count = 0;
    std::string literal;
};

std::vector<Token> tokensOf(std::string_view code) {
    std::vector<Token> tokens;
    for (size_t i = 0; i < code.size();) {
        const char c = code[i];
        const char l = lower(c);
        if (c == '"') {
            // An unclosed quote takes the rest of the code as literal text and ends the scan.
            const size_t end = code.find('"', i + 1);
            tokens.push_back({0, 0, std::string(code.substr(i + 1, end - i - 1))});
            i = end == std::string_view::npos ? code.size() : end + 1;
        } else if (c == '\\' && i + 1 < code.size()) {
            tokens.push_back({0, 0, std::string(1, code[i + 1])});
            i += 2;
        } else if (c == '[') {
            // Colours, locales, conditions and elapsed hours: [h] still counts hours.
            const size_t end = code.find(']', i);
            const std::string_view inside = code.substr(i + 1, end - i - 1);
            if (!inside.empty() &&
                (lower(inside[0]) == 'h' || lower(inside[0]) == 'm' || lower(inside[0]) == 's')) {
                tokens.push_back({lower(inside[0]), inside.size(), {}});
            }
            i = end == std::string_view::npos ? code.size() : end + 1;
        } else if (c == '_' || c == '*') {
            // This may step past the end, which ends the loop.
            i += 2; // padding to a character's width, or repeated to fill: nothing in a text
        } else if (code.substr(i, 7) == "General" || code.substr(i, 7) == "general") {
            // The General format named in a section of its own: no letter of it is a date's.
            tokens.push_back({0, 0, "General"});
            i += 7;
        } else if (l == 'y' || l == 'm' || l == 'd' || l == 'h' || l == 's') {
            size_t j = i;
            while (j < code.size() && lower(code[j]) == l) {
                ++j;
            }
            tokens.push_back({l, j - i, {}});
            i = j;
        } else if ((l == 'a') && (code.substr(i, 5) == "AM/PM" || code.substr(i, 5) == "am/pm")) {
            tokens.push_back({'a', 5, {}});
            i += 5;
        } else if (c == '.' && i + 1 < code.size() && code[i + 1] == '0') {
            size_t j = i + 1;
            while (j < code.size() && code[j] == '0') {
                ++j;
            }
            tokens.push_back({'f', j - i - 1, {}}); // fractions of a second
            i = j;
        } else {
            // Separators such as '/', ':' and '-' pass through as literal text.
            tokens.push_back({0, 0, std::string(1, c)});
            ++i;
        }
    }
    return tokens;
}

} // namespace

std::string GeneralNumberText(double value) {
    if (!std::isfinite(value)) {
        return "#NOMBRE!";
    }
    // Rounded to 15 significant digits as the spreadsheet shows them, then written in the
    // fewest digits that give that value back; neither step depends on the C locale.
    char rounded[40];
    const auto roundedEnd =
        std::to_chars(rounded, rounded + sizeof rounded, value, std::chars_format::general, 15).ptr;
    double shown = value;
    // Reading the 15-digit text back makes the shown value exact to those digits: 0.1 + 0.2
    // becomes 0.3.
    std::from_chars(rounded, roundedEnd, shown);
    const double magnitude = std::fabs(shown);
    char text[40];
    const bool scientific = magnitude != 0 && (magnitude >= 1e15 || magnitude < 1e-9);
    // Without a precision, to_chars writes the fewest digits that give the value back: 12.5
    // becomes "12.5", then "12,5".
    const auto end =
        std::to_chars(text, text + sizeof text, shown,
                      scientific ? std::chars_format::scientific : std::chars_format::fixed)
            .ptr;
    std::string result(text, end);
    for (char& c : result) {
        if (c == '.') {
            c = ',';
        } else if (c == 'e') {
            c = 'E';
        }
    }
    // "1E+20", as the spreadsheet writes the exponent, with two digits at least.
    if (const size_t e = result.find('E'); e != std::string::npos) {
        const size_t digits = e + 2;
        if (result.size() - digits < 2) {
            result.insert(digits, "0");
        }
    }
    // A negative value that rounds to zero, or negative zero itself, would otherwise show as "-0".
    return result == "-0" ? "0" : result;
}

std::optional<double> StoredNumber(std::string_view text) {
    double value = 0;
    // The whole text must be read: "12.5x", empty text, leading spaces and a leading '+' all give
    // none.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

std::string_view BooleanText(bool value) {
    return value ? "VRAI" : "FAUX";
}

// Codes 14 to 22 and 45 to 47 are the dates and times; any other id outside the two East Asian
// ranges, including 0 (General), gives an empty code, which IsDateFormat takes for no date.
std::string_view BuiltInFormatCode(unsigned id) {
    switch (id) {
    case 14:
        return "dd/mm/yyyy";
    case 15:
        return "d-mmm-yy";
    case 16:
        return "d-mmm";
    case 17:
        return "mmm-yy";
    case 18:
        return "h:mm AM/PM";
    case 19:
        return "h:mm:ss AM/PM";
    case 20:
        return "hh:mm";
    case 21:
        return "hh:mm:ss";
    case 22:
        return "dd/mm/yyyy hh:mm";
    case 45:
        return "mm:ss";
    case 46:
        return "[h]:mm:ss";
    case 47:
        return "mm:ss.0";
    default:
        // The dates of the East Asian locales show, here, as the short date.
        return (id >= 27 && id <= 36) || (id >= 50 && id <= 58) ? "dd/mm/yyyy" : "";
    }
}

// AM/PM and fractions of a second alone do not make a date: "0.00" tokenizes to a literal '0' and
// an f run, so it is no date, while "d-mmm-yy" is one.
bool IsDateFormat(std::string_view code) {
    for (const Token& token : tokensOf(firstSection(code))) {
        if (token.letter != 0 && token.letter != 'a' && token.letter != 'f') {
            return true;
        }
    }
    return false;
}

std::string DateText(double serial, std::string_view code, bool base1904) {
    // Negative, infinite, NaN or overly large serials are shown as General numbers.
    if (!std::isfinite(serial) || serial < 0 || serial > 2958466) {
        return GeneralNumberText(serial);
    }
    // Rounded to the millisecond, so that 0.99999999 of a day shows as the next day's midnight
    // as the spreadsheet shows it.
    const auto milliseconds = static_cast<long long>(std::llround(serial * 86400000.0));
    // Day 1 with half a day, serial 1.5, gives 129600000 ms: day 1 and 43200000 ms, noon.
    long long days = milliseconds / 86400000;
    const long long dayMilliseconds = milliseconds % 86400000;
    // Day 0 of the 1900 base is 1899-12-31, and its day 60 the 29 February 1900 that never was.
    long long fromEpoch = 0;
    if (base1904) {
        fromEpoch = days - 24107; // 1904-01-01
    } else {
        // From day 60 onward one day more is taken off to cancel the phantom day: day 61 gives
        // -25508, which is 1900-03-01, and day 1 gives -25568 + 1 = -25567, which is 1900-01-01.
        fromEpoch = days - (days >= 60 ? 25569 : 25568);
    }
    CivilDate date = civilFromDays(fromEpoch);
    // Day 60 computes as 1900-02-28 and is relabelled; its weekday still comes from that computed
    // day count.
    if (!base1904 && days == 60) {
        date = {1900, 2, 29};
    }
    if (!base1904 && days == 0) {
        date = {1900, 1, 0};
    }
    // Hours stay within 0 to 23, because dayMilliseconds is below one day.
    const long long totalSeconds = dayMilliseconds / 1000;
    const long long hours = totalSeconds / 3600;
    const long long minutes = totalSeconds / 60 % 60;
    const long long seconds = totalSeconds % 60;
    const std::vector<Token> tokens = tokensOf(firstSection(code));
    // Any AM/PM token in the code switches every hour to the twelve-hour clock: 0 shows as 12 and
    // 13 as 1.
    bool twelveHours = false;
    for (const Token& token : tokens) {
        twelveHours = twelveHours || token.letter == 'a';
    }
    std::string text;
    for (size_t k = 0; k < tokens.size(); ++k) {
        const Token& token = tokens[k];
        // "m" is minutes right after hours or right before seconds, else the month.
        bool minute = false;
        if (token.letter == 'm') {
            for (size_t j = k; j-- > 0;) {
                if (tokens[j].letter != 0) {
                    minute = tokens[j].letter == 'h';
                    break;
                }
            }
            for (size_t j = k + 1; j < tokens.size() && !minute; ++j) {
                if (tokens[j].letter != 0) {
                    minute = tokens[j].letter == 's';
                    break;
                }
            }
        }
        switch (token.letter) {
        case 0:
            text += token.literal;
            break;
        case 'y':
            // "y" and "yy" both give two digits (2012 gives "12"); three or more give four.
            text += token.count <= 2 ? padded(date.year % 100, 2) : padded(date.year, 4);
            break;
        case 'm':
            if (minute) {
                text += padded(minutes, token.count >= 2 ? 2 : 1);
            } else if (token.count <= 2) {
                // "m" gives "3" and "mm" gives "03" for March.
                text += padded(date.month, token.count);
            } else {
                const std::string name = kMonthNames[date.month - 1];
                text += token.count == 3   ? std::string(kMonthAbbreviations[date.month - 1])
                        : token.count == 5 ? name.substr(0, 1)
                                           : name;
            }
            break;
        case 'd':
            if (token.count <= 2) {
                text += padded(date.day, token.count);
            } else {
                // Adding 7 before the second modulo keeps days before 1970 in range: -1 gives
                // index 6, mercredi, and "ddd" then shows "mer.".
                const std::string name = kDayNames[static_cast<size_t>(((fromEpoch % 7) + 7) % 7)];
                text += token.count == 3 ? name.substr(0, 3) + "." : name;
            }
            break;
        case 'h': {
            long long shownHours = hours;
            if (twelveHours) {
                shownHours = hours % 12 == 0 ? 12 : hours % 12;
            }
            text += padded(shownHours, token.count >= 2 ? 2 : 1);
            break;
        }
        case 's':
            text += padded(seconds, token.count >= 2 ? 2 : 1);
            break;
        case 'f':
            // The milliseconds are padded to three digits, then cut to the count of zeros: 45 ms
            // under ".0" shows ",0".
            text += "," + padded(dayMilliseconds % 1000, 3).substr(0, token.count);
            break;
        case 'a':
            text += hours < 12 ? "AM" : "PM";
            break;
        default:
            break;
        }
    }
    return text;
}

std::string IsoDateText(std::string_view iso) {
    // Only the dashes' places are checked, not that the other characters are digits.
    const bool shaped = iso.size() >= 10 && iso[4] == '-' && iso[7] == '-';
    if (!shaped) {
        return std::string(iso);
    }
    std::string text = std::string(iso.substr(8, 2)) + "/" + std::string(iso.substr(5, 2)) + "/" +
                       std::string(iso.substr(0, 4));
    // Only the eight characters of hh:mm:ss are taken: "2012-03-15T10:30:00.5Z" gives "15/03/2012
    // 10:30:00", and any fraction or zone is dropped.
    if (iso.size() >= 19 && (iso[10] == 'T' || iso[10] == ' ')) {
        const std::string_view time = iso.substr(11, 8);
        if (time != "00:00:00") {
            text += " " + std::string(time);
        }
    }
    return text;
}
