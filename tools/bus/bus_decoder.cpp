/*
 * Rebuilds the transfers in one pass over the access list, carrying the pin levels of the last
 * data write along. A data write is tried in a fixed order: the repeat of a closing, an opening, a
 * closing, then a clock rise that brings a bit. Bits fill the command first, and its lowest bit
 * then decides whether the data bits come from writes or from reads.
 */
#include "bus_decoder.h"

#include "platform/bus_facts.h"

namespace bus {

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

    // The third bit of a byte goes in as bit << 2, and the byte is stored at its eighth; a
    // transfer that ends sooner shows its odd bits in payload_bits only.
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
        if (!is_data_access(a)) {
            closing = false;
            continue;
        }
        if (a.write) {
            const uint8_t was = latch;
            latch = (uint8_t)(a.value & GPIO_LATCH_BITS);
            // Only an unchanged write directly after the closing joins that transfer; after any
            // access in between, it is left for the next opening to claim.
            if (closing && latch == was) {
                transfers.back().last_access = i;
                unclaimed = i + 1;
                closing = false;
                continue;
            }
            closing = false;
            if (!(was & GPIO_PIN_CS) && (was & GPIO_PIN_SCK) && (latch & GPIO_PIN_CS) && (latch & GPIO_PIN_SCK)) {
                transfers.emplace_back();
                transfers.back().first_access = unclaimed;
                transfers.back().last_access = i;
                unclaimed = i + 1;
                open = true;
                shift = 0;
                bits = 0;
                continue;
            }
            // Tested before the clock edge, so a write that drops chip select and raises the clock
            // closes without adding a bit.
            if (open && !(latch & GPIO_PIN_CS)) {
                open = false;
                closing = true;
                transfers.back().last_access = i;
                unclaimed = i + 1;
                continue;
            }
            const bool rising = !(was & GPIO_PIN_SCK) && (latch & GPIO_PIN_SCK);
            if (!open || !rising)
                continue;
            BusTransfer &t = transfers.back();
            const int bit = (latch & GPIO_PIN_SIO) ? 1 : 0;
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
            // The direction bit arrives last, so is_read() means nothing until all eight command
            // bits are in.
            if (open && transfers.back().command_bits == 8 && transfers.back().is_read())
                take_bit(transfers.back(), (a.value & GPIO_PIN_SIO) ? 1 : 0, i);
        }
    }
    return transfers;
}

}  // namespace bus
