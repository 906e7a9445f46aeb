// How the ARM7 hands the DS clock's raw reading to the ARM9: through the IPC
// FIFO, in the tagged words of platform/common/ds_clock.h, status 1 first,
// then the seven date-time bytes as the chip sent them; once a frame, at a
// fixed line. Both CPUs' code includes this.
#pragma once

#include "../../common/ds_clock.h"

// The line at which the ARM7 starts each frame's reading: it takes under a
// millisecond, about 14 lines, so its words are in the FIFO before the
// vertical blank begins at line 192, where the ARM9 takes them.
enum { DS_CLOCK_READ_LINE = 160 };
