// Test equipment: the clock's date-time from the host's local time or from
// text, as a count (what the tools give the chip model) or as the BCD record
// (for the tests that hand the chip a record of their own).
#pragma once

#include <string>

#include "clock_chip_model.h"

namespace chip_model {

// Host local time now, as the clock's BCD record (weekday 0 = Sunday).
DateTime local_datetime_now();
// A date-time text as the calendar takes it, without a weekday, as a BCD
// record with the calendar's weekday. Throws std::invalid_argument with the
// calendar's reason.
DateTime parse_datetime(const std::string &text);

// Host local time at now_ms (ms since 1970) as a count: the second it is in,
// its weekday (0 = Sunday) and the wall time at which that second began.
ClockCount local_count_at(int64_t now_ms);
// A date-time text as the calendar takes it, with an optional weekday 0..6
// after it (without one, the date's, 0 = Sunday), as a count whose at_ms is
// left 0 for the caller to set. False with the calendar's reason.
bool parse_datetime(const std::string &text, ClockCount *count, std::string *error);

}  // namespace chip_model
