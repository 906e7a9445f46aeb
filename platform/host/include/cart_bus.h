// The host's half of the cartridge bus: the cartridge slot and the register
// stand-ins the program uses. The program's cartridge accesses reach whatever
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

void gpio_write(Gpio reg, u16 value);
u16 gpio_read(Gpio reg);
u8 cart_title_read(int index);
// The program holds the cartridge bus as it stands for this many console
// cycles. The host does not wait: the platform hooks count the cycles.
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

// The program's wait on the cartridge bus, as the console's cart_bus.h
// names it.
inline void cart_wait(u32 cycles)
{
    host::cart_wait(cycles);
}
