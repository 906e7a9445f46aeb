// The clock driver: the games' bit cells at the games' pace, each phase a
// wait on the cartridge bus between the port accesses, made from IWRAM in
// ARM code (docs/clock-and-port.md, "Timing").
#include "cart_clock.h"

#include "platform/cart.h"

int check_val = 0;

// Chip select rising while the clock is high starts a transfer; chip select
// falling ends it.
static const u16 RTC_CS_LOW = RTC_SCK;              // 1
static const u16 RTC_CS_HIGH = RTC_CS | RTC_SCK;    // 5

// One phase of the serial clock: the port held as it stands. Every phase
// holds one, so each lasts at least the games' pace whatever the wait
// states and the code around it.
static ALWAYS_INLINE void rtc_phase(void)
{
    cart_wait(RTC_PHASE_CYCLES);
}

// One bit out: the data line settles while the clock is low (three writes
// and a phase), and the chip takes it as the clock rises (one write and a
// phase).
static ALWAYS_INLINE void rtc_send_bit(int bit)
{
    const u16 low = bit ? RTC_CS | RTC_SIO : RTC_CS;
    GPIO_DATA = low;
    GPIO_DATA = low;
    GPIO_DATA = low;
    rtc_phase();
    GPIO_DATA = low | RTC_SCK;
    rtc_phase();
}

IWRAM_CODE void rtc_cmd(int v)
{
    for (int bit = 7; bit >= 0; --bit)
        rtc_send_bit((v >> bit) & 1);
}

IWRAM_CODE void rtc_data(int v)
{
    for (int bit = 0; bit < 8; ++bit)
        rtc_send_bit((v >> bit) & 1);
}

IWRAM_CODE int rtc_read(void)
{
    int v = 0;
    for (int bit = 0; bit < 8; ++bit) {
        // The chip drives its bit after the clock falls; five clock-low
        // writes and a phase give it time to settle before the clock rises.
        GPIO_DATA = RTC_CS;
        GPIO_DATA = RTC_CS;
        GPIO_DATA = RTC_CS;
        GPIO_DATA = RTC_CS;
        GPIO_DATA = RTC_CS;
        rtc_phase();
        GPIO_DATA = RTC_CS | RTC_SCK;
        rtc_phase();
        // Sampled as the very next access, at the end of the clock-high
        // phase, as the games sample it.
        if (GPIO_DATA & RTC_SIO)
            v |= 1 << bit;
    }
    return v;
}

// Chip select dropped before and after the direction write, then raised: a
// start whatever the pins held (docs/clock-and-port.md, "The openings"); the
// rise comes a phase before the first clock edge.
IWRAM_CODE static void rtc_open_pins(void)
{
    GPIO_DATA = RTC_CS_LOW;
    GPIO_DIR = RTC_DIR_SEND;
    GPIO_DATA = RTC_CS_LOW;
    GPIO_DATA = RTC_CS_HIGH;
    rtc_phase();
}

// The opening of every transfer but rtc_get's: the port made readable
// first, since the cartridge may have been swapped since the last transfer.
static ALWAYS_INLINE void rtc_open(void)
{
    GPIO_CTRL = GPIO_CTRL_READABLE;
    rtc_open_pins();
}

// The games' closing: chip select low with the clock high, twice, so the chip
// is never left selected. The last bit's phase comes before it; after a
// byte sent, the settle too.
static ALWAYS_INLINE void rtc_close(void)
{
    GPIO_DATA = RTC_CS_LOW;
    GPIO_DATA = RTC_CS_LOW;
}

IWRAM_CODE void rtc_enable(void)
{
    rtc_open();
    rtc_cmd(RTC_CMD_STATUS_READ);
    GPIO_DIR = RTC_DIR_RECEIVE;
    check_val = rtc_read();
    rtc_close();
}

// No payload, but the settle as after a write: a flash cart's own clock has
// finished the reset before the status write comes.
IWRAM_CODE void rtc_reset(void)
{
    rtc_open();
    rtc_cmd(RTC_CMD_RESET);
    cart_wait(RTC_SETTLE_CYCLES);
    rtc_close();
}

// The settle: a flash cart's own clock keeps a write only after it; a real
// chip does not mind it (docs/clock-and-port.md, "The settle").
IWRAM_CODE void rtc_set_status(int v)
{
    rtc_open();
    rtc_cmd(RTC_CMD_STATUS_WRITE);
    rtc_data(v);
    cart_wait(RTC_SETTLE_CYCLES);
    rtc_close();
}

int rtc_check(void)
{
    return check_val & RTC_STATUS_24H;
}

IWRAM_CODE int rtc_get(u8 *data)
{
    // No control write: rtc_enable always runs just before.
    rtc_open_pins();
    rtc_cmd(RTC_CMD_DATETIME_READ);
    GPIO_DIR = RTC_DIR_RECEIVE;
    for (int i = RTC_YEAR; i <= RTC_WEEKDAY; ++i)
        data[i] = (u8)rtc_read();
    // Re-asserted between the date and the time half; the value is unchanged.
    GPIO_DIR = RTC_DIR_RECEIVE;
    for (int i = RTC_HOUR; i <= RTC_SECOND; ++i)
        data[i] = (u8)rtc_read();
    rtc_close();
    return 0;
}

IWRAM_CODE void rtc_set(const u8 *data)
{
    // Converted before the port is touched, so the bytes go out back to back.
    u8 newdata[RTC_DATETIME_LEN];
    for (int i = 0; i < RTC_DATETIME_LEN; ++i)
        newdata[i] = rtc_bcd(data[i]);

    rtc_open();
    rtc_cmd(RTC_CMD_DATETIME_WRITE);
    for (int i = 0; i < RTC_DATETIME_LEN; ++i)
        rtc_data(newdata[i]);
    cart_wait(RTC_SETTLE_CYCLES);  // as rtc_set_status's
    rtc_close();
}
