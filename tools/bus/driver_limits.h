// What the bus must show of the program, in console cycles: the bounds the
// tests and the bench hold the clock driver and the frames to. Written apart
// from the driver's own constants (source/cart_clock.h), so that a wrong
// constant there fails against them.
#pragma once

#include <cstdint>

#include "platform/bus_facts.h"

namespace bus {

// The games' pace: every phase of the serial clock inside a transfer at
// least 100 console cycles (about 6 us; their driver makes about 100 to
// 150), and at most 250.
constexpr uint64_t PHASE_SHORTEST = 100;
constexpr uint64_t PHASE_LONGEST = 250;
// A write's settle, and the reset's, from its last bit to chip select
// falling: at least what an EZ-Flash Omega-like cart needs (agbabi found
// about 39,000 enough), and no longer than the save's frame can afford.
constexpr uint64_t SETTLE_SHORTEST = 40000;
constexpr uint64_t SETTLE_LONGEST = 50000;
// No frame's work but the save's may take more than half the vertical
// blank, so that its drawing ends inside the blank; the save's frame, which
// draws first and then makes the reset and three settles at the most (at
// most SETTLE_LONGEST each) and the transfers, at most 200,000.
constexpr uint64_t FRAME_WORK_LIMIT = VBLANK_CYCLES / 2;  // 41,888
constexpr uint64_t SAVE_FRAME_LIMIT = 200000;

}  // namespace bus
