#include "clock_datetime.h"

#include <ctime>
#include <stdexcept>

#include "calendar.h"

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
    calendar::Moment moment;
    std::string error;
    if (!calendar::parse_datetime(text, &moment, &error))
        throw std::invalid_argument(error);
    const int64_t seconds = calendar::seconds_since_2000(moment);
    return chip_model::datetime_at(seconds, calendar::weekday_of(seconds));
}

}  // namespace emu
