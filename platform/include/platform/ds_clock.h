// The DS's own clock, for the DS build's front end (KESTRIN_DS): the DS
// platform reads it on the ARM7; the host's DS variant hands in a test's.
#pragma once

#include "platform/types.h"

// The DS's own clock as read this frame: fills datetime[0..6] in the
// record's order (year 0..99, month, day, weekday, hour 0..23, minute,
// second), binary, and returns true; false when it could not be read.
bool dsClockGet(u8 *datetime);
