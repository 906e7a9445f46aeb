// A state with every field away from its default, and a fixed "now", for
// the state's tests.
#pragma once

#include <cstdint>

#include "state_format.h"

namespace play_test {

constexpr int64_t NOW_MS = 1718461800000;  // 2024-06-15 14:30:00 UTC, a Saturday

// The title holds bytes a text format could trip on: NUL, a line feed, 0xFF,
// escape and DEL.
inline play::CartState sample()
{
    play::CartState s;
    s.title = {'P', 'K', 'M', 'N', 0x00, '\n', 0xFF, 0x1B, 'a', 'b', 'c', 0x7F};
    s.status = 0xC2;
    s.clock.seconds = 771690630;
    s.clock.weekday = 5;
    s.clock.at_ms = 1718461800123;
    return s;
}

}  // namespace play_test
