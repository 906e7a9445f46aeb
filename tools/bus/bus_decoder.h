// Test equipment: the clock transfers read back out of the program's
// accesses to the cartridge GPIO port, as a logic analyser on the three pins
// would: from the values written to and read from the data register alone.
// It knows nothing of the program or of the emulator, and of the chip model
// only which register an address is, so it serves the emulator tool and the
// host build alike, and it sees what the program sent and received even
// with no cartridge in the slot.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "bus_access.h"

namespace bus {

// The clock transfers the program made, decoded from the bus: one entry per
// opening (a data write that raises chip select with the clock high, after
// one that dropped it), with the command byte (MSB first, sampled at each
// clock-high write) and the data bytes (LSB first: sent at clock-high writes
// of a write command, received at the reads of a read command). A falling
// chip select ends a transfer: its accesses run from its opening to its
// closing, the write that drops chip select and the same write once more
// right after it (the games' closing writes it twice). This is the
// program's side of the wire, the values it wrote to the data register; the
// chip sees only the pins that the direction register makes outputs.
struct BusTransfer {
    uint8_t command = 0;
    int command_bits = 0;       // 8 once the command byte is complete
    std::vector<uint8_t> data;  // complete bytes only
    int payload_bits = 0;       // all data bits, complete bytes or not
    size_t first_access = 0;    // index in the access list
    size_t last_access = 0;

    bool is_read() const { return command & 1; }
};
std::vector<BusTransfer> decode_transfers(const std::vector<BusAccess> &accesses);

}  // namespace bus
