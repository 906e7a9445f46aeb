// Test equipment: the clock's BCD date-time record from the host, its local
// time now or a date-time given as text.
#pragma once

#include <string>

#include "clock_chip_model.h"

namespace emu {

// Host local time now, as the clock's BCD record (weekday 0 = Sunday).
chip_model::DateTime local_datetime_now();
// A date-time text as the calendar takes it, without a weekday, as a BCD
// record with the calendar's weekday. Throws std::invalid_argument with the
// calendar's reason.
chip_model::DateTime parse_datetime(const std::string &text);

}  // namespace emu
