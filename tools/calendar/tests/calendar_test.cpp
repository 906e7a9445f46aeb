/*
 * Checks the calendar functions by fixed cases at the edges, by a sweep of the whole century
 * against the C library, and by texts that parse_datetime must take or refuse. Most tests walk a
 * local table of cases and name the failing case in the message. Moments are mostly compared as
 * text through text_of, so that a failure prints readable dates.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>

#include "calendar.h"

namespace {

using calendar::Moment;

// A Moment has no stream output here, so the tests print and compare this text. A date with a
// four-digit year takes 19 characters and the terminator, well within the buffer, and snprintf
// would cut a longer one short.
std::string text_of(const Moment &m)
{
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", m.year, m.month, m.day, m.hour, m.minute,
                  m.second);
    return buf;
}

// The table covers leap and common Februaries, each month of a leap year and the two numbers just
// outside 1..12, for which the length is 0.
TEST(Calendar, MonthLengthsAndLeapYears)
{
    struct Case {
        int year, month, days;
    } cases[] = {
        {2000, 2, 29},  // the century's first year is a leap year
        {2001, 2, 28}, {2004, 2, 29}, {2023, 2, 28}, {2024, 2, 29}, {2096, 2, 29},
        {2099, 2, 28},  // and its last is none
        {2024, 1, 31}, {2024, 3, 31}, {2024, 4, 30}, {2024, 5, 31}, {2024, 6, 30}, {2024, 7, 31},
        {2024, 8, 31}, {2024, 9, 30}, {2024, 10, 31}, {2024, 11, 30}, {2024, 12, 31},
        {2024, 0, 0}, {2024, 13, 0},  // no month
    };
    for (const Case &c : cases)
        EXPECT_EQ(calendar::days_in_month(c.year, c.month), c.days) << c.year << "-" << c.month;

    // The sum of all 1200 months ties the month table and the leap rule to the constant at which
    // within_century wraps: 100 * 365 + 25 = 36525.
    int64_t days = 0;
    for (int year = calendar::FIRST_YEAR; year <= calendar::LAST_YEAR; ++year)
        for (int month = 1; month <= 12; ++month)
            days += calendar::days_in_month(year, month);
    EXPECT_EQ(days, calendar::DAYS_IN_CENTURY);
}

// The edges of a day, a month, a leap day, a year and the century.
TEST(Calendar, SecondsSince2000AndBackAtTheEdges)
{
    // Each row is used in both directions and for the weekday. The larger counts are written as
    // whole days plus the time of day: 762480000 is 8825 days, and 12:05:09 is 43200 + 300 + 9 =
    // 43509 seconds.
    struct Case {
        Moment moment;
        int64_t seconds;
        int weekday;  // 0 = Sunday
    } cases[] = {
        {{2000, 1, 1, 0, 0, 0}, 0, 6},
        {{2000, 1, 1, 23, 59, 59}, 86399, 6},
        {{2000, 1, 2, 0, 0, 0}, 86400, 0},
        {{2000, 1, 31, 12, 0, 0}, 30 * 86400 + 43200, 1},
        {{2000, 2, 1, 0, 0, 0}, 31 * 86400, 2},
        {{2000, 2, 29, 23, 59, 59}, 5097600 + 86399, 2},
        {{2000, 3, 1, 0, 0, 0}, 5184000, 3},
        {{2000, 12, 31, 23, 59, 59}, 31536000 + 86399, 0},
        {{2001, 1, 1, 0, 0, 0}, 31622400, 1},
        {{2024, 2, 29, 12, 5, 9}, 762480000 + 43509, 4},
        {{2024, 6, 15, 14, 30, 0}, 771777000, 6},
        {{2099, 12, 31, 23, 59, 59}, calendar::SECONDS_IN_CENTURY - 1, 4},
    };
    for (const Case &c : cases) {
        // The trace adds the row's date to any failure in this pass of the loop, as the three
        // checks carry no message of their own.
        SCOPED_TRACE(text_of(c.moment));
        EXPECT_EQ(calendar::seconds_since_2000(c.moment), c.seconds);
        EXPECT_EQ(text_of(calendar::moment_at(c.seconds)), text_of(c.moment));
        EXPECT_EQ(calendar::weekday_of(c.seconds), c.weekday);
    }
}

// Every day of the century, at its first and its last second, against the
// C library's calendar (which places 2000 in the host's time too).
TEST(Calendar, EveryDayOfTheCenturyAsTheCLibraryCountsIt)
{
    // The sweep stops after a day that brings the count to five, so that one broken rule does not
    // print thousands of failures. The limit is tested once a day and a day can add two, so at
    // most six are reported.
    int mismatches = 0;
    for (int64_t day = 0; day < calendar::DAYS_IN_CENTURY && mismatches < 5; ++day) {
        // The first and last second of a day show a midnight placed one second early or late,
        // which a time in the middle of the day would miss.
        for (const int64_t in_day : {int64_t{0}, calendar::SECONDS_PER_DAY - 1}) {
            const int64_t seconds = day * calendar::SECONDS_PER_DAY + in_day;
            const std::time_t unix_time = (std::time_t)(calendar::UNIX_SECONDS_AT_2000 + seconds);
            std::tm t{};
            // gmtime_r works in UTC, so the result does not depend on the time zone of the machine
            // running the test.
            gmtime_r(&unix_time, &t);
            // The C library counts years from 1900 and months from 0, hence the two additions.
            // tm_wday already counts from 0 = Sunday, as the calendar does.
            const Moment expected{t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec};
            const Moment got = calendar::moment_at(seconds);
            // Three results are checked for each second: the moment from the count, the count from
            // the moment and the weekday. The count is made from the C library's date, so an error
            // in moment_at cannot cancel one in seconds_since_2000.
            if (!(got == expected) || calendar::seconds_since_2000(expected) != seconds ||
                calendar::weekday_of(seconds) != t.tm_wday) {
                ADD_FAILURE() << seconds << ": " << text_of(expected) << " weekday " << t.tm_wday << ", the calendar "
                              << text_of(got) << " weekday " << calendar::weekday_of(seconds);
                ++mismatches;
            }
        }
    }
}

// Holds seconds_since_2000 to taking a day without checking it against its month. In 2024, 31
// April is 91 days of January to March plus 30, and 1 May is 121 days plus 0: the same count. The
// February cases do the same in a common and in a leap year.
TEST(Calendar, DayPastTheMonthsEndCountsIntoTheNext)
{
    EXPECT_EQ(calendar::seconds_since_2000({2024, 4, 31, 0, 0, 0}), calendar::seconds_since_2000({2024, 5, 1, 0, 0, 0}));
    EXPECT_EQ(calendar::seconds_since_2000({2023, 2, 29, 0, 0, 0}), calendar::seconds_since_2000({2023, 3, 1, 0, 0, 0}));
    EXPECT_EQ(calendar::seconds_since_2000({2024, 2, 30, 0, 0, 0}), calendar::seconds_since_2000({2024, 3, 1, 0, 0, 0}));
}

TEST(Calendar, TheCenturyWrapsAndTheWeekdayRunsOn)
{
    // END is the first count past the century: the last valid one is END - 1.
    const int64_t END = calendar::SECONDS_IN_CENTURY;
    EXPECT_EQ(calendar::within_century(END - 1), END - 1);
    EXPECT_EQ(calendar::within_century(END), 0);
    EXPECT_EQ(calendar::within_century(END + 90), 90);
    EXPECT_EQ(calendar::within_century(-1), END - 1);
    EXPECT_EQ(calendar::weekday_of(END), 6);  // 2000-01-01 again

    // weekday_after counts midnights, not spans of 24 hours. In the third row the time between is
    // one second short of eight days, yet eight midnights pass, and 3 + 8 = 11 leaves weekday 4.
    // In the last row three days back from 2 give -1, which must come out as 6.
    struct Case {
        int weekday;
        int64_t earlier, later;
        int after;
    } cases[] = {
        {3, 0, 86399, 3},                      // the same day
        {3, 86399, 86400, 4},                  // one midnight
        {3, 43200, 8 * 86400 + 43199, 4},      // eight days on
        {6, 0, 7 * 86400, 6},                  // a week
        {4, END - 1, END, 5},                  // 2099-12-31, a Thursday, to a Friday, not 2000-01-01's Saturday
        {0, 3 * 86400, 3 * 86400 + 5, 0},
        {2, 5 * 86400, 2 * 86400, 6},          // counted back
    };
    for (const Case &c : cases)
        EXPECT_EQ(calendar::weekday_after(c.weekday, c.earlier, c.later), c.after)
            << c.weekday << " at " << c.earlier << ", then " << c.later;
}

// The weekday in a text is taken as written and not compared with the date: 2024-06-15 is a
// Saturday, 6, yet the rows with 2 and 0 must be accepted too.
TEST(DateTimeText, Accepted)
{
    struct Case {
        const char *text;
        Moment moment;
        int weekday;  // -1: none given
    } cases[] = {
        {"2000-01-01 00:00:00", {2000, 1, 1, 0, 0, 0}, -1},
        {"2024-02-29T12:05:09", {2024, 2, 29, 12, 5, 9}, -1},
        {"2099-12-31 23:59:59", {2099, 12, 31, 23, 59, 59}, -1},
        {"2024-06-15 14:30:00 2", {2024, 6, 15, 14, 30, 0}, 2},
        {"2024-06-15T14:30:00 0", {2024, 6, 15, 14, 30, 0}, 0},
        {"2024-06-15 14:30:00 6", {2024, 6, 15, 14, 30, 0}, 6},
    };
    for (const Case &c : cases) {
        // These starting values differ from each expected result, so a field, weekday or error
        // that the parser leaves untouched shows up as a failure.
        Moment m{1999, 0, 0, 0, 0, 0};
        int weekday = 9;
        std::string error = "stale";
        // ASSERT ends the test here, since the checks below mean nothing when the text was
        // refused.
        ASSERT_TRUE(calendar::parse_datetime(c.text, &m, &error, &weekday)) << c.text << ": " << error;
        EXPECT_EQ(text_of(m), text_of(c.moment)) << c.text;
        EXPECT_EQ(weekday, c.weekday) << c.text;
        EXPECT_EQ(error, "") << c.text;
        // A text without a weekday must also be accepted by a caller that passes no weekday
        // pointer.
        if (c.weekday < 0) {
            Moment without;
            EXPECT_TRUE(calendar::parse_datetime(c.text, &without, &error)) << c.text << ": " << error;
            EXPECT_EQ(text_of(without), text_of(c.moment)) << c.text;
        }
    }
}

// Each row gives the full reason, so the wording is checked as well as the refusal. The rows go
// from malformed texts to a weekday, a year and dates out of range; the last groups are well
// formed and get past the format checks.
TEST(DateTimeText, RefusedWithTheReason)
{
    const std::string NOT = " is not YYYY-MM-DD HH:MM:SS";
    // The format reason mentions the weekday only when the caller can take one, so rows with
    // weekday_allowed true end in this.
    const std::string WEEKDAY = " [weekday 0-6]";
    const std::string YEAR = "the year must be 2000..2099 (the clock keeps two digits)";
    struct Case {
        const char *text;
        bool weekday_allowed;
        std::string reason;
    } cases[] = {
        {"", true, "the date-time \"\"" + NOT + WEEKDAY},
        {"tomorrow", false, "the date-time \"tomorrow\"" + NOT},
        {"2024-06-15", true, "the date-time \"2024-06-15\"" + NOT + WEEKDAY},
        {"2024-06-15 14:30", true, "the date-time \"2024-06-15 14:30\"" + NOT + WEEKDAY},
        {"24-06-15 14:30:00", true, "the date-time \"24-06-15 14:30:00\"" + NOT + WEEKDAY},
        {"2024-6-15 14:30:00", false, "the date-time \"2024-6-15 14:30:00\"" + NOT},  // each field its digits
        {"2024-06-15 4:30:00", false, "the date-time \"2024-06-15 4:30:00\"" + NOT},
        {" 2024-06-15 14:30:00", false, "the date-time \" 2024-06-15 14:30:00\"" + NOT},
        {"+2024-06-15 14:30:00", false, "the date-time \"+2024-06-15 14:30:00\"" + NOT},
        {"2024/01/01 00:00:00", true, "the date-time \"2024/01/01 00:00:00\"" + NOT + WEEKDAY},
        {"2024-01-01_00:00:00", true, "the date-time \"2024-01-01_00:00:00\"" + NOT + WEEKDAY},
        {"2024-01-01 00:00:00x", true, "the date-time \"2024-01-01 00:00:00x\"" + NOT + WEEKDAY},
        {"2024-01-01 00:00:00x", false, "the date-time \"2024-01-01 00:00:00x\"" + NOT},
        {"2024-01-01 00:00:00 ", true, "the date-time \"2024-01-01 00:00:00 \"" + NOT + WEEKDAY},
        {"2024-01-01 00:00:00 12", true, "the date-time \"2024-01-01 00:00:00 12\"" + NOT + WEEKDAY},
        {"2024-01-01 00:00:00 3", false, "the date-time \"2024-01-01 00:00:00 3\"" + NOT},  // no weekday here
        {"2024-01-01 00:00:00 7", true, "the weekday must be 0..6"},
        {"1999-12-31 23:59:59", true, YEAR},
        {"2100-01-01 00:00:00", false, YEAR},
        {"2023-02-29 00:00:00", true, "the date-time \"2023-02-29 00:00:00\" does not exist"},
        {"2024-04-31 00:00:00", false, "the date-time \"2024-04-31 00:00:00\" does not exist"},
        {"2024-13-01 00:00:00", true, "the date-time \"2024-13-01 00:00:00\" does not exist"},
        {"2024-00-10 00:00:00", true, "the date-time \"2024-00-10 00:00:00\" does not exist"},
        {"2024-01-00 00:00:00", true, "the date-time \"2024-01-00 00:00:00\" does not exist"},
        {"2024-01-01 24:00:00", true, "the date-time \"2024-01-01 24:00:00\" does not exist"},
        {"2024-01-01 00:60:00", true, "the date-time \"2024-01-01 00:60:00\" does not exist"},
        {"2024-01-01 00:00:60", false, "the date-time \"2024-01-01 00:00:60\" does not exist"},
    };
    for (const Case &c : cases) {
        // A valid date that appears in none of the rows, so any write to the moment by a refused
        // text is seen. The weekday's 9 serves the same end.
        const Moment before{2031, 5, 5, 5, 5, 5};
        Moment m = before;
        int weekday = 9;
        std::string error;
        EXPECT_FALSE(calendar::parse_datetime(c.text, &m, &error, c.weekday_allowed ? &weekday : nullptr))
            << c.text;
        EXPECT_EQ(error, c.reason) << c.text;
        EXPECT_EQ(text_of(m), text_of(before)) << c.text << ": a refused text sets nothing";
        EXPECT_EQ(weekday, 9) << c.text;
    }
}

}  // namespace
