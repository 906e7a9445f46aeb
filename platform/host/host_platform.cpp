#include "host_platform.h"

#include <utility>

#include "../../source/cart_clock.h"
#include "../../tools/chip_model/clock_chip_model.h"
#include "../common/console_core.h"
#include "platform/input.h"
#include "platform/irq.h"

host::GpioRegister GPIO_DATA(host::Gpio::Data);
host::GpioRegister GPIO_DIR(host::Gpio::Direction);
host::GpioRegister GPIO_CTRL(host::Gpio::Control);
const host::CartTitle CART_HEADER_TITLE{};
vu16 REG_KEYINPUT = KEY_MASK;

namespace host {

namespace {

enum : u32 {
    CART_TITLE_ADDRESS = 0x080000A0,
    GPIO_DATA_ADDRESS = 0x080000C4,
};

struct Slot {
    bool present = false;
    std::array<u8, 12> title{};
    chip_model::CartGpioPort *port = nullptr;
} slot;

std::vector<GpioAccess> gpio_accesses;
std::vector<int> title_indices;
std::vector<std::string> calls;

alignas(4) u16 console_map[CONSOLE_HEIGHT * CONSOLE_MAP_STRIDE];

FrameHook frame_hook;
int frame_number;
GpioReadHook read_hook;

chip_model::GpioRegister port_register(Gpio reg)
{
    switch (reg) {
    case Gpio::Data:
        return chip_model::GpioRegister::Data;
    case Gpio::Direction:
        return chip_model::GpioRegister::Direction;
    case Gpio::Control:
        break;
    }
    return chip_model::GpioRegister::Control;
}

// Open bus on the cartridge: the halfword at an address reads address / 2.
u16 open_bus(u32 address)
{
    return (u16)((address & ~1u) >> 1);
}

}  // namespace

void gpio_write(Gpio reg, u16 value)
{
    gpio_accesses.push_back({reg, true, value});
    if (slot.present && slot.port)
        slot.port->write(port_register(reg), value);
}

u16 gpio_read(Gpio reg)
{
    u16 value;
    if (!slot.present)
        value = open_bus(GPIO_DATA_ADDRESS + 2 * (u32)reg);
    else if (slot.port)
        value = slot.port->read(port_register(reg));
    else
        value = 0;  // a cartridge without GPIO: the ROM's bytes, 0 here
    if (read_hook)
        value = read_hook(reg, value);
    gpio_accesses.push_back({reg, false, value});
    return value;
}

u8 cart_title_read(int index)
{
    title_indices.push_back(index);
    if (!slot.present) {
        const u32 address = CART_TITLE_ADDRESS + (u32)index;
        return (u8)(open_bus(address) >> ((address & 1) * 8));
    }
    return slot.title[(size_t)index];
}

void insert_cartridge(const std::array<u8, 12> &title, chip_model::CartGpioPort *port)
{
    slot.present = true;
    slot.title = title;
    slot.port = port;
}

void remove_cartridge()
{
    slot = Slot{};
}

std::vector<GpioAccess> &gpio_log()
{
    return gpio_accesses;
}

std::vector<int> &title_reads()
{
    return title_indices;
}

void set_gpio_read_hook(GpioReadHook hook)
{
    read_hook = std::move(hook);
}

void set_keys(u16 pressed)
{
    REG_KEYINPUT = (u16)(~pressed & KEY_MASK);
}

std::array<std::string, CONSOLE_HEIGHT> screen()
{
    std::array<std::string, CONSOLE_HEIGHT> rows;
    for (int r = 0; r < CONSOLE_HEIGHT; ++r) {
        for (int c = 0; c < CONSOLE_WIDTH; ++c) {
            const int glyph = console_glyph_at(r, c);
            rows[(size_t)r] += glyph < 0                          ? BAD_TILE
                               : glyph == CONSOLE_PLACEHOLDER_CHAR ? PLACEHOLDER
                                                                  : (char)glyph;
        }
    }
    return rows;
}

std::string screen_text()
{
    std::string text;
    for (std::string row : screen()) {
        row.erase(row.find_last_not_of(' ') + 1);
        text += row;
        text += '\n';
    }
    text.erase(text.find_last_not_of('\n') + 1);
    return text;
}

std::vector<std::string> &platform_calls()
{
    return calls;
}

int run(const FrameHook &hook)
{
    gpio_accesses.clear();
    title_indices.clear();
    calls.clear();
    keysReset();
    check_val = 0;
    frame_hook = hook;
    frame_number = 0;
    try {
        kestrin_main();
    } catch (const EndOfRun &) {
    }
    frame_hook = nullptr;
    return frame_number;
}

}  // namespace host

// ---- the platform calls ----

void irqInit(void)
{
    host::calls.push_back("irqInit");
}

void irqEnable(int mask)
{
    host::calls.push_back("irqEnable " + std::to_string(mask));
}

void consoleDemoInit(void)
{
    host::calls.push_back("consoleDemoInit");
    console_attach(host::console_map);
}

void VBlankIntrWait(void)
{
    const int frame = host::frame_number++;
    if (host::frame_hook)
        host::frame_hook(frame);
}
