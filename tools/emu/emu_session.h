// Test equipment: Kestrin's real multiboot image on an emulated console
// (mGBA), with a virtual game cartridge in the slot.
//
// The image is loaded into EWRAM and started at its multiboot entry
// (MULTIBOOT_ENTRY_ADDRESS, ARM state), as the BIOS starts a multiboot
// transfer. The cartridge is a small ROM whose header holds the chosen
// title, with either mGBA's own clock model behind its GPIO port or the
// project's chip model attached to the CPU's view of the port. Nothing of
// the program is built into this library: image, cartridge and chip are
// parameters. What runs no emulator has its own unit beside this one (the
// font decoder, the PNG writer, the key scripts and the image check) or is
// the chip model's (the cartridge's ROM, title, date-times and options, in
// tools/chip_model); tools/bus reads the session's access record back. The
// console's timing is platform/bus_facts.h's (CYCLES_PER_FRAME and friends).
//
// Every cycle count here is a console's: each CPU access to the GPIO port
// costs what the cartridge bus takes at the WAITCNT in force (mGBA 0.10.1
// alone charges a port write 1 cycle).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bus_access.h"
#include "clock_chip_model.h"
#include "platform/bus_facts.h"
#include "screen_size.h"
#include "session_error.h"

namespace emu {

struct Cartridge {                    // the virtual game cartridge in the slot
    bool present = true;              // false: empty slot, open bus
    chip_model::CartTitle title{};    // any bytes
    // The chip behind the port (the chip model's kinds): the project's chip,
    // mGBA's clock, none, or the project's chip as a flash cart's translated
    // clock, which keeps a write only when chip select falls
    // `translated_settle` console cycles or more after its last bit.
    using Chip = chip_model::ChipKind;
    Chip chip = Chip::Project;
    uint64_t translated_settle = chip_model::TRANSLATED_SETTLE_CYCLES;  // Chip::Translated only
    // The clock, as a count in the chip model's own type: the second it
    // shows at `clock.at_ms` in `time_source`'s time (without a time source,
    // the emulated console's milliseconds since the reset, so runs repeat
    // exactly). It runs on from there. The player gives its kept count and
    // the wall clock.
    std::optional<chip_model::ClockCount> clock;
    chip_model::ClockChipModel::TimeSource time_source;
    // Or a BCD record, for a test that hands the chip a record of its own
    // (without `clock`; neither: host local time now). Either clock starts
    // from it at the reset. mGBA's clock holds a calendar time: it takes the
    // weekday from the calendar, and the day and hour without bits 6-7.
    std::optional<chip_model::DateTime> datetime;
    // The project's chip only: every date-time read answers `datetime`
    // byte for byte, invalid digits included, until the program writes the
    // date and time; from then on the chip answers what it was written.
    // (Otherwise the chip takes `datetime` as a write would, corrected.)
    bool datetime_as_read = false;
    uint8_t status = 0x40;            // status register (0xC0: power flag set)
    // The ROM's halfword under GPIO_DATA. With no clock (Chip::None) every
    // read of the port's data register gives it, whatever was written.
    uint16_t rom_at_port = 0;
    // mGBA's port mode in which a data write drives every pin, whatever the
    // direction register says (mGBA's clock only).
    bool vba_bug_compat = false;
};

// A store made before the program starts, as a loader's menu may leave the
// console: a register it set, a DMA channel or timer it left running.
struct BusWrite {
    uint32_t address;
    uint32_t value;
    uint8_t width = 16;  // 16 or 32 bits
};

// Up to 16 sessions may exist at once, all used from one thread.
class Session {
public:
    // Throws SessionError when the image or the font cannot be used. The
    // stores in before_start are made, in order, after the reset and before
    // the CPU runs the image.
    Session(const std::string &image_path, const Cartridge &cart, const std::string &font_path,
            const std::vector<BusWrite> &before_start = {});
    ~Session();
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

    // Runs up to the start of the next vertical blank with these KEY_ bits
    // held. The program's work for a frame runs in the vertical blank that
    // starts it, so run_frame(k) is the frame whose work samples k; the
    // picture afterwards is what that work drew. The first frame holds the
    // program's start-up and is short (the BIOS-skip start leaves the video
    // at line 126).
    void run_frame(uint16_t keys);
    void run_frames(int count, uint16_t keys = 0);
    // run_frame, one instruction at a time: trace gets the address of each
    // instruction of the frame's work (up to the program's wait) and the
    // cycles it took, which add up to last_frame_busy_cycles() when the
    // work began at this frame's start. For profiles; much slower than
    // run_frame.
    using Trace = std::function<void(uint32_t address, uint64_t cycles)>;
    void run_frame_traced(uint16_t keys, const Trace &trace);

    // The 30 x 20 cells, decoded with the project font (FontDecoder).
    std::array<std::string, TEXT_ROWS> screen_text() const;
    const uint32_t *pixels() const;  // 240 x 160, 0x00BBGGRR
    bool write_png(const std::string &path) const;

    // Every CPU access to the GPIO registers, in order.
    const std::vector<bus::BusAccess> &gpio_accesses() const;
    void clear_gpio_accesses();

    // Cycles from the start of the frame's work (the start of the vertical
    // blank that ended the previous wait; the reset for the first frame) to
    // the program's next VBlankIntrWait. If the work has not reached a wait by
    // the end of the frame, the cycles it has taken so far.
    uint64_t last_frame_busy_cycles() const;
    // The cycle (since the reset) at which that work began.
    uint64_t last_frame_work_start() const;
    // Whether the program reached VBlankIntrWait during the last run_frame.
    bool last_frame_waited() const;
    // Cycles from the exact start of the latest vertical blank to the
    // program's last VBlankIntrWait; none if no blank had begun before it.
    std::optional<uint64_t> last_wait_after_vblank_start() const;
    // Whether the work that ended at the program's last VBlankIntrWait began
    // at the start of a vertical blank (start-up begins at the reset).
    bool last_work_began_at_vblank() const;

    // The cartridge pulled out between two frames: from the next access on,
    // every read of the cartridge's space (title and port) is open bus, as
    // with an empty slot, and the port's writes reach no clock. The project's
    // chip stays readable through project_chip(), out of the slot.
    void pull_cartridge();

    // A store made between two frames, while the program waits: to run it
    // on with another WAITCNT in force than the one its start-up set.
    void store(const BusWrite &write);

    chip_model::ClockChipModel *project_chip();  // null unless Chip::Project or Chip::Translated
    uint64_t frames() const;
    uint64_t cycles() const;  // cycles since the reset
    // What the I/O register at this address holds as last written (a
    // write-only one too).
    uint16_t io_register(uint32_t address) const;
    // mGBA's clock status register (0 unless Chip::Mgba).
    uint8_t mgba_status() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// mGBA's warnings and errors on standard error (off: fatal messages only).
void show_emulator_warnings(bool on);

}  // namespace emu
