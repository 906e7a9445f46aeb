// The virtual cartridge's state and its text. This promises: what
// format_state writes, parse_state reads back unchanged; parse_state takes
// only a whole, well-formed state (a file cut short, or with anything
// unknown, out of range or twice, is refused with the reason). It touches
// no file: where the text lives is the store's (state_store.h).
//
//   # Kestrin player: the virtual cartridge in the slot
//   format 1
//   title 4b45535452494e2044454d4f     CART_TITLE_LEN bytes, hex
//   status 40                          the clock's status register, hex
//   clock-seconds 771777000            the clock, in seconds since 2000
//   clock-weekday 6                    its weekday at that second
//   clock-at 1718461800123             host wall time (ms since 1970) at
//   end                                which the clock showed that second
//
// The clock runs on between runs: on loading it has advanced by the wall time
// that passed since clock-at. Lines may come in any order; "end" comes last,
// so a file cut short is told from a complete one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "clock_chip_model.h"

namespace play {

constexpr uint8_t STATUS_FRESH = 0x40;  // 24-hour mode, power flag clear
constexpr uint8_t STATUS_POWER_FLAG = 0x80;

// The text's first line; with "format N" after it, the state header.
constexpr const char *STATE_HEADER_LINE = "# Kestrin player: the virtual cartridge in the slot";
constexpr size_t MAX_STATE_BYTES = 4096;  // a real state file is under 200

struct CartState {
    chip_model::CartTitle title{};
    uint8_t status = STATUS_FRESH;
    // The clock in the chip model's own count: the second (since
    // 2000-01-01 00:00:00, within the calendar's century), its weekday 0..6,
    // and the host wall time (ms since 1970) at which it began.
    chip_model::ClockCount clock;

    bool operator==(const CartState &o) const;
};

// Host wall time in ms since 1970.
int64_t wall_ms();

// A fresh cartridge: the default title and a clock at the host's local time
// (its weekday counted with 0 = Sunday), power flag clear.
CartState fresh_cart(int64_t now_ms);
extern const chip_model::CartTitle DEFAULT_TITLE;

std::string format_state(const CartState &state);
// Parses a state file's text. On failure returns false and says why in *why
// (without the file's name).
bool parse_state(const std::string &text, CartState *state, std::string *why);

// True when the text begins with the state header (STATE_HEADER_LINE, then
// "format N" for any number N), whatever follows: the mark of a file of the
// player's own, even one that does not parse.
bool begins_with_state_header(const std::string &text);

}  // namespace play
