// Test equipment: the calendar of the clock's century, 2000 to 2099, for the
// chip model, the emulator tool and the player: seconds since 2000, the
// weekday, and the date-time text the tools take. The clock keeps two digits
// of the year; within them every fourth year is a leap year, 2000 included.
// The program keeps its own month table: it runs on the console.
#pragma once

#include <cstdint>
#include <string>

namespace calendar {

constexpr int FIRST_YEAR = 2000;
constexpr int LAST_YEAR = 2099;
constexpr int64_t SECONDS_PER_DAY = 86400;
constexpr int64_t DAYS_IN_CENTURY = 36525;  // 100 years, 25 of them leap years
constexpr int64_t SECONDS_IN_CENTURY = DAYS_IN_CENTURY * SECONDS_PER_DAY;
constexpr int WEEKDAY_2000_01_01 = 6;  // a Saturday, counting 0 = Sunday
// The host's time (seconds since 1970, UTC) at 2000-01-01 00:00:00.
constexpr int64_t UNIX_SECONDS_AT_2000 = 946684800;

// A date and time in plain numbers, the year in full.
struct Moment {
    int year = FIRST_YEAR;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
};
bool operator==(const Moment &a, const Moment &b);

// By the clock's rule, every fourth year: right for 2000..2099 (2100, which
// is not one, lies past the clock's range).
bool is_leap_year(int year);
// 0 for a month that is none (0, 13 and above).
int days_in_month(int year, int month);

// No checks: a day past its month's end counts on into the next month, as
// the chip takes 31 April for 1 May.
int64_t seconds_since_2000(const Moment &moment);
// The moment of a count within the century (0 to SECONDS_IN_CENTURY - 1).
Moment moment_at(int64_t seconds);
// Any count brought into the century: 2099 runs on into 2000.
int64_t within_century(int64_t seconds);
// The weekday the calendar gives a count, 0 = Sunday.
int weekday_of(int64_t seconds);
// The weekday a clock shows at `later` that showed `weekday` at `earlier`
// (counts not wrapped at the century): it moves on at each midnight between,
// the century's last included. A clock's weekday is whatever was written.
int weekday_after(int weekday, int64_t earlier, int64_t later);

// "YYYY-MM-DD HH:MM:SS" (a T may stand for the space), a year 2000..2099,
// each field its digits exactly. With `weekday`, a space and a weekday 0..6
// may follow (*weekday -1 when none does); without, nothing may. On an
// error returns false with a one-line reason.
bool parse_datetime(const std::string &text, Moment *moment, std::string *error, int *weekday = nullptr);

}  // namespace calendar
