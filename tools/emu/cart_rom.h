// Test equipment: the ROM of the virtual game cartridge. Only its header
// matters: the chosen title, a game code of no game's, the fixed byte and
// the complement a console checks; its entry is a branch to itself, never
// run (the image starts at its multiboot entry). at_port is the halfword at
// the port's data register, which reads of the port give on a cartridge
// without a clock.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/bus_facts.h"

namespace emu {

std::vector<uint8_t> make_rom(const std::array<uint8_t, CART_TITLE_LEN> &title, uint16_t at_port);

}  // namespace emu
