// What the host's dsClockGet (platform/ds_clock.h) hands the program's DS
// variant: the record a test sets, or nothing. The test may set what a DS's
// own dsClockGet never returns (fields out of range, a false with a record
// filled in), for the front end's own checks.
#pragma once

#include <array>

#include "platform/types.h"

namespace host {

using DsClockRecord = std::array<u8, 7>;  // year, month, day, weekday, hour, minute, second

// From now on dsClockGet fills its record with `datetime` and returns
// `readable`.
void set_ds_clock(const DsClockRecord &datetime, bool readable = true);
// From now on dsClockGet returns false and leaves its record as it is (the
// state of a fresh process).
void no_ds_clock();
// dsClockGet's calls since the last set_ds_clock or no_ds_clock.
int ds_clock_reads();

}  // namespace host
