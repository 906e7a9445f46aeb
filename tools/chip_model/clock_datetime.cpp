/*
 * Turns the host's local time, or a date-time text, into the clock's BCD record or into a count of
 * seconds since 2000. The calendar module does the parsing and date arithmetic.
 */
#include "clock_datetime.h"

#include <ctime>
#include <stdexcept>

#include "calendar.h"

namespace chip_model {

namespace {

DateTime record_of(const std::tm &t)
{
    // tm_year counts from 1900, so 2024 is 124 and becomes 24; tm_mon counts from 0.
    return DateTime{to_bcd(t.tm_year % 100), to_bcd(t.tm_mon + 1), to_bcd(t.tm_mday), to_bcd(t.tm_wday),
                    to_bcd(t.tm_hour),         to_bcd(t.tm_min),     to_bcd(t.tm_sec)};
}

}  // namespace

DateTime local_datetime_now()
{
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    return record_of(local);
}

DateTime parse_datetime(const std::string &text)
{
    calendar::Moment moment;
    std::string error;
    if (!calendar::parse_datetime(text, &moment, &error))
        throw std::invalid_argument(error);
    const int64_t seconds = calendar::seconds_since_2000(moment);
    return datetime_at(seconds, calendar::weekday_of(seconds));
}

ClockCount local_count_at(int64_t now_ms)
{
    const std::time_t now = (std::time_t)(now_ms / 1000);
    std::tm local{};
    localtime_r(&now, &local);
    // Adding the zone's offset makes the count show local wall time, while at_ms stays in the
    // source's own time: 1234567 ms gives 1234000.
    const int64_t local_seconds = (int64_t)now + local.tm_gmtoff - calendar::UNIX_SECONDS_AT_2000;
    return ClockCount{calendar::within_century(local_seconds), local.tm_wday, (int64_t)now * 1000};
}

bool parse_datetime(const std::string &text, ClockCount *count, std::string *error)
{
    calendar::Moment moment;
    int weekday = -1;
    if (!calendar::parse_datetime(text, &moment, error, &weekday))
        return false;
    count->seconds = calendar::seconds_since_2000(moment);
    // -1 means the text named no weekday. On failure the function has already returned with count
    // untouched.
    count->weekday = weekday >= 0 ? weekday : calendar::weekday_of(count->seconds);
    count->at_ms = 0;
    return true;
}

}  // namespace chip_model
