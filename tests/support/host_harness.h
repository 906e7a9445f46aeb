// The host harness: the program's own main run frame by frame on the host's
// platform, with a cartridge in the slot, and what it did shown back: the
// GPIO accesses, the title reads, the platform calls and the screen.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "bus_access.h"
#include "clock_chip_model.h"
#include "platform/console.h"
#include "platform/types.h"
#include "registers.h"

// The program's main, renamed for the host build.
int kestrin_main(void);

namespace host {

struct GpioAccess {
    Gpio reg;
    bool write;
    u16 value;
    uint64_t cycle = 0;  // console_cycles() when it was made (not compared)
    bool operator==(const GpioAccess &o) const
    {
        return reg == o.reg && write == o.write && value == o.value;
    }
};

// ---- the cartridge slot ----
// A cartridge with this title and this GPIO port (null: no clock on it,
// the ROM holding 0 under the port).
void insert_cartridge(const chip_model::CartTitle &title, chip_model::CartGpioPort *port);
// A cartridge without a clock whose ROM holds this halfword under GPIO_DATA.
void insert_cartridge_without_clock(const chip_model::CartTitle &title, u16 rom_at_data);
// An empty slot: reads are open bus, as on the console (the bus keeps the
// address it was last given, so a halfword at A reads A / 2).
void remove_cartridge();

std::vector<GpioAccess> &gpio_log();
// The log as the bus's accesses, at their console_cycles().
std::vector<bus::BusAccess> bus_accesses(const std::vector<GpioAccess> &log);
std::vector<int> &title_reads();  // indices read, in order

// Fault injection: sees every GPIO read with the value the slot gives and
// returns what the program reads instead (that value is logged). Null: none.
using GpioReadHook = std::function<u16(Gpio reg, u16 value)>;
void set_gpio_read_hook(GpioReadHook hook);

// ---- keypad ----
void set_keys(u16 pressed);  // KEY_ bits held from now on

// ---- screen ----
// The 30 x 20 cells as text; the placeholder glyph shows as PLACEHOLDER.
constexpr char PLACEHOLDER = '\x7f';
// A map entry that is no glyph at all (a console fault) shows as BAD_TILE.
constexpr char BAD_TILE = '\x01';
std::array<std::string, CONSOLE_HEIGHT> screen();
std::string screen_text();  // the rows joined by line feeds, trailing blanks cut

// ---- platform calls, in order ("irqInit", "irqEnable 1", ...) ----
std::vector<std::string> &platform_calls();

// ---- time ----
// Console cycles counted since the process started: the host has no timing
// of its own, so only the program's waits on the cartridge bus (cart_wait,
// the clock driver's settle) move it. A clock chip that times its writes
// takes this as its cycle source.
uint64_t console_cycles();

// ---- running the program ----
// Thrown by the frame hook, out through VBlankIntrWait, to leave main.
struct EndOfRun {};
// Called from every VBlankIntrWait with the number of the frame just ended
// (0 for the first); throw EndOfRun to stop.
using FrameHook = std::function<void(int frame)>;

// Clears the logs, starts from the program state of a console just powered
// on (no keypad samples, check_val 0) and runs main until the hook throws
// EndOfRun. Returns the number of frames run.
int run(const FrameHook &hook);

}  // namespace host
