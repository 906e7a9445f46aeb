// Test equipment: one CPU access to the cartridge bus, as the emulator tool
// records it and the host build's rigs rebuild it, and its name in messages.
#pragma once

#include <cstdint>
#include <string>

namespace bus {

struct BusAccess {
    uint64_t cycle;  // cycles since the reset
    uint32_t address;
    bool write;
    uint16_t value;
    uint8_t width = 16;  // bits; the program makes 16-bit accesses only
};

// A 16-bit access to the port's data register (either byte's address): the
// only kind that moves the clock's pins.
bool is_data_access(const BusAccess &access);

// "GPIO_DATA write 5", "GPIO_DIR read 7": the register's name from the chip
// model, the value in hex. Another address is named by its number
// ("0x04000204 write 4014"), another width after the value ("... (8-bit)").
std::string access_name(const BusAccess &access);

}  // namespace bus
