// Host stand-ins for the hardware registers the program touches. A GPIO
// register and the header's title field record nothing: each access goes,
// as it happens, to the cartridge bus plugged into the slot (cart_bus.h).
// The keypad register is a plain variable that the tests set.
#pragma once

#include "cart_bus.h"
#include "platform/bus_facts.h"
#include "platform/types.h"

namespace host {

void gpio_write(Gpio reg, u16 value);
u16 gpio_read(Gpio reg);
u8 cart_title_read(int index);
// The program holds the cartridge bus as it stands for this many console
// cycles (the clock driver's settle). The host does not wait: the platform
// hooks count the cycles.
void cart_wait(u32 cycles);

// One 16-bit GPIO register: `GPIO_DATA = 5;` is one write, reading it is one
// read, exactly as on the console.
class GpioRegister {
public:
    explicit constexpr GpioRegister(Gpio reg) : reg_(reg) {}
    GpioRegister(const GpioRegister &) = delete;
    GpioRegister &operator=(const GpioRegister &) = delete;

    GpioRegister &operator=(u16 value)
    {
        gpio_write(reg_, value);
        return *this;
    }
    operator u16() const { return gpio_read(reg_); }

private:
    Gpio reg_;
};

// The title field of the cartridge header, read a byte at a time.
class CartTitle {
public:
    u8 operator[](int index) const { return cart_title_read(index); }
};

}  // namespace host

extern host::GpioRegister GPIO_DATA;
extern host::GpioRegister GPIO_DIR;
extern host::GpioRegister GPIO_CTRL;
extern const host::CartTitle CART_HEADER_TITLE;

extern vu16 REG_KEYINPUT;
