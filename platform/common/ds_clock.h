// The DS's own clock (its S-35180 chip, read by the ARM7) as a reading the
// ARM9 can trust: the words the ARM7 hands over put together, and the raw
// bytes decoded, both pure, with no hardware behind them, so the host's
// tests run them on every case.
#pragma once

#include "platform/types.h"

enum {
    // Status 1, then the date-time record as the chip sends it.
    DS_CLOCK_RAW_STATUS = 0,
    DS_CLOCK_RAW_DATETIME = 1,
    DS_CLOCK_DATETIME_LEN = 7,  // year, month, day, weekday, hour, minute, second
    DS_CLOCK_RAW_LEN = DS_CLOCK_RAW_DATETIME + DS_CLOCK_DATETIME_LEN,
};

// Status 1 bits (the chip's documentation): the hour mode, and the flags the
// chip raises when its supply dropped or failed (the date and time are then
// not to be trusted).
enum {
    DS_CLOCK_STATUS_24H = 1 << 1,
    DS_CLOCK_STATUS_POWER_LOW = 1 << 6,
    DS_CLOCK_STATUS_POWER_OFF = 1 << 7,
};

// The hour byte: bits 0-5 the hour in BCD, bit 6 PM (in 12-hour mode the
// only sign of the afternoon, and 12 o'clock reads 00; in 24-hour mode the
// chip sets it itself from 12 to 23). Bit 7 is no digit either.
enum {
    DS_CLOCK_HOUR_DIGITS = 0x3F,
    DS_CLOCK_HOUR_PM = 1 << 6,
    DS_CLOCK_DAY_DIGITS = 0x3F,
};

// Decodes raw[0..DS_CLOCK_RAW_LEN-1] (status 1, then year, month, day,
// weekday, hour, minute, second in BCD) into datetime[0..6] in binary, in the
// same order, the hour 0..23; returns true. Returns false, and leaves
// datetime as it was, for a reading that is no date and time: a power flag
// raised, a digit above 9, or a field out of its range (year 0..99, month
// 1..12, day 1..31, weekday 0..6, hour 0..23 or 0..11 in 12-hour mode,
// minute and second 0..59). Whether the day exists in its month is the
// caller's to check.
bool ds_clock_decode(const u8 *raw, u8 *datetime);

// The words that carry a reading from the ARM7 to the ARM9 (through the IPC
// FIFO): one a byte, DS_CLOCK_WORD_TAG | index << 8 | byte, index 0 for
// status 1 and 1 to 7 for the date-time bytes, in that order.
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

// A reading as its words come in (zero-initialised to start).
struct DsClockWords {
    u8 raw[DS_CLOCK_RAW_LEN];
    unsigned next;  // the index the next word should carry
};

// Takes one word. Returns true when it completed a reading, which is then in
// words.raw (until the next word). A reading counts only when its eight words
// came in order: a word 0 always starts afresh, and a word without the tag or
// out of order drops the reading under way, so two readings are never mixed.
bool ds_clock_take_word(DsClockWords &words, u32 word);
