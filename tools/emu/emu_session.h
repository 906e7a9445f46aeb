// Test equipment: Kestrin's real multiboot image on an emulated console
// (mGBA), with a virtual game cartridge in the slot.
//
// The image is loaded into EWRAM and started at its multiboot entry
// (0x020000C0, ARM state), as the BIOS starts a multiboot transfer. The
// cartridge is a small ROM whose header holds the chosen title, with either
// mGBA's own clock model behind its GPIO port or the project's chip model
// attached to the CPU's view of the port. Nothing of the program is built
// into this library: image, cartridge and chip are parameters.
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
#include <stdexcept>
#include <string>
#include <vector>

#include "clock_chip_model.h"

namespace emu {

constexpr int SCREEN_WIDTH = 240;
constexpr int SCREEN_HEIGHT = 160;
constexpr int TEXT_COLUMNS = 30;
constexpr int TEXT_ROWS = 20;

// Console timing (2^24 Hz): a frame is 228 lines of 1,232 cycles, of which 68
// are the vertical blank.
constexpr uint64_t CYCLES_PER_LINE = 1232;
constexpr uint64_t CYCLES_PER_FRAME = 228 * CYCLES_PER_LINE;  // 280,896
constexpr uint64_t VBLANK_CYCLES = 68 * CYCLES_PER_LINE;      // 83,776
constexpr uint64_t CYCLES_PER_SECOND = 1u << 24;

// The cartridge GPIO port on the bus.
constexpr uint32_t GPIO_DATA_ADDRESS = 0x080000C4;
constexpr uint32_t GPIO_DIR_ADDRESS = 0x080000C6;
constexpr uint32_t GPIO_CTRL_ADDRESS = 0x080000C8;

// What a decoded screen cell shows when it matches no glyph of the font, and
// for the console's placeholder glyph (the last glyph of the font file).
constexpr char UNKNOWN_CELL = '?';
constexpr char PLACEHOLDER_CELL = '\x7f';

struct Cartridge {                    // the virtual game cartridge in the slot
    bool present = true;              // false: empty slot, open bus
    std::array<uint8_t, 12> title{};  // any bytes
    enum class Chip { Project, Mgba, None } chip = Chip::Project;
    // BCD; default: host local time now. Either clock starts from it at the
    // reset and runs with the emulated console's time. mGBA's clock holds a
    // calendar time: it takes the weekday from the calendar, and the day and
    // hour without bits 6-7.
    std::optional<chip_model::DateTime> datetime;
    // The project's chip only: every date-time read answers `datetime`
    // byte for byte, invalid digits included, until the program writes the
    // date and time; from then on the chip answers what it was written.
    // (Otherwise the chip takes `datetime` as a write would, corrected.)
    bool datetime_as_read = false;
    uint8_t status = 0x40;            // status register (0xC0: power flag set)
    // The ROM's halfword at 0x080000C4. With no clock (Chip::None) every
    // read of the port's data register gives it, whatever was written.
    uint16_t rom_at_port = 0;
    // mGBA's port mode in which a data write drives every pin, whatever the
    // direction register says (mGBA's clock only).
    bool vba_bug_compat = false;
};

// A title from text: up to 12 bytes, the rest 0.
std::array<uint8_t, 12> make_title(const std::string &text);
// A title typed on a command line: at most 12 bytes with C escapes
// (\n \t \\ \" \e \xHH \NNN ...), padded with zero bytes. On an error returns
// false with a one-line reason.
bool parse_title(const std::string &text, std::array<uint8_t, 12> *title, std::string *error);

struct BusAccess {
    uint64_t cycle;  // cycles since the reset
    uint32_t address;
    bool write;
    uint16_t value;
    uint8_t width = 16;  // bits; the program makes 16-bit accesses only
};

// A store made before the program starts, as a loader's menu may leave the
// console: a register it set, a DMA channel or timer it left running.
struct BusWrite {
    uint32_t address;
    uint32_t value;
    uint8_t width = 16;  // 16 or 32 bits
};

class SessionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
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

    // The 30 x 20 cells, each decoded with the project font by exact pixel
    // match: unknown cell -> UNKNOWN_CELL, placeholder glyph -> PLACEHOLDER_CELL.
    std::array<std::string, TEXT_ROWS> screen_text() const;
    const uint32_t *pixels() const;  // 240 x 160, 0x00BBGGRR
    bool write_png(const std::string &path) const;

    // Every CPU access to the GPIO registers, in order.
    const std::vector<BusAccess> &gpio_accesses() const;
    void clear_gpio_accesses();

    // Cycles from the start of the frame's work (the start of the vertical
    // blank that ended the previous wait; the reset for the first frame) to
    // the program's next VBlankIntrWait. If the work has not reached a wait by
    // the end of the frame, the cycles it has taken so far.
    uint64_t last_frame_busy_cycles() const;
    // Whether the program reached VBlankIntrWait during the last run_frame.
    bool last_frame_waited() const;
    // Cycles from the exact start of the latest vertical blank to the
    // program's last VBlankIntrWait; none if no blank had begun before it.
    std::optional<uint64_t> last_wait_after_vblank_start() const;
    // Whether the work that ended at the program's last VBlankIntrWait began
    // at the start of a vertical blank (start-up begins at the reset).
    bool last_work_began_at_vblank() const;

    chip_model::ClockChipModel *project_chip();  // null unless Chip::Project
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

// Text decoding of the emulated screen with the project's 1bpp font file (96
// glyphs of 8 bytes, row 0 first, bit 7 the leftmost pixel; glyph i is
// console tile i: characters 0x20..0x7E, then the placeholder glyph).
class FontDecoder {
public:
    explicit FontDecoder(const std::vector<uint8_t> &font);
    static FontDecoder from_file(const std::string &path);
    // The cells of a 240 x 160 picture. The background colour is the
    // picture's most frequent one; every other pixel counts as ink.
    std::array<std::string, TEXT_ROWS> decode(const uint32_t *pixels) const;

private:
    std::vector<std::pair<uint64_t, char>> glyphs_;  // ink mask -> character, sorted
};

// mGBA's warnings and errors on standard error (off: fatal messages only).
void show_emulator_warnings(bool on);

// ---- key scripts ----
// "START@10,SELECT@20+3,UP+RIGHT@30": keys (joined by '+') held from a frame
// for a number of frames (default 1).
struct KeyEvent {
    uint16_t keys;
    uint64_t frame;
    uint64_t duration = 1;
};
using KeyScript = std::vector<KeyEvent>;
// Throws std::invalid_argument on a malformed script or an unknown key.
KeyScript parse_key_script(const std::string &text);
uint16_t keys_at(const KeyScript &script, uint64_t frame);
// KEY_ bit of a key name (A B SELECT START RIGHT LEFT UP DOWN R L), or 0.
uint16_t key_bit(const std::string &name);

// ---- clock helpers ----
// Host local time now, as the clock's BCD record (weekday 0 = Sunday).
chip_model::DateTime local_datetime_now();
// Parses "YYYY-MM-DD hh:mm:ss" (or with a T) into a BCD record, the weekday
// from the calendar. Throws std::invalid_argument.
chip_model::DateTime parse_datetime(const std::string &text);

// The clock transfers the program made, decoded from the bus: one entry per
// opening (a data write that raises chip select with the clock high, after
// one that dropped it), with the command byte (MSB first, sampled at each
// clock-high write) and the data bytes (LSB first: sent at clock-high writes
// of a write command, received at the reads of a read command). This is the
// program's side of the wire, the values it wrote to the data register; the
// chip sees only the pins that the direction register makes outputs. A
// transfer's accesses run from its opening to its closing: the write that
// drops chip select, and the same write once more right after it (the
// games' closing writes it twice).
struct BusTransfer {
    uint8_t command = 0;
    std::vector<uint8_t> data;
    size_t first_access = 0;  // index in the access list
    size_t last_access = 0;
};
std::vector<BusTransfer> decode_transfers(const std::vector<BusAccess> &accesses);

}  // namespace emu
