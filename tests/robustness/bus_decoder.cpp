/*
 * Replays the data-register accesses in order, remembering the last written pin levels so that
 * edges appear as differences between successive writes. Writes open, clock and close a transfer;
 * reads only sample payload. Both directions pack bits through the same helper, and a final pass
 * drops unfinished bytes.
 */
#include "bus_decoder.h"

namespace robustness {

namespace {

enum : uint16_t {
    PIN_SCK = 1 << 0,
    PIN_SIO = 1 << 1,
    PIN_CS = 1 << 2,
};

void take_payload_bit(BusTransfer &t, bool bit)
{
    // Bits 1, 0, 1 build 0x05: the third has in_byte 2, so it adds 4.
    const int in_byte = t.payload_bits % 8;
    if (in_byte == 0)
        t.bytes.push_back(0);
    if (bit)
        t.bytes.back() = (uint8_t)(t.bytes.back() | (1 << in_byte));
    ++t.payload_bits;
}

}  // namespace

std::vector<BusTransfer> decode_transfers(const std::vector<PortAccess> &accesses)
{
    std::vector<BusTransfer> transfers;
    // Levels of the last data write; the port powers up with all pins low.
    uint16_t pins = 0;
    bool open = false;

    for (size_t i = 0; i < accesses.size(); ++i) {
        const PortAccess &a = accesses[i];
        if (a.reg != PortRegister::Data)
            continue;
        if (!a.write) {
            if (open) {
                BusTransfer &t = transfers.back();
                if (t.command_bits == 8 && t.is_read())
                    take_payload_bit(t, a.value & PIN_SIO);
            }
            continue;
        }
        const uint16_t was = pins;
        // Updated before any early exit, so writes outside a transfer still count towards the next
        // edge.
        pins = a.value;
        const bool cs_rose = !(was & PIN_CS) && (pins & PIN_CS);
        if (open && !(pins & PIN_CS)) {
            open = false;
            continue;
        }
        if (!open) {
            // SCK must be high on both sides, so the opening write is never itself a clock edge.
            if (cs_rose && (was & PIN_SCK) && (pins & PIN_SCK)) {
                open = true;
                transfers.emplace_back();
                transfers.back().first_access = i;
            }
            continue;
        }
        if ((was & PIN_SCK) || !(pins & PIN_SCK))
            continue;  // not a rising clock edge
        BusTransfer &t = transfers.back();
        const bool sio = pins & PIN_SIO;
        if (t.command_bits < 8) {
            // The last bit shifted in lands in bit 0, which is_read() tests, so the direction is
            // known only after eight.
            t.command = (uint8_t)((t.command << 1) | (sio ? 1 : 0));
            ++t.command_bits;
        } else if (!t.is_read()) {
            take_payload_bit(t, sio);
        }
    }
    // Trailing partial bytes are kept out of `bytes`.
    for (BusTransfer &t : transfers)
        if (t.payload_bits % 8 != 0)
            t.bytes.pop_back();
    // payload_bits keeps the dropped bits: 13 leave one byte.
    return transfers;
}

}  // namespace robustness
