#include "host_harness.h"

#include <utility>

#include "cart_bus.h"
#include "cart_clock.h"
#include "clock_chip_model.h"
#include "console_core.h"
#include "host_hooks.h"
#include "platform/input.h"

namespace host {

namespace {

// Every host::Gpio is one of the port's registers.
chip_model::GpioRegister port_register(Gpio reg)
{
    return *chip_model::gpio_register_at(address_of(reg));
}

// The slot: what is in it, and every access the program made to it.
class Slot final : public CartBus {
public:
    chip_model::CartSlot cart;
    GpioReadHook read_hook;
    std::vector<GpioAccess> accesses;
    std::vector<int> title_indices;

    uint64_t cycles = 0;

    void gpio_write(Gpio reg, u16 value) override
    {
        accesses.push_back({reg, true, value, cycles});
        cart.write(port_register(reg), value);
    }

    u16 gpio_read(Gpio reg) override
    {
        u16 value = cart.read(port_register(reg));
        if (read_hook)
            value = read_hook(reg, value);
        accesses.push_back({reg, false, value, cycles});
        return value;
    }

    u8 title_read(int index) override
    {
        title_indices.push_back(index);
        return cart.title_byte(index);
    }
};

// The platform calls: logged, and each VBlankIntrWait handed to the frame
// hook, which may end the run by throwing through main. A wait on the
// cartridge bus moves the slot's count of cycles.
class Calls final : public PlatformHooks {
public:
    explicit Calls(uint64_t &cycles) : cycles_(cycles) {}

    std::vector<std::string> log;
    FrameHook frame_hook;
    int frames = 0;

    void irq_init() override { log.push_back("irqInit"); }
    void irq_enable(int mask) override { log.push_back("irqEnable " + std::to_string(mask)); }
    void console_init() override { log.push_back("consoleDemoInit"); }
    void vblank_wait() override
    {
        const int frame = frames++;
        if (frame_hook)
            frame_hook(frame);
    }
    void cart_wait(u32 cycles) override { cycles_ += cycles; }

private:
    uint64_t &cycles_;
};

Slot slot;
Calls calls(slot.cycles);
// Plugged in before any test runs.
struct PlugIn {
    PlugIn()
    {
        plug_cart_bus(&slot);
        plug_platform_hooks(&calls);
    }
} plug_in;

// One cell as a character, as the console reads it back.
char shown(int glyph)
{
    if (glyph == CONSOLE_PLACEHOLDER_CHAR)
        return PLACEHOLDER;
    if (glyph < 0)
        return BAD_TILE;
    return (char)glyph;
}

}  // namespace

void insert_cartridge(const chip_model::CartTitle &title, chip_model::CartGpioPort *port)
{
    if (port)
        slot.cart.insert_clock(title, port);
    else
        slot.cart.insert_without_clock(title);
}

void insert_cartridge_without_clock(const chip_model::CartTitle &title, u16 rom_at_data)
{
    slot.cart.insert_without_clock(title, {rom_at_data, 0, 0});
}

void remove_cartridge()
{
    slot.cart.empty();
}

std::vector<GpioAccess> &gpio_log()
{
    return slot.accesses;
}

std::vector<bus::BusAccess> bus_accesses(const std::vector<GpioAccess> &log)
{
    std::vector<bus::BusAccess> out;
    for (const GpioAccess &a : log)
        out.push_back({a.cycle, address_of(a.reg), a.write, a.value});
    return out;
}

std::vector<int> &title_reads()
{
    return slot.title_indices;
}

void set_gpio_read_hook(GpioReadHook hook)
{
    slot.read_hook = std::move(hook);
}

void set_keys(u16 pressed)
{
    REG_KEYINPUT = (u16)(~pressed & KEY_MASK);
}

std::array<std::string, CONSOLE_HEIGHT> screen()
{
    std::array<std::string, CONSOLE_HEIGHT> rows;
    for (int r = 0; r < CONSOLE_HEIGHT; ++r)
        for (int c = 0; c < CONSOLE_WIDTH; ++c)
            rows[(size_t)r] += shown(console_glyph_at(r, c));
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
    return calls.log;
}

uint64_t console_cycles()
{
    return slot.cycles;
}

int run(const FrameHook &hook)
{
    slot.accesses.clear();
    slot.title_indices.clear();
    calls.log.clear();
    keysReset();
    // main runs once from power-on on the console; here it runs again and
    // again, so the driver's status byte starts from its power-on 0 each time.
    check_val = 0;
    calls.frame_hook = hook;
    calls.frames = 0;
    try {
        kestrin_main();
    } catch (const EndOfRun &) {
    }
    calls.frame_hook = nullptr;
    return calls.frames;
}

}  // namespace host
