/*
 * Asks the chip model which register an address belongs to, both to pick the accesses that the
 * decoder and the phase timing follow and to word an access for messages.
 */
#include "bus_access.h"

#include <cstdio>

#include "clock_chip_model.h"

namespace bus {

bool is_data_access(const BusAccess &access)
{
    return access.width == 16 && chip_model::gpio_register_at(access.address) == chip_model::GpioRegister::Data;
}

std::string access_name(const BusAccess &access)
{
    // Room for 0x and eight digits; snprintf cuts a longer register name short.
    char where[16];
    if (const auto reg = chip_model::gpio_register_at(access.address))
        std::snprintf(where, sizeof where, "%s", chip_model::gpio_register_name(*reg));
    else
        std::snprintf(where, sizeof where, "0x%08X", (unsigned)access.address);
    char text[64];
    std::snprintf(text, sizeof text, "%s %s %X", where, access.write ? "write" : "read", (unsigned)access.value);
    std::string name = text;
    if (access.width != 16)
        name += " (" + std::to_string(access.width) + "-bit)";
    return name;
}

}  // namespace bus
