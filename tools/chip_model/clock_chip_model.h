// Test equipment: a model of the cartridge's S-3511 real-time clock, as the
// hardware documentation describes the chip, for host tests and the emulator.
//
// The chip sees only pin levels. A transfer starts when chip select rises
// while the clock is high, having been low with the clock high just before
// (so pins that change together, as when the direction register first turns
// them into outputs, do not open one). It ends when chip select falls.
//
//   CS  ___/~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~\___
//   SCK ~~~~~~~~\__/~~\__/~~ ... ~~\__/~~\__/~~ ...
//   SIO         <c7 ><c6 >        <d0 ><d1 >      (command MSB first,
//                                                  data LSB first)
//
// Bits to the chip are taken on the rising clock edge; bits from the chip are
// driven from the falling edge on, so they are steady while the clock is high.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "platform/bus_facts.h"

namespace chip_model {

using DateTime = std::array<uint8_t, 7>;  // BCD: year month day weekday hour minute second

enum : uint8_t {
    STATUS_POWER = 0x80,  // power was lost; read-only, cleared by a status read
    STATUS_24H = 0x40,
    STATUS_INTAE = 0x20,
    STATUS_INTME = 0x08,
    STATUS_INTFE = 0x02,
    STATUS_WRITABLE = 0x6A,  // bits a status write may set
    // What the status reads after the battery is replaced (or shorted): the
    // power flag, 12-hour mode and IntFE.
    STATUS_BATTERY_CHANGED = 0x82,
    HOUR_PM = 0x80,          // in the hour byte
    SECOND_TEST = 0x80,      // in the second byte: the test-mode flag
};

enum : uint8_t {
    CMD_RESET = 0x60,
    CMD_STATUS_WRITE = 0x62,
    CMD_STATUS_READ = 0x63,
    CMD_DATETIME_WRITE = 0x64,
    CMD_DATETIME_READ = 0x65,
    CMD_TIME_WRITE = 0x66,
    CMD_TIME_READ = 0x67,
    CMD_ALARM_WRITE = 0x68,
};

// One transfer as the chip saw it.
struct Transfer {
    uint8_t command = 0;
    bool valid_command = false;  // fixed code 0110 and a known register
    int command_bits = 0;        // 8 once the command byte is complete
    std::vector<uint8_t> sent;      // bytes the chip sent (reads)
    std::vector<uint8_t> received;  // complete bytes the chip took (writes)
};

// The clock as a count, read at one instant: for keeping a clock between
// runs without losing the fraction of a second it was into. The one type of
// the virtual cartridge's clock, from the player's state file to the chip
// and back.
struct ClockCount {
    int64_t seconds = 0;  // since 2000-01-01 00:00:00
    int weekday = 0;      // of that second, as a date-time read sends it
    int64_t at_ms = 0;    // time-source time at which that second began

    bool operator==(const ClockCount &o) const
    {
        return seconds == o.seconds && weekday == o.weekday && at_ms == o.at_ms;
    }
};

// What sits behind the cartridge's port: the project's chip model, mGBA's
// own clock, no clock, or the project's chip as a flash cart's translated
// clock (below).
enum class ChipKind : uint8_t { Project, Mgba, None, Translated };

class ClockChipModel {
public:
    // Milliseconds of wall time, for the ticking clock. The default is a manual
    // clock that only advance() moves.
    using TimeSource = std::function<int64_t()>;
    // Called with each read command's reply before it goes out; may change it
    // (a faulty chip, garbage digits).
    using ReplyFilter = std::function<void(uint8_t command, std::vector<uint8_t> &reply)>;
    // Console cycles now, for a translated clock's settle. Without a source the time is always 0.
    using CycleSource = std::function<uint64_t()>;

    ClockChipModel();

    // The chip as it powers up after a battery change: status 0x82 (so in
    // 12-hour mode), the clock at 2000-01-01 00:00:00, weekday 0, running.
    // The documentation gives the status only; the date is the model's
    // choice, the one a reset command gives.
    void power_on_after_battery_change();

    // ---- the wire ----
    void set_pins(bool sck, bool sio, bool cs);
    // Whether the chip drives SIO now, and the level it drives.
    bool drives_sio() const;
    bool sio_level() const;

    // ---- the chip's registers, set and read directly ----
    uint8_t status() const { return status_; }
    void set_status(uint8_t status) { status_ = status; }
    // The current date and time, as a date-time read would send it now.
    DateTime datetime() const;
    // Sets the clock as a date-time write would (invalid values corrected,
    // the test-mode flag taken from bit 7 of the second), running from now.
    // A write over the wire, by the sibling S-3510's datasheet, stops the
    // count where it stands; the record written reaches the counter, and
    // counting restarts from the divider's reset, only when chip select next
    // falls. This call does neither.
    void set_datetime(const DateTime &bcd);
    // Whether the last date-time or time write set the test-mode flag. The
    // model only keeps and reports it: what the chip does in test mode beyond
    // that is not documented, so the count runs on as in normal mode.
    bool test_mode() const { return test_mode_; }
    // Whether a date-time or time write has stopped the count (until chip
    // select falls).
    bool count_stopped() const { return stopped_; }
    // Seconds since 2000-01-01 00:00:00 of the current time, and its weekday.
    int64_t seconds_since_2000() const;

    using Count = ClockCount;
    Count count() const;
    // The clock showed `seconds` and `weekday` at time-source time at_ms, which
    // may lie in the past (the clock has run on since) or the future.
    void set_count(const Count &count);

    // ---- time ----
    void set_time_source(TimeSource source);
    void advance(int64_t ms) { manual_ms_ += ms; }
    void set_cycle_source(CycleSource source) { cycle_source_ = std::move(source); }

    // ---- a flash cart's clock ----
    // A flash cart's translated clock (an EZ-Flash Omega passes each write on to a clock of its own):
    // a write (status or date-time) is kept only when chip select falls settle_cycles or more after
    // the write's last bit (its last rising clock edge), and is lost otherwise. 0: a real chip.
    void set_translated(uint64_t settle_cycles) { translated_settle_ = settle_cycles; }
    uint64_t translated_settle() const { return translated_settle_; }
    // Writes a translated clock has lost since the model was made.
    int lost_writes() const { return lost_writes_; }

    // ---- observation and faults ----
    void set_reply_filter(ReplyFilter filter) { filter_ = std::move(filter); }
    const std::vector<Transfer> &transfers() const { return transfers_; }
    // Forgets finished transfers; one still open stays, from here on.
    void clear_transfers();
    bool in_transfer() const { return active_; }

private:
    void start_transfer();
    void end_transfer();
    void on_rising_edge();
    void on_falling_edge();
    void command_complete();
    void byte_received(uint8_t byte);
    // A date-time or time write: the count stops where it stands.
    void write_received(const DateTime &bcd);
    void status_received(uint8_t byte);
    uint64_t now_cycles() const { return cycle_source_ ? cycle_source_() : 0; }
    int64_t now_ms() const;
    // Time-source milliseconds the count has run since it was set (0 while
    // a write keeps it stopped).
    int64_t elapsed_ms() const;

    // Pin levels as last seen.
    bool sck_ = false, sio_ = false, cs_ = false;
    bool active_ = false;
    Transfer *current();
    const Transfer *current() const;

    uint8_t shift_ = 0;  // bits being gathered
    int bit_ = 0;        // bits gathered of the current byte
    std::vector<uint8_t> reply_;
    size_t reply_pos_ = 0;
    int reply_bit_ = 0;
    bool driving_ = false;  // from a falling edge to the next, while bits remain
    bool out_level_ = true;

    uint8_t status_ = STATUS_24H;
    // The clock: a count of seconds set at some wall time, plus the weekday
    // at that count (its meaning is the software's).
    int64_t set_seconds_ = 0;
    int64_t set_at_ms_ = 0;
    int set_weekday_ = 6;  // 2000-01-01 was a Saturday, 0 = Sunday
    int bad_second_ = -1;  // an invalid second written, shown until the next carry
    bool test_mode_ = false;  // bit 7 of the second, as last written
    bool stopped_ = false;  // by a write, until chip select falls
    std::optional<DateTime> written_;  // reaches the counter when chip select falls
    int64_t manual_ms_ = 0;
    TimeSource time_source_;
    ReplyFilter filter_;
    CycleSource cycle_source_;
    // A translated clock holds a write until chip select falls, then keeps it
    // only if the settle has passed since the transfer's last rising edge.
    uint64_t translated_settle_ = 0;
    uint64_t last_rise_cycles_ = 0;
    std::optional<uint8_t> held_status_;
    std::optional<DateTime> held_datetime_;
    int lost_writes_ = 0;
    std::vector<Transfer> transfers_;
};

// The settle of an EZ-Flash Omega-like cart's translated clock: the wait
// agbabi found the Omega needs after a write's last bit (about 39,000
// cycles), rounded up.
constexpr uint64_t TRANSLATED_SETTLE_CYCLES = 40000;

// ---- the record's BCD digits (the calendar itself is tools/calendar) ----
uint8_t to_bcd(int v);
int from_bcd(uint8_t b);
bool valid_bcd(uint8_t b);
// The BCD record of a count of seconds within the century (weekday given apart).
DateTime datetime_at(int64_t seconds, int weekday);

// The cartridge's GPIO port: a 4-bit data latch, a direction register and a
// control register, with the chip on pins 0-2. A data write lands in the
// latch whatever the direction; only output pins carry the latch to the
// chip. Undriven pins float: clock and chip select read low at the chip, and
// the data line reads high unless the chip drives it.
// The register at each of the port's addresses (platform/bus_facts.h) is one
// of these; a register added to the port is added here and in the mapping.
enum class GpioRegister : uint8_t { Data, Direction, Control };
// The register at a bus address (either byte of it); none outside the port.
std::optional<GpioRegister> gpio_register_at(uint32_t address);
uint32_t gpio_register_address(GpioRegister reg);
// Its name in the hardware manual: "GPIO_DATA", "GPIO_DIR", "GPIO_CTRL".
const char *gpio_register_name(GpioRegister reg);

class CartGpioPort {
public:
    explicit CartGpioPort(ClockChipModel *chip = nullptr) : chip_(chip) {}
    void attach(ClockChipModel *chip) { chip_ = chip; }
    ClockChipModel *chip() const { return chip_; }

    void write(GpioRegister reg, uint16_t value);
    // With the control register 1 the registers read back (data: the pin
    // levels); otherwise a read gives 0.
    uint16_t read(GpioRegister reg) const;

    uint8_t latch() const { return latch_; }
    uint8_t direction() const { return direction_; }
    uint8_t control() const { return control_; }

private:
    void drive_chip();
    uint8_t pin_levels() const;

    ClockChipModel *chip_;
    uint8_t latch_ = 0;
    uint8_t direction_ = 0;
    uint8_t control_ = 0;
};

// The cartridge slot as the program's bus sees it at the header's title and
// at the port's three registers:
// - a cartridge with the port and its clock;
// - a cartridge without them: a read gives the ROM's own halfword at that
//   address, whatever was written, so every bit sampled is the same;
// - an empty slot: open bus, where a halfword load at address A gives A / 2
//   (the data register reads 0x0062, bit 1 set; the title bytes read
//   50 00 51 00 ...). A loose contact can give either of the last two.
enum class SlotKind : uint8_t { Clock, NoClock, Empty };

uint16_t open_bus_halfword(uint32_t address);

// The header's title field as the slot serves it: any bytes, padded with 0.
// The test equipment's one title type (the emulator's cartridge, the title
// from text, the player's state, the rigs): here, as the chip model includes
// none of those tools, so each includes it without a circle.
using CartTitle = std::array<uint8_t, CART_TITLE_LEN>;

class CartSlot {
public:
    // The ROM's halfwords at the port's three addresses, for a cartridge
    // without a clock.
    using RomAtPort = std::array<uint16_t, GPIO_REGISTER_COUNT>;

    void insert_clock(const CartTitle &title, CartGpioPort *port);
    void insert_without_clock(const CartTitle &title, const RomAtPort &rom = {});
    void empty();

    SlotKind kind() const { return kind_; }
    CartGpioPort *port() const { return kind_ == SlotKind::Clock ? port_ : nullptr; }
    void write(GpioRegister reg, uint16_t value);
    uint16_t read(GpioRegister reg) const;
    uint8_t title_byte(int index) const;

private:
    SlotKind kind_ = SlotKind::Empty;
    CartTitle title_{};
    CartGpioPort *port_ = nullptr;
    RomAtPort rom_{};
};

}  // namespace chip_model
