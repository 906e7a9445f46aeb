// The host's cartridge slot. The program's cartridge accesses reach whatever
// is plugged in here, one call per access and in the order they happen; the
// platform itself keeps nothing. Test equipment plugs in a cartridge: a chip
// model behind a GPIO port, an empty slot, a fault.
#pragma once

#include "platform/types.h"

namespace host {

// The GPIO port's registers, in address order from GPIO_DATA.
enum class Gpio : u8 { Data, Direction, Control };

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
