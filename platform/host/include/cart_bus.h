// The host's cartridge slot. The program's cartridge accesses reach whatever
// is plugged in here, one call per access and in the order they happen; the
// platform itself keeps nothing. Test equipment plugs in a cartridge: a chip
// model behind a GPIO port, an empty slot, a fault.
#pragma once

#include "platform/bus_facts.h"
#include "platform/types.h"

namespace host {

// The GPIO port's registers, each named by its address.
enum class Gpio : u32 { Data = GPIO_DATA_ADDRESS, Direction = GPIO_DIR_ADDRESS, Control = GPIO_CTRL_ADDRESS };
constexpr u32 address_of(Gpio reg) { return (u32)reg; }

class CartBus {
public:
    virtual void gpio_write(Gpio reg, u16 value) = 0;
    virtual u16 gpio_read(Gpio reg) = 0;
    // One byte of the header's title field, 0 to CART_TITLE_LEN - 1.
    virtual u8 title_read(int index) = 0;

protected:
    ~CartBus() = default;
};

// From now on the slot holds bus (null: nothing, and a cartridge access
// stops the process, since no answer would be a true one).
void plug_cart_bus(CartBus *bus);

}  // namespace host
