// SPDX-License-Identifier: GPL-3.0-or-later
// Dates of birth read as calendar days, whichever way a school system wrote them; anything that
// is not a day of the calendar is no date.
#include "merge/DateReading.h"

#include <gtest/gtest.h>

namespace {

struct DateCase {
    const char* text;
    int day; // year * 10000 + month * 100 + day; 0 for no date
};

void expectDays(const std::vector<DateCase>& cases) {
    for (const auto& c : cases) {
        EXPECT_EQ(ReadDate(c.text).value_or(0), c.day) << "[" << c.text << "]";
    }
}

TEST(DateReading, TheWritingsOfOneDayReadAsThatDay) {
    expectDays({
        {"25/06/2012", 20120625},
        {"2012-06-25", 20120625},
        {"2012-6-5", 20120605},
        {"25/6/12", 20120625},
        {"5/6/12", 20120605},
        {"05.06.1998", 19980605},
        {"05-06-98", 19980605},
        {" 25/06/2012 00:00:00 ", 20120625},
        {"\t25/06/2012\t", 20120625},
        {"25/06/2012 08:30", 20120625},
    });
}

TEST(DateReading, TwoDigitYearsTurnAtFifty) {
    expectDays({
        {"01/01/00", 20000101},
        {"31/12/49", 20491231},
        {"01/01/50", 19500101},
        {"31/12/99", 19991231},
    });
}

TEST(DateReading, OnlyDaysOfTheCalendarAreDates) {
    expectDays({
        {"29/02/2012", 20120229}, // leap year
        {"29/02/2000", 20000229}, // a century divisible by 400 is leap
        {"29/02/2011", 0},
        {"29/02/1900", 0}, // a century is not
        {"31/02/2010", 0},
        {"31/04/2012", 0},
        {"31/12/2012", 20121231},
        {"00/00/0000", 0},
        {"00/06/2012", 0},
        {"25/13/2012", 0},
        {"25/06/0999", 0}, // a four-digit year before 1000 is a typing slip
    });
}

TEST(DateReading, OtherTextsAreNoDate) {
    expectDays({
        {"", 0},
        {"   ", 0},
        {"Dupont", 0},
        {"2012/25/06", 0},  // year first, then month 25
        {"25/06/201", 0},   // three-digit year
        {"25/06", 0},       // no year
        {"1/2/3/4", 0},     // four parts
        {"25//2012", 0},    // an empty part
        {"25/06/2012/", 0}, // a separator at the end
        {"/25/06/2012", 0},
        {"25/06/2012 le matin", 0}, // words after the day are not a time
        {"0025/06/2012", 0},        // longer than any date
        {"+5/06/2012", 0},
        {"25 06 2012", 0}, // blanks do not separate
    });
}

} // namespace
