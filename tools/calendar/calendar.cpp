/*
 * Converts between dates, counts of seconds since 2000-01-01 00:00:00 and weekdays, and reads
 * date-time text into a checked date. Counting forward and back both take their month lengths from
 * days_in_month, which rests on is_leap_year. weekday_of wraps its count into the century and
 * leaves the step from the first day to weekday_after. No state is kept between calls.
 */
#include "calendar.h"

namespace calendar {

namespace {

int days_in_year(int year)
{
    return is_leap_year(year) ? 366 : 365;
}

// Reads exactly `width` decimal digits at text[*pos].
bool digits(const std::string &text, size_t *pos, int width, int *value)
{
    // *value is written only once all digits are read, but *pos stays where the reading stopped,
    // so a caller must give up on failure.
    int v = 0;
    for (int i = 0; i < width; ++i, ++*pos) {
        if (*pos >= text.size() || text[*pos] < '0' || text[*pos] > '9')
            return false;
        v = v * 10 + (text[*pos] - '0');
    }
    *value = v;
    return true;
}

// A mismatch leaves *pos alone, which lets parse_datetime try a 'T' where it found no space.
bool expect(const std::string &text, size_t *pos, char c)
{
    if (*pos >= text.size() || text[*pos] != c)
        return false;
    ++*pos;
    return true;
}

}  // namespace

bool operator==(const Moment &a, const Moment &b)
{
    return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour &&
           a.minute == b.minute && a.second == b.second;
}

bool is_leap_year(int year)
{
    return year % 4 == 0;
}

int days_in_month(int year, int month)
{
    static const int DAYS[13] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12)
        return 0;
    return month == 2 && is_leap_year(year) ? 29 : DAYS[month];
}

int64_t seconds_since_2000(const Moment &m)
{
    // 2024-06-15 14:30:00 is 24 * 365 + 27 / 4 = 8766 days, 152 for January to May and 14 in June;
    // 8932 days and 52200 seconds make 771777000. The division by 4 repeats the rule of
    // is_leap_year, so the two must change together.
    const int years = m.year - FIRST_YEAR;
    int64_t days = (int64_t)years * 365 + (years + 3) / 4;  // a leap day in each year begun since 2000
    for (int month = 1; month < m.month; ++month)
        days += days_in_month(m.year, month);
    days += m.day - 1;
    return days * SECONDS_PER_DAY + m.hour * 3600 + m.minute * 60 + m.second;
}

Moment moment_at(int64_t seconds)
{
    int64_t days = seconds / SECONDS_PER_DAY;
    const int in_day = (int)(seconds % SECONDS_PER_DAY);
    Moment m;
    // Whole years come off first, then whole months. Day 59 of 2000 loses January's 31, and the 28
    // left are fewer than February's 29, which gives 29 February.
    while (days >= days_in_year(m.year))
        days -= days_in_year(m.year++);
    while (days >= days_in_month(m.year, m.month))
        days -= days_in_month(m.year, m.month++);
    m.day = (int)days + 1;
    m.hour = in_day / 3600;
    m.minute = in_day / 60 % 60;
    m.second = in_day % 60;
    return m;
}

int64_t within_century(int64_t seconds)
{
    // C++ gives a negative count a negative remainder: -1 stays -1, and adding the century makes
    // it the last second. The second remainder brings counts that were not negative back into
    // range.
    return (seconds % SECONDS_IN_CENTURY + SECONDS_IN_CENTURY) % SECONDS_IN_CENTURY;
}

int weekday_of(int64_t seconds)
{
    return weekday_after(WEEKDAY_2000_01_01, 0, within_century(seconds));
}

int weekday_after(int weekday, int64_t earlier, int64_t later)
{
    const int64_t days = later / SECONDS_PER_DAY - earlier / SECONDS_PER_DAY;
    return (int)(((weekday + days) % 7 + 7) % 7);
}

bool parse_datetime(const std::string &text, Moment *moment, std::string *error, int *weekday)
{
    *error = "the date-time \"" + text + "\" is not YYYY-MM-DD HH:MM:SS" + (weekday ? " [weekday 0-6]" : "");
    // The format reason is already in *error, so a malformed text needs only the return.
    size_t pos = 0;
    Moment m;
    if (!digits(text, &pos, 4, &m.year) || !expect(text, &pos, '-') || !digits(text, &pos, 2, &m.month) ||
        !expect(text, &pos, '-') || !digits(text, &pos, 2, &m.day))
        return false;
    if (!(expect(text, &pos, ' ') || expect(text, &pos, 'T')))
        return false;
    if (!digits(text, &pos, 2, &m.hour) || !expect(text, &pos, ':') || !digits(text, &pos, 2, &m.minute) ||
        !expect(text, &pos, ':') || !digits(text, &pos, 2, &m.second))
        return false;
    // -1 means no weekday was given, and it passes the range check below.
    int day_of_week = -1;
    if (pos < text.size()) {
        if (!weekday || !expect(text, &pos, ' ') || !digits(text, &pos, 1, &day_of_week) || pos != text.size())
            return false;
    }
    if (m.year < FIRST_YEAR || m.year > LAST_YEAR) {
        *error = "the year must be " + std::to_string(FIRST_YEAR) + ".." + std::to_string(LAST_YEAR) +
                 " (the clock keeps two digits)";
        return false;
    }
    if (m.month < 1 || m.month > 12 || m.day < 1 || m.day > days_in_month(m.year, m.month) || m.hour > 23 ||
        m.minute > 59 || m.second > 59) {
        *error = "the date-time \"" + text + "\" does not exist";
        return false;
    }
    if (day_of_week > 6) {
        *error = "the weekday must be 0..6";
        return false;
    }
    *moment = m;
    if (weekday)
        *weekday = day_of_week;
    error->clear();
    return true;
}

}  // namespace calendar
