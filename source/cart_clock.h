// Cartridge clock driver: the S-3511 real-time clock behind the cartridge's
// GPIO port, driven bit by bit.
//
// A date-time record is seven bytes in the clock's order: year, month, day,
// weekday, hour, minute, second. rtc_get delivers it as the chip sends it
// (BCD; bits 7-6 of day and hour are flags, not digits); rtc_set takes it in
// binary (0..99 a byte) and converts it itself.
#pragma once

#include "platform/bus_facts.h"
#include "platform/types.h"

// Pins of the GPIO port (bits of GPIO_DATA and GPIO_DIR).
enum {
    RTC_SCK = GPIO_PIN_SCK,
    RTC_SIO = GPIO_PIN_SIO,
    RTC_CS = GPIO_PIN_CS,  // high for the whole transfer
};

// GPIO_DIR values: all pins driven while sending, SIO an input while receiving.
enum {
    RTC_DIR_SEND = RTC_CS | RTC_SIO | RTC_SCK,  // 7
    RTC_DIR_RECEIVE = RTC_CS | RTC_SCK,         // 5
};

// Command bytes: fixed code 0110, register select, then 1 = read / 0 = write.
enum {
    RTC_CMD_RESET = 0x60,  // no data: status 0, 2000-01-01 00:00:00
    RTC_CMD_STATUS_WRITE = 0x62,
    RTC_CMD_STATUS_READ = 0x63,
    RTC_CMD_DATETIME_WRITE = 0x64,
    RTC_CMD_DATETIME_READ = 0x65,
};

// Status register bits.
enum {
    RTC_STATUS_POWER = 0x80,  // power was lost: the date and time mean nothing
    RTC_STATUS_24H = 0x40,
    RTC_STATUS_INTAE = 0x20,
    RTC_STATUS_INTME = 0x08,
    RTC_STATUS_INTFE = 0x02,
};

// The date-time record.
enum {
    RTC_YEAR = 0,
    RTC_MONTH = 1,
    RTC_DAY = 2,
    RTC_WEEKDAY = 3,
    RTC_HOUR = 4,
    RTC_MINUTE = 5,
    RTC_SECOND = 6,
    RTC_DATETIME_LEN = 7,
};
// Day and hour carry flags in bits 7-6; only these bits are digits.
enum { RTC_DAY_HOUR_DIGITS = 0x3F };
// In 12-hour mode (status bit 6 clear) the hour byte holds 00..11 and this
// flag; 12 o'clock is 00.
enum { RTC_HOUR_PM = 0x80 };
// Bit 7 of the second byte: the chip's test-mode flag.
enum { RTC_SECOND_TEST = 0x80 };

// A binary value 0..99 as two BCD digits: d + 6 * (d / 10), kept to eight
// bits. (d * 205) >> 11 equals d / 10 for every byte and needs no division
// routine.
static inline u8 rtc_bcd(unsigned d)
{
    return (u8)(d + 6 * ((d * 205) >> 11));
}

// The pace of the serial clock: every phase inside a transfer (clock low,
// clock high, chip select's rise to the first clock edge, the last clock
// edge to chip select's fall) holds the port still at least this many
// console cycles (5.96 us), the games' own pace (their driver makes about
// 100 to 150 a phase). The accesses around the wait add a little; a phase
// stays under 250.
enum { RTC_PHASE_CYCLES = 100 };

// The settle after a write's last bit, and after the reset's: chip select
// and the clock held high this many console cycles before the closing, for
// flash carts that pass each command on to a clock of their own (agbabi
// found about 39,000 cycles enough for the EZ-Flash Omega). With the last
// phase before it, kept between 40,000 and 50,000.
enum { RTC_SETTLE_CYCLES = 45000 };

// The status byte as last read by rtc_enable (0 until then).
extern int check_val;

// Every clock operation opens its own transfer and closes it (chip select
// low) before it returns.

// Makes the port readable and reads the status register into check_val.
void rtc_enable(void);
// The reset command, as the games send it: status 0 (12-hour mode), the
// clock at 2000-01-01 00:00:00. It holds chip select high for the settle
// before its closing, as the writes do.
void rtc_reset(void);
// Writes the status register (bits 6, 5, 3 and 1 are writable). Like
// rtc_set, it holds chip select high for the settle before its closing.
void rtc_set_status(int v);
// Bit 6 of check_val (the 12/24-hour flag): 64 or 0.
int rtc_check(void);
// Reads the date-time record (BCD, as received) into data[0..6]. Returns 0.
int rtc_get(u8 *data);
// Converts data[0..6] (binary, 0..99 each) to BCD and writes it to the clock.
void rtc_set(const u8 *data);

// The byte-level link that the clock operations are built on. Each returns
// with chip select and clock high.
void rtc_cmd(int v);   // command byte, most significant bit first
void rtc_data(int v);  // data byte, least significant bit first
int rtc_read(void);    // data byte, least significant bit first
