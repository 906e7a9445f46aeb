// Where Kestrin runs for these tests: the host build against the simulated
// chip, or the real image in the emulator. Both take the same cartridge and
// report each frame the same way, so every test runs on either.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bus_access.h"
#include "clock_chip_model.h"
#include "screens.h"

namespace robustness {

using namespace screens;

struct CartSpec {
    // A cartridge with the clock; one without (every read of the port gives
    // the ROM's halfword there, rom_at_port); or an empty slot (open bus).
    chip_model::SlotKind slot = chip_model::SlotKind::Clock;
    uint16_t rom_at_port = 0;
    chip_model::CartTitle title{};  // the header's title field
    chip_model::DateTime datetime{0x24, 0x06, 0x15, 0x06, 0x12, 0x34, 0x56};  // at power-on
    uint8_t status = chip_model::STATUS_24H;
    // Alters the chip's replies (faults, garbage); null: its own answers.
    chip_model::ClockChipModel::ReplyFilter filter;
};

struct FrameResult {
    Screen screen;                     // after the frame
    std::vector<bus::BusAccess> accesses;  // the frame's GPIO port accesses, in order
    uint64_t busy_cycles = 0;          // CPU cycles of work in the frame (emulator only)
    int display_frames = 1;            // display frames the work took (emulator only)
};

class Rig {
public:
    virtual ~Rig() = default;
    virtual const char *name() const = 0;
    // Keys held in a frame, given its number (from 0).
    using Keys = std::function<uint16_t(long frame)>;
    // Sees each frame as it ends; false stops the run.
    using OnFrame = std::function<bool(long frame, const FrameResult &result)>;
    // Powers up with the cartridge in the slot and runs frames until on_frame
    // says stop. The chip's clock runs with the frames (about 59.7 a second).
    virtual void run(const CartSpec &cart, const Keys &keys, const OnFrame &on_frame) = 0;
};

// The rig a test binary runs on: each binary links one of host_rig.cpp and
// emu_rig.cpp, which defines these two.
std::unique_ptr<Rig> test_rig();
// Length of the random run unless KESTRIN_FRAMES says otherwise.
long test_rig_default_frames();

// The title the program reads from the slot: an empty slot's open bus gives
// 'P' (0x50 at CART_TITLE_ADDRESS) and then a 0 byte.
chip_model::CartTitle title_read(const CartSpec &cart);

}  // namespace robustness
