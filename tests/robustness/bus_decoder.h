// Reads the clock transfers back out of the program's accesses to the
// cartridge GPIO port, as a logic analyser on the three pins would: from the
// values written to and read from the data register alone. It knows nothing
// of the program or of the chip, so it sees what the program sent and
// received even with no cartridge in the slot.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace robustness {

enum class PortRegister : uint8_t { Data, Direction, Control };

struct PortAccess {
    PortRegister reg;
    bool write;
    uint16_t value;
};

struct BusTransfer {
    uint8_t command = 0;
    int command_bits = 0;        // 8 once the command byte is complete
    std::vector<uint8_t> bytes;  // payload, complete bytes only
    int payload_bits = 0;        // all payload bits, complete bytes or not
    size_t first_access = 0;     // index of the write that opened it

    bool is_read() const { return command & 1; }
};

// Chip select rising with the clock high opens a transfer; chip select
// falling ends it. Command bits are taken on rising clock edges, most
// significant first; after a read command every read of the data register
// is a payload bit, after a write command every rising edge is, least
// significant bit first.
std::vector<BusTransfer> decode_transfers(const std::vector<PortAccess> &accesses);

}  // namespace robustness
