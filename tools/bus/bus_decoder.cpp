#include "bus_decoder.h"

namespace emu {

namespace {

constexpr uint8_t PIN_SCK = 1, PIN_SIO = 2, PIN_CS = 4;

}  // namespace

std::vector<BusTransfer> decode_transfers(const std::vector<BusAccess> &accesses)
{
    std::vector<BusTransfer> transfers;
    // Levels of the last data write; the port powers up with all pins low.
    uint8_t latch = 0;
    bool open = false;
    uint8_t shift = 0;
    int bits = 0;
    // Accesses between two transfers (control and direction writes, the
    // chip-select drop) belong to the opening of the next one, but for the
    // closing of the one before.
    size_t unclaimed = 0;
    bool closing = false;  // the last write closed a transfer

    auto take_bit = [&](BusTransfer &t, int bit, size_t i) {
        t.last_access = i;
        unclaimed = i + 1;
        ++t.payload_bits;
        shift = (uint8_t)(shift | (bit << bits));
        if (++bits == 8) {
            t.data.push_back(shift);
            shift = 0;
            bits = 0;
        }
    };

    for (size_t i = 0; i < accesses.size(); ++i) {
        const BusAccess &a = accesses[i];
        if (a.width != 16 || (a.address & ~1u) != GPIO_DATA_ADDRESS) {
            closing = false;
            continue;
        }
        if (a.write) {
            const uint8_t was = latch;
            latch = (uint8_t)(a.value & 0xF);
            if (closing && latch == was) {
                transfers.back().last_access = i;
                unclaimed = i + 1;
                closing = false;
                continue;
            }
            closing = false;
            if (!(was & PIN_CS) && (was & PIN_SCK) && (latch & PIN_CS) && (latch & PIN_SCK)) {
                transfers.emplace_back();
                transfers.back().first_access = unclaimed;
                transfers.back().last_access = i;
                unclaimed = i + 1;
                open = true;
                shift = 0;
                bits = 0;
                continue;
            }
            if (open && !(latch & PIN_CS)) {
                open = false;
                closing = true;
                transfers.back().last_access = i;
                unclaimed = i + 1;
                continue;
            }
            const bool rising = !(was & PIN_SCK) && (latch & PIN_SCK);
            if (!open || !rising)
                continue;
            BusTransfer &t = transfers.back();
            const int bit = (latch & PIN_SIO) ? 1 : 0;
            if (t.command_bits < 8) {
                t.command = (uint8_t)((t.command << 1) | bit);
                ++t.command_bits;
                t.last_access = i;
                unclaimed = i + 1;
            } else if (!t.is_read()) {
                take_bit(t, bit, i);
            }
        } else {
            closing = false;
            if (open && transfers.back().command_bits == 8 && transfers.back().is_read())
                take_bit(transfers.back(), (a.value >> 1) & 1, i);
        }
    }
    return transfers;
}

}  // namespace emu
