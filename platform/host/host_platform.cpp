// The host's platform layer: the register stand-ins and the platform calls.
// Each does its own small part and hands the rest to what is plugged in.
#include <cstdio>
#include <cstdlib>

#include "console_core.h"
#include "host_ds_clock.h"
#include "host_hooks.h"
#include "platform/ds_clock.h"
#include "platform/input.h"
#include "platform/irq.h"
#include "registers.h"

// Assigning to or reading one of these objects runs gpio_write or gpio_read below, so even a
// plain-looking expression needs a bus in the slot.
host::GpioRegister GPIO_DATA(host::Gpio::Data);
host::GpioRegister GPIO_DIR(host::Gpio::Direction);
host::GpioRegister GPIO_CTRL(host::Gpio::Control);
const host::CartTitle CART_HEADER_TITLE{};
// Starts with no key pressed: scanKeys inverts the register, and ~0x03FF & 0x03FF is 0. A test
// clears a bit to press that key.
vu16 REG_KEYINPUT = KEY_MASK;

namespace host {

namespace {

// Both pointers are borrowed: nothing here deletes them, so a plugged object must live until it is
// replaced or unplugged with null.
CartBus *plugged_bus;
PlatformHooks *plugged_hooks;
DsClockRecord ds_clock_record;
// Kept apart from ds_clock_fills so that a test can have the record filled and still get false
// back.
bool ds_clock_readable;
bool ds_clock_fills;
int ds_clock_calls;
alignas(4) u16 screen_map[CONSOLE_MAP_ROWS * CONSOLE_MAP_STRIDE];
vu16 screen_scroll;  // the stand-in for the background's scroll register

CartBus &slot()
{
    if (!plugged_bus) {
        std::fputs("host platform: a cartridge access with no cartridge bus plugged in\n", stderr);
        std::abort();
    }
    return *plugged_bus;
}

}  // namespace

void plug_cart_bus(CartBus *bus)
{
    plugged_bus = bus;
}

void gpio_write(Gpio reg, u16 value)
{
    slot().gpio_write(reg, value);
}

u16 gpio_read(Gpio reg)
{
    return slot().gpio_read(reg);
}

u8 cart_title_read(int index)
{
    return slot().title_read(index);
}

void cart_wait(u32 cycles)
{
    if (plugged_hooks)
        plugged_hooks->cart_wait(cycles);
}

void plug_platform_hooks(PlatformHooks *hooks)
{
    plugged_hooks = hooks;
}

void set_ds_clock(const DsClockRecord &datetime, bool readable)
{
    ds_clock_record = datetime;
    ds_clock_readable = readable;
    ds_clock_fills = true;
    ds_clock_calls = 0;
}

void no_ds_clock()
{
    ds_clock_readable = false;
    ds_clock_fills = false;
    ds_clock_calls = 0;
}

int ds_clock_reads()
{
    return ds_clock_calls;
}

}  // namespace host

// ---- the platform calls ----

void irqInit(void)
{
    if (host::plugged_hooks)
        host::plugged_hooks->irq_init();
}

void irqEnable(int mask)
{
    if (host::plugged_hooks)
        host::plugged_hooks->irq_enable(mask);
}

void consoleDemoInit(void)
{
    // Attached before the hook runs, so console_init finds the console already on this map.
    console_attach(host::screen_map, &host::screen_scroll);
    if (host::plugged_hooks)
        host::plugged_hooks->console_init();
}

void VBlankIntrWait(void)
{
    if (host::plugged_hooks)
        host::plugged_hooks->vblank_wait();
}

bool dsClockGet(u8 *datetime)
{
    // Counted before the outcome is known, so calls that return false count too.
    ++host::ds_clock_calls;
    // Without a fill the caller's bytes keep their old values; with one, datetime needs room for
    // all seven.
    if (host::ds_clock_fills)
        for (size_t i = 0; i < host::ds_clock_record.size(); ++i)
            datetime[i] = host::ds_clock_record[i];
    return host::ds_clock_readable;
}
