/*
 * Simulates a real-time clock chip at pin level, with the GPIO port and cartridge slot in front of
 * it. A slot write reaches the port, which combines latch and direction into pin levels and passes
 * them to set_pins(); clock edges there gather command and data bytes or shift a reply out. The
 * time is kept as an anchor (set_seconds_, set_weekday_, set_at_ms_) and worked out from the time
 * source at each read, so code that moves one anchor field must keep the others in step. A
 * date-time or time write takes effect only when chip select falls.
 */
#include "clock_chip_model.h"

#include <utility>

#include "calendar.h"

namespace chip_model {

namespace {

// A BCD byte that is a valid value in lo..hi, else -1.
int bcd_in_range(uint8_t b, int lo, int hi)
{
    // The digits are checked before the range because from_bcd() takes any nibble: 0x1A would
    // decode to 20 and pass as a day.
    if (!valid_bcd(b))
        return -1;
    const int v = from_bcd(b);
    return (v >= lo && v <= hi) ? v : -1;
}

}  // namespace

uint8_t to_bcd(int v)
{
    // Only 0..99 fits: 59 gives 0x59, but 100 would give 0xA0, which is no BCD value.
    return (uint8_t)(((v / 10) << 4) | (v % 10));
}

int from_bcd(uint8_t b)
{
    return (b >> 4) * 10 + (b & 0x0F);
}

bool valid_bcd(uint8_t b)
{
    return (b >> 4) <= 9 && (b & 0x0F) <= 9;
}

DateTime datetime_at(int64_t seconds, int weekday)
{
    const calendar::Moment m = calendar::moment_at(seconds);
    // The hour goes out as 00..23 without the PM flag; datetime() recodes it for the current mode.
    return DateTime{to_bcd(m.year - calendar::FIRST_YEAR), to_bcd(m.month), to_bcd(m.day), (uint8_t)weekday,
                    to_bcd(m.hour),                         to_bcd(m.minute), to_bcd(m.second)};
}

ClockChipModel::ClockChipModel() = default;

void ClockChipModel::power_on_after_battery_change()
{
    status_ = STATUS_BATTERY_CHANGED;
    set_datetime(DateTime{0x00, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00});
    stopped_ = false;
    written_.reset();
}

void ClockChipModel::set_time_source(TimeSource source)
{
    // Time and weekday are read under the old source before it is replaced, then anchored to the
    // new source's now. The part of a second already run is dropped.
    const int64_t seconds = seconds_since_2000();
    const int weekday = datetime()[3];
    time_source_ = std::move(source);
    set_seconds_ = seconds;
    set_weekday_ = weekday;
    set_at_ms_ = now_ms();
}

int64_t ClockChipModel::now_ms() const
{
    return time_source_ ? time_source_() : manual_ms_;
}

int64_t ClockChipModel::elapsed_ms() const
{
    return stopped_ ? 0 : now_ms() - set_at_ms_;
}

int64_t ClockChipModel::seconds_since_2000() const
{
    // Negative while set_at_ms_ lies in the future; the clock then stands at the set second until
    // the source catches up.
    const int64_t elapsed = elapsed_ms();
    return calendar::within_century(set_seconds_ + (elapsed > 0 ? elapsed / 1000 : 0));
}

ClockChipModel::Count ClockChipModel::count() const
{
    const int64_t elapsed = elapsed_ms();
    // Set at 5000 ms and read at 7400 ms, whole is 2 and at_ms becomes 7000, so the 400 ms already
    // run survive a later set_count().
    const int64_t whole = elapsed > 0 ? elapsed / 1000 : 0;
    const int64_t seconds = set_seconds_ + whole;
    Count c;
    c.seconds = calendar::within_century(seconds);
    c.weekday = calendar::weekday_after(set_weekday_, set_seconds_, seconds);
    // A stopped count restarts from a whole second when it runs again; taken
    // as running from now.
    c.at_ms = stopped_ ? now_ms() : set_at_ms_ + whole * 1000;
    return c;
}

void ClockChipModel::set_count(const Count &count)
{
    set_seconds_ = calendar::within_century(count.seconds);
    set_weekday_ = count.weekday;
    set_at_ms_ = count.at_ms;
    bad_second_ = -1;  // a count always names a valid second
    stopped_ = false;
    written_.reset();
}

DateTime ClockChipModel::datetime() const
{
    const int64_t seconds = seconds_since_2000();
    // Days counted on the time before it wraps at 2099, so that the weekday
    // moves on by one at the turn of the century as on any other midnight.
    const int64_t elapsed = elapsed_ms();
    const int64_t unwrapped = set_seconds_ + (elapsed > 0 ? elapsed / 1000 : 0);
    DateTime d = datetime_at(seconds, calendar::weekday_after(set_weekday_, set_seconds_, unwrapped));
    const int hour = from_bcd(d[4]);
    // 15:00 reads as 0x95 in 24-hour mode and 0x83 in 12-hour mode, where noon is 0x80.
    if (status_ & STATUS_24H)
        d[4] = (uint8_t)(to_bcd(hour) | (hour >= 12 ? HOUR_PM : 0));
    else
        d[4] = (uint8_t)(to_bcd(hour % 12) | (hour >= 12 ? HOUR_PM : 0));
    if (bad_second_ >= 0 && elapsed < 1000)
        d[6] = (uint8_t)bad_second_;
    if (test_mode_)
        d[6] |= SECOND_TEST;
    return d;
}

void ClockChipModel::set_datetime(const DateTime &bcd)
{
    // What the chip makes of invalid values (documented for the S-3510).
    int year = bcd_in_range(bcd[0], 0, 99);
    // A bad field falls back to its lowest value by itself; the rest of the record stands.
    if (year < 0)
        year = 0;
    int month = bcd_in_range(bcd[1], 1, 12);
    if (month < 0)
        month = 1;
    int day = bcd_in_range(bcd[2], 1, 31);
    if (day < 0)
        day = 1;
    int hour;
    // The mode at the time of the call decides how the hour is read, so status_ must be right
    // first. 0x91 is 11 in 24-hour mode, where the flag is masked off, and 23 in 12-hour mode.
    if (status_ & STATUS_24H) {
        hour = bcd_in_range(bcd[4] & 0x3F, 0, 23);
    } else {
        hour = bcd_in_range(bcd[4] & 0x3F, 0, 11);
        if (hour >= 0 && (bcd[4] & HOUR_PM))
            hour += 12;
    }
    if (hour < 0)
        hour = 0;
    int minute = bcd_in_range(bcd[5], 0, 59);
    if (minute < 0)
        minute = 0;
    // Bit 7 of the second is the test-mode flag: kept and read back (see
    // test_mode()). A bad second stays as written until the next carry,
    // which makes it 00 and advances the minute: counted as :59 meanwhile.
    test_mode_ = (bcd[6] & SECOND_TEST) != 0;
    int second = bcd_in_range(bcd[6] & 0x7F, 0, 59);
    bad_second_ = -1;
    if (second < 0) {
        bad_second_ = bcd[6] & 0x7F;
        second = 59;
    }

    // A day past the month's end rolls into the next month (31 April is 1 May).
    set_seconds_ = calendar::within_century(
        calendar::seconds_since_2000({calendar::FIRST_YEAR + year, month, day, hour, minute, second}));
    // The weekday is taken as written, not derived from the date, and does not move when a day
    // rolls into the next month. 7 counts as 0.
    set_weekday_ = bcd[3] & 0x07;
    if (set_weekday_ == 7)
        set_weekday_ = 0;
    set_at_ms_ = now_ms();
}

// ---- the wire ----

void ClockChipModel::set_pins(bool sck, bool sio, bool cs)
{
    const bool was_sck = sck_, was_cs = cs_;
    sck_ = sck;
    sio_ = sio;
    cs_ = cs;

    // Tested before the clock edges, so a clock change in the same call as the fall of chip select
    // moves no bit.
    if (was_cs && !cs) {
        end_transfer();
        return;
    }
    if (!was_cs && was_sck && cs && sck) {
        start_transfer();
        return;
    }
    // on_rising_edge() dereferences current() without a test; this guard ensures that a transfer
    // is open.
    if (!active_ || !cs)
        return;
    if (!was_sck && sck)
        on_rising_edge();
    else if (was_sck && !sck)
        on_falling_edge();
}

void ClockChipModel::start_transfer()
{
    active_ = true;
    held_status_.reset();
    held_datetime_.reset();
    transfers_.emplace_back();
    shift_ = 0;
    bit_ = 0;
    reply_.clear();
    reply_pos_ = 0;
    reply_bit_ = 0;
    driving_ = false;
    out_level_ = true;
}

void ClockChipModel::end_transfer()
{
    active_ = false;
    driving_ = false;
    if (held_status_ || held_datetime_) {
        // With a settle of 40000 and the last rising edge at cycle 1000, a fall at 41000 keeps the
        // write and one at 40999 loses it.
        const bool kept = now_cycles() - last_rise_cycles_ >= translated_settle_;
        if (!kept)
            ++lost_writes_;
        else if (held_status_)
            status_ = (uint8_t)((status_ & STATUS_POWER) | (*held_status_ & STATUS_WRITABLE));
        else
            set_datetime(*held_datetime_);
        held_status_.reset();
        held_datetime_.reset();
        return;
    }
    if (stopped_) {
        // The record written moves into the counter, and the divider starts
        // again from its reset: the next second is a whole second away.
        stopped_ = false;
        if (written_)
            set_datetime(*written_);
        written_.reset();
        set_at_ms_ = now_ms();
    }
}

void ClockChipModel::status_received(uint8_t byte)
{
    // A real chip takes the byte at its eighth bit. The masks keep the power flag and drop
    // unwritable bits: 0xFF written over 0x80 gives 0xEA.
    if (translated_settle_)
        held_status_ = byte;
    else
        status_ = (uint8_t)((status_ & STATUS_POWER) | (byte & STATUS_WRITABLE));
}

void ClockChipModel::write_received(const DateTime &bcd)
{
    if (translated_settle_) {
        // The cart's own clock takes the record whole, when chip select falls.
        held_datetime_ = bcd;
        return;
    }
    // The time run so far is folded into the anchor before stopped_ is set, because elapsed_ms()
    // gives 0 from then on. 10:20:30 plus 2400 ms freezes at 10:20:32.
    if (!stopped_) {
        const int64_t elapsed = elapsed_ms();
        const Count c = count();
        set_seconds_ = c.seconds;
        set_weekday_ = c.weekday;
        // Without this the frozen clock would show the bad second again, as elapsed_ms() drops
        // below 1000.
        if (elapsed >= 1000)
            bad_second_ = -1;  // carried since it was written
        stopped_ = true;
    }
    written_ = bcd;
}

Transfer *ClockChipModel::current()
{
    return active_ && !transfers_.empty() ? &transfers_.back() : nullptr;
}

const Transfer *ClockChipModel::current() const
{
    return active_ && !transfers_.empty() ? &transfers_.back() : nullptr;
}

void ClockChipModel::clear_transfers()
{
    // The open transfer is the last entry and must stay: the next rising edge writes to it through
    // current().
    if (active_ && !transfers_.empty())
        transfers_.erase(transfers_.begin(), transfers_.end() - 1);
    else
        transfers_.clear();
}

bool ClockChipModel::drives_sio() const
{
    return active_ && driving_;
}

bool ClockChipModel::sio_level() const
{
    return drives_sio() ? out_level_ : true;
}

void ClockChipModel::on_falling_edge()
{
    // A read: the next bit goes out while the clock is low and stays while it
    // is high, until the next falling edge.
    const Transfer *t = current();
    // Bit 0 of the command marks a read. The position advances on the rising edge, so this only
    // puts out the bit it points at, and lets go of the line once the reply is used up.
    driving_ = t && t->command_bits == 8 && t->valid_command && (t->command & 1) &&
               reply_pos_ < reply_.size();
    if (driving_)
        out_level_ = (reply_[reply_pos_] >> reply_bit_) & 1;
}

void ClockChipModel::on_rising_edge()
{
    // Taken at each rising edge in the transfer, command bits included, so extra clocks after the
    // last data bit restart the settle.
    if (translated_settle_)
        last_rise_cycles_ = now_cycles();
    Transfer &t = *current();
    if (t.command_bits < 8) {
        t.command = (uint8_t)((t.command << 1) | (sio_ ? 1 : 0));
        // The reply is prepared within the eighth rising edge, in time for the falling edge that
        // drives its first bit.
        if (++t.command_bits == 8)
            command_complete();
        return;
    }
    if (!t.valid_command)
        return;
    if (t.command & 1) {
        if (reply_pos_ >= reply_.size())
            return;
        // A byte enters sent only after its eighth bit, so a read cut short leaves its partial
        // byte out.
        if (++reply_bit_ == 8) {
            t.sent.push_back(reply_[reply_pos_]);
            reply_bit_ = 0;
            ++reply_pos_;
        }
        return;
    }
    // Data bits fill from bit 0 up: 0000 0010 on the wire becomes 0x40.
    shift_ = (uint8_t)(shift_ | ((sio_ ? 1 : 0) << bit_));
    if (++bit_ == 8) {
        const uint8_t byte = shift_;
        shift_ = 0;
        bit_ = 0;
        byte_received(byte);
    }
}

void ClockChipModel::command_complete()
{
    Transfer &t = *current();
    const uint8_t c = t.command;
    // 0x61 passes this test too, but gets no reply, so the line stays undriven.
    t.valid_command = (c >> 4) == 0x6 && c <= CMD_ALARM_WRITE;
    if (!t.valid_command)
        return;
    switch (c) {
    case CMD_RESET:
        // Reset acts at once on the last command bit, even when a settle is set for other writes.
        status_ = 0;
        set_datetime(DateTime{0x00, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00});
        return;
    case CMD_STATUS_READ:
        // The reply copies the status before the flag is cleared: 0x82 is sent and 0x02 remains,
        // even if the host stops before reading any bit.
        reply_ = {status_};
        status_ = (uint8_t)(status_ & ~STATUS_POWER);  // reading clears the flag
        break;
    case CMD_DATETIME_READ: {
        // The reply is a snapshot, so a carry during the read cannot mix two times.
        const DateTime d = datetime();
        reply_.assign(d.begin(), d.end());
        break;
    }
    case CMD_TIME_READ: {
        const DateTime d = datetime();
        reply_.assign(d.begin() + 4, d.end());
        break;
    }
    default:
        return;  // a write: the payload follows
    }
    // The filter may also change the reply's length, as the edge handlers go by reply_.size().
    if (filter_)
        filter_(c, reply_);
}

void ClockChipModel::byte_received(uint8_t byte)
{
    Transfer &t = *current();
    t.received.push_back(byte);
    // The count is compared for equality, so a write acts once, at its last expected byte. A
    // shorter one changes nothing, and extra bytes are only recorded.
    const size_t n = t.received.size();
    switch (t.command) {
    case CMD_STATUS_WRITE:
        if (n == 1)
            status_received(byte);
        break;
    case CMD_DATETIME_WRITE:
        if (n == 7) {
            DateTime d;
            for (size_t i = 0; i < 7; ++i)
                d[i] = t.received[i];
            write_received(d);
        }
        break;
    case CMD_TIME_WRITE:
        if (n == 3) {
            // The date and weekday come from the clock as it stands now, so a time write goes on
            // as a full record.
            DateTime d = datetime();
            d[4] = t.received[0];
            d[5] = t.received[1];
            d[6] = t.received[2];
            write_received(d);
        }
        break;
    default:
        break;  // alarm bytes: the model has no alarm
    }
}

// ---- the port ----

std::optional<GpioRegister> gpio_register_at(uint32_t address)
{
    // Rounds down to the register's first byte, which needs GPIO_REGISTER_BYTES to be a power of
    // two.
    switch (address & ~(uint32_t)(GPIO_REGISTER_BYTES - 1)) {
    case GPIO_DATA_ADDRESS:
        return GpioRegister::Data;
    case GPIO_DIR_ADDRESS:
        return GpioRegister::Direction;
    case GPIO_CTRL_ADDRESS:
        return GpioRegister::Control;
    default:
        return std::nullopt;
    }
}

uint32_t gpio_register_address(GpioRegister reg)
{
    // Relies on the enumerators being in address order.
    return GPIO_DATA_ADDRESS + GPIO_REGISTER_BYTES * (uint32_t)reg;
}

const char *gpio_register_name(GpioRegister reg)
{
    switch (reg) {
    case GpioRegister::Data:
        return "GPIO_DATA";
    case GpioRegister::Direction:
        return "GPIO_DIR";
    case GpioRegister::Control:
        break;
    }
    return "GPIO_CTRL";
}

uint8_t CartGpioPort::pin_levels() const
{
    // An undriven clock or chip select stays 0 here. With latch 5, direction 5 and no chip pulling
    // the data line low, the result is 7.
    const uint8_t out = latch_ & direction_;
    uint8_t levels = out & GPIO_CLOCK_PINS;
    if (!(direction_ & GPIO_PIN_SIO)) {
        const bool sio = chip_ ? chip_->sio_level() : true;  // pulled high
        levels = (uint8_t)((levels & ~GPIO_PIN_SIO) | (sio ? GPIO_PIN_SIO : 0));
    }
    return levels;
}

void CartGpioPort::drive_chip()
{
    if (!chip_)
        return;
    const uint8_t levels = pin_levels();
    chip_->set_pins(levels & GPIO_PIN_SCK, levels & GPIO_PIN_SIO, levels & GPIO_PIN_CS);
}

void CartGpioPort::write(GpioRegister reg, uint16_t value)
{
    switch (reg) {
    case GpioRegister::Data:
        latch_ = value & GPIO_LATCH_BITS;
        break;
    case GpioRegister::Direction:
        direction_ = value & GPIO_LATCH_BITS;
        break;
    case GpioRegister::Control:
        control_ = value & GPIO_CTRL_READABLE;
        // Control changes no pin, so the chip is not driven. Data and direction both can, and a
        // direction write alone may make a clock edge.
        return;
    }
    drive_chip();
}

uint16_t CartGpioPort::read(GpioRegister reg) const
{
    // Gates reads only; writes reach the latch and the chip whatever the control value.
    if (control_ != GPIO_CTRL_READABLE)
        return 0;
    switch (reg) {
    case GpioRegister::Data:
        return pin_levels();
    case GpioRegister::Direction:
        return direction_;
    case GpioRegister::Control:
        return control_;
    }
    return 0;
}

// ---- the slot ----

uint16_t open_bus_halfword(uint32_t address)
{
    // The bus keeps the address it was last given: its halfword address.
    return (uint16_t)((address & ~1u) >> 1);
}

void CartSlot::insert_clock(const CartTitle &title, CartGpioPort *port)
{
    kind_ = SlotKind::Clock;
    title_ = title;
    // The slot keeps a plain pointer, so the port must outlive its stay here.
    port_ = port;
}

void CartSlot::insert_without_clock(const CartTitle &title, const RomAtPort &rom)
{
    kind_ = SlotKind::NoClock;
    title_ = title;
    port_ = nullptr;
    rom_ = rom;
}

void CartSlot::empty()
{
    kind_ = SlotKind::Empty;
    title_ = {};
    port_ = nullptr;
}

void CartSlot::write(GpioRegister reg, uint16_t value)
{
    if (kind_ == SlotKind::Clock && port_)
        port_->write(reg, value);
    // Without the port a write reaches nothing.
}

uint16_t CartSlot::read(GpioRegister reg) const
{
    switch (kind_) {
    case SlotKind::Clock:
        return port_ ? port_->read(reg) : 0;
    case SlotKind::NoClock:
        // rom_ is indexed by the enumerator's value: data, direction, control.
        return rom_[(size_t)reg];
    case SlotKind::Empty:
        break;
    }
    return open_bus_halfword(gpio_register_address(reg));
}

uint8_t CartSlot::title_byte(int index) const
{
    // The index is not checked: the caller keeps it within 0..CART_TITLE_LEN - 1.
    if (kind_ != SlotKind::Empty)
        return title_[(size_t)index];
    const uint32_t address = CART_TITLE_ADDRESS + (uint32_t)index;
    // An even address takes the low byte and an odd one the high byte: halfword 0x0050 gives 50,
    // then 00.
    return (uint8_t)(open_bus_halfword(address) >> ((address & 1) * 8));
}

}  // namespace chip_model
