// GPIO access sequences as text, for comparing what a bus saw with what the
// clock protocol says it must see. One token per access: "ctrl=1", "dir=7",
// "data=5", "read" (what a read returned is not part of the sequence; a read
// of another register is "read dir" or "read ctrl"), and "settle" for a
// write's settle: chip select held high, after a data write that left it
// high, SETTLE_GAP_CYCLES or more before the next access. The clock
// operations are built here once, for the host and the end-to-end tests. A
// register's word is its name in the hardware manual without GPIO_, in
// small letters.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "bus_access.h"
#include "clock_chip_model.h"

namespace access_text {

using Accesses = std::vector<std::string>;

// Far longer than any phase of a bit (at most 250 cycles) and than an
// interrupt taken inside a transfer, far shorter than the settle (40,000 or
// more).
constexpr uint64_t SETTLE_GAP_CYCLES = 10000;
// Whether the time from one access to the next is a settle: long, and with
// chip select high (the last data write held it, pin 2).
bool is_settle(uint64_t gap_cycles, uint16_t last_data_written);

// ---- what a bus saw, as text ----
std::string register_word(chip_model::GpioRegister reg);  // "data", "dir", "ctrl"
// One token per access, as above, with "settle" before an access that comes
// a settle after the one before; an access elsewhere is "addrN=V" or "read
// addrN" (N and V in hex), an access of another width carries it
// ("data/8=5").
Accesses tokens(const std::vector<bus::BusAccess> &accesses);

Accesses ops(const std::string &text);          // "ctrl=1 data=1 data=5 dir=7"
Accesses data_writes(const std::string &text);  // "4 4 4 5" -> data=4 data=4 ...
// The bit cells of bits sent, in wire order: "0110 0011" (blanks ignored).
// Each bit d: three clock-low writes of 4 + 2d, then the clock-high 5 + 2d.
Accesses send_bits(const std::string &wire_bits);
Accesses send_command(uint8_t command);  // most significant bit first
Accesses send_data(uint8_t byte);        // least significant bit first
// n bytes received: per bit, five clock-low writes of 4, the clock-high 5,
// then the read.
Accesses receive_bytes(int n);
Accesses operator+(Accesses a, const Accesses &b);
int count(const Accesses &accesses, bool writes);  // the writes, or the reads (a settle is neither)

// ---- the clock operations, as the port must see them ----
// Every operation is its opening, its command, its payload and its closing.
//
// The opening of every operation but rtc_get: control 1, then the pins'
// opening.
Accesses opening();
// rtc_get's opening (rtc_enable always runs just before it): chip select low
// with the clock high, all pins driven, chip select low again, then high.
Accesses pins_opening();
// The closing of every operation: chip select low with the clock high,
// written twice.
Accesses closing();
// The data line turned to an input before bytes are received.
Accesses turn_to_receive();
// The settle of a write, between its last bit and its closing.
Accesses settle();
Accesses operation(const Accesses &opening, uint8_t command, const Accesses &payload);

Accesses rtc_enable_accesses();  // the status read
Accesses rtc_get_accesses();     // the date-time read
// The writes and the reset: each with its settle.
Accesses rtc_set_accesses(const chip_model::DateTime &bcd);
Accesses rtc_set_status_accesses(uint8_t status);
// The reset command: no payload, then the settle.
Accesses rtc_reset_accesses();
// A refresh, the editor's load, and the read-back in the frame after a
// save: rtc_enable, then rtc_get.
Accesses refresh_accesses();
// The frame of the editor's save: a fresh reading (rtc_enable, rtc_get);
// for a clock that needs it the reset and status 0x40; then the write.
Accesses save_accesses(const chip_model::DateTime &bcd, bool reset);

// A clock record from its fields, each in BCD (year 0..99).
chip_model::DateTime bcd(int year, int month, int day, int weekday, int hour, int minute, int second);

// The first difference, with some context, or success.
::testing::AssertionResult same_accesses(const Accesses &actual, const Accesses &expected);

}  // namespace access_text
