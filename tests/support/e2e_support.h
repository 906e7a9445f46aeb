// Kestrin's real image in the emulator with a virtual cartridge and keys
// pressed frame by frame: how the end-to-end tests, the emulator rig of the
// robustness tests and the emulator session's own tests start the image.
#pragma once

#include "access_text.h"
#include "screens.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "clock_chip_model.h"
#include "emu_session.h"
#include "platform/input.h"

namespace e2e {

using namespace access_text;
using namespace screens;
using Chip = emu::Cartridge::Chip;

// The two independent models of the clock chip that the screens are checked
// against.
const Chip BOTH_CHIPS[] = {Chip::Project, Chip::Mgba};
std::string chip_name(const ::testing::TestParamInfo<Chip> &info);

// A cartridge with a clock that shows this BCD record (the weekday must be
// the calendar's: mGBA's clock takes it from the calendar).
emu::Cartridge cartridge(Chip chip, const std::string &title, const chip_model::DateTime &bcd,
                         uint8_t status = chip_model::STATUS_24H);

// Where a Kestrin begins: booted to its start screen, or at the reset,
// before the image's first instruction (to see what was set up before it
// ran, or start-up's own frame).
enum class From { StartScreen, Reset };

// The image and the font of this build (the environment's KESTRIN_IMAGE and
// KESTRIN_FONT, when set, point elsewhere) in the emulator, with this
// cartridge; before_start: what a loader left set.
class Kestrin {
public:
    explicit Kestrin(const emu::Cartridge &cart, const std::vector<emu::BusWrite> &before_start = {},
                     From from = From::StartScreen);

    // One frame with these keys held, then one with none (so the same key
    // can be pressed again, and the editor has drawn the key's effect).
    // Returns the screen after both.
    Screen press(uint16_t keys);
    Screen screen() const { return session_.screen_text(); }
    // START: the information screen.
    Screen refresh() { return press(KEY_START); }

    // The GPIO accesses since the last call (or the start), and forget them.
    std::vector<bus::BusAccess> take_accesses();
    emu::Session &session() { return session_; }

private:
    emu::Session session_;
};

}  // namespace e2e
