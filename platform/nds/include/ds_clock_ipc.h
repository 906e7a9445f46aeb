// How the ARM7 hands the DS clock's raw reading to the ARM9: through the IPC
// FIFO, one tagged word a byte, status 1 first (index 0), then the seven
// date-time bytes (indices 1 to 7), as the chip sent them. The ARM9 keeps a
// reading only when all eight words came in order; a word without the tag
// is dropped. Both CPUs' code includes this.
#pragma once

#include "../../common/ds_clock.h"
#include "platform/types.h"

enum : u32 {
    DS_CLOCK_WORD_TAG = 0xA5000000u,
    DS_CLOCK_WORD_TAG_MASK = 0xFFFF0000u,
    DS_CLOCK_WORD_INDEX_SHIFT = 8,
    DS_CLOCK_WORD_INDEX_MASK = 0xFFu,
    DS_CLOCK_WORD_BYTE_MASK = 0xFFu,
};

static inline u32 ds_clock_word(unsigned index, unsigned byte)
{
    return DS_CLOCK_WORD_TAG | index << DS_CLOCK_WORD_INDEX_SHIFT | (byte & DS_CLOCK_WORD_BYTE_MASK);
}

// The line at which the ARM7 starts each frame's reading: it takes under a
// millisecond, about 14 lines, so its words are in the FIFO before the
// vertical blank begins at line 192, where the ARM9 takes them.
enum { DS_CLOCK_READ_LINE = 160 };
