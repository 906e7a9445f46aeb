// The serial clock's phases as the cartridge bus shows them: each one runs
// from the data write that moves the clock line (an edge) to the next write
// that moves it again. Only phases inside a transfer count: chip select high
// at both writes. Beside them, the chip-select edges: from chip select rising
// to the transfer's first clock edge, and from its last clock edge to chip
// select falling. Measured in the cycles of the bus log, so in console
// cycles when the log is the emulator tool's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "bus_decoder.h"

namespace bus {

struct ClockPhase {
    uint64_t cycles = 0;
    size_t edge = 0;  // index of the write that began it
};

struct ClockPhases {
    std::optional<ClockPhase> shortest_low, shortest_high;
    std::optional<ClockPhase> longest_low, longest_high;
    size_t lows = 0, highs = 0;  // phases measured
    // Chip select rising to the first clock edge; the last clock edge to
    // chip select falling (`edge` is the chip-select write, or the clock's).
    std::optional<ClockPhase> shortest_select, shortest_deselect;
    std::optional<ClockPhase> longest_select;
    // Every transfer's last clock edge to chip select falling, in the order
    // of the transfers (a write's settle shows here).
    std::vector<ClockPhase> deselects;
};

ClockPhases clock_phases(const std::vector<BusAccess> &accesses);

}  // namespace bus
