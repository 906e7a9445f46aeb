// Test equipment: the ROM of the virtual game cartridge. Only its header
// matters: the chosen title, a game code of no game's, the fixed byte and
// the complement a console checks; its entry is a branch to itself, never
// run (the image starts at its multiboot entry). at_port is the halfword at
// the port's data register, which reads of the port give on a cartridge
// without a clock.
#pragma once

#include <cstdint>
#include <vector>

#include "clock_chip_model.h"

namespace chip_model {

std::vector<uint8_t> make_rom(const CartTitle &title, uint16_t at_port);

}  // namespace chip_model
