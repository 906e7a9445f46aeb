// The DS clock's raw reading decoded (ds_clock.h). The chip's register map
// and bits are GBATEK's "DS Real-Time Clock (RTC)"; the checks are ours:
// nothing that is not a date and time in BCD gets through.
#include "ds_clock.h"

namespace {

// A BCD byte as 0..99, or -1 when a nibble is above 9.
int bcd(unsigned b)
{
    const unsigned tens = b >> 4, ones = b & 0x0F;
    if (tens > 9 || ones > 9)
        return -1;
    return (int)(tens * 10 + ones);
}

// A field in [lo, hi], or -1.
int field(unsigned b, int lo, int hi)
{
    const int v = bcd(b);
    return (v < lo || v > hi) ? -1 : v;
}

enum { YEAR, MONTH, DAY, WEEKDAY, HOUR, MINUTE, SECOND };

}  // namespace

bool ds_clock_decode(const u8 *raw, u8 *datetime)
{
    const unsigned status = raw[DS_CLOCK_RAW_STATUS];
    if (status & (DS_CLOCK_STATUS_POWER_LOW | DS_CLOCK_STATUS_POWER_OFF))
        return false;
    const u8 *record = raw + DS_CLOCK_RAW_DATETIME;

    const unsigned hour_byte = record[HOUR];
    int hour;
    if (status & DS_CLOCK_STATUS_24H) {
        hour = field(hour_byte & DS_CLOCK_HOUR_DIGITS, 0, 23);
    } else {
        hour = field(hour_byte & DS_CLOCK_HOUR_DIGITS, 0, 11);
        if (hour >= 0 && (hour_byte & DS_CLOCK_HOUR_PM))
            hour += 12;
    }
    const int values[DS_CLOCK_DATETIME_LEN] = {
        field(record[YEAR], 0, 99),
        field(record[MONTH], 1, 12),
        field(record[DAY] & DS_CLOCK_DAY_DIGITS, 1, 31),
        field(record[WEEKDAY], 0, 6),
        hour,
        field(record[MINUTE], 0, 59),
        field(record[SECOND], 0, 59),
    };
    for (int v : values)
        if (v < 0)
            return false;
    for (int i = 0; i < DS_CLOCK_DATETIME_LEN; ++i)
        datetime[i] = (u8)values[i];
    return true;
}

bool ds_clock_take_word(DsClockWords &words, u32 word)
{
    const unsigned index = (word >> DS_CLOCK_WORD_INDEX_SHIFT) & DS_CLOCK_WORD_INDEX_MASK;
    if ((word & DS_CLOCK_WORD_TAG_MASK) != DS_CLOCK_WORD_TAG || (index != 0 && index != words.next)) {
        words.next = 0;
        return false;
    }
    words.raw[index] = (u8)(word & DS_CLOCK_WORD_BYTE_MASK);
    words.next = index + 1;
    if (words.next < DS_CLOCK_RAW_LEN)
        return false;
    words.next = 0;
    return true;
}
