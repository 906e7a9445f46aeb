/*
 * Builds the clock's BCD record from calendar fields. The host's time is broken down in its local
 * zone, while a typed date-time is range-checked and passed through UTC functions, so no zone or
 * daylight saving can shift it; both end in the same conversion.
 */
#include "clock_datetime.h"

#include <cstdio>
#include <ctime>
#include <stdexcept>

namespace emu {

namespace {

chip_model::DateTime record_of(const std::tm &t)
{
    using chip_model::to_bcd;
    // tm_year counts from 1900 and tm_mon from 0: January 2024 is 124 and 0, which become 24 and
    // 1.
    return chip_model::DateTime{to_bcd(t.tm_year % 100), to_bcd(t.tm_mon + 1), to_bcd(t.tm_mday),
                                to_bcd(t.tm_wday),        to_bcd(t.tm_hour),    to_bcd(t.tm_min),
                                to_bcd(t.tm_sec)};
}

}  // namespace

chip_model::DateTime local_datetime_now()
{
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    return record_of(local);
}

chip_model::DateTime parse_datetime(const std::string &text)
{
    int y, mo, d, h, mi, s;
    char sep;
    if (std::sscanf(text.c_str(), "%d-%d-%d%c%d:%d:%d", &y, &mo, &d, &sep, &h, &mi, &s) != 7 ||
        (sep != ' ' && sep != 'T'))
        throw std::invalid_argument("date-time '" + text + "' is not YYYY-MM-DD hh:mm:ss");
    // The order matters: days_in_month is reached only with a year and month already known to be
    // in range.
    if (y < 2000 || y > 2099 || mo < 1 || mo > 12 || d < 1 ||
        d > chip_model::days_in_month(y - 2000, mo) || h < 0 || h > 23 || mi < 0 || mi > 59 || s < 0 ||
        s > 59)
        throw std::invalid_argument("date-time '" + text + "' is outside 2000-2099 or not a date");
    std::tm t{};
    t.tm_year = y - 1900;
    t.tm_mon = mo - 1;
    t.tm_mday = d;
    t.tm_hour = h;
    t.tm_min = mi;
    t.tm_sec = s;
    const std::time_t at = timegm(&t);  // normalises and fills the weekday
    std::tm check{};
    gmtime_r(&at, &check);
    return record_of(check);
}

}  // namespace emu
