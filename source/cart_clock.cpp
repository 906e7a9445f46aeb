// The clock driver: the games' bit cells, timed by the count of port accesses
// and made from IWRAM in ARM code (docs/clock-and-port.md, "Timing").
#include "cart_clock.h"

#include "platform/cart.h"

// Two spare CPU cycles between two port accesses (each ARM no-op from IWRAM
// takes one); the host has no timing.
#if defined(KESTRIN_PLATFORM_GBA)
#define CART_CLOCK_PHASE_PAD() __asm__ volatile("nop\n\tnop" ::: "memory")
#else
#define CART_CLOCK_PHASE_PAD() ((void)0)
#endif

int check_val = 0;

// Chip select rising while the clock is high starts a transfer; chip select
// falling ends it.
static const u16 RTC_CS_LOW = RTC_SCK;              // 1
static const u16 RTC_CS_HIGH = RTC_CS | RTC_SCK;    // 5

// One bit out: the data line settles while the clock is low (three writes),
// and the chip takes it as the clock rises (one write).
static ALWAYS_INLINE void rtc_send_bit(int bit)
{
    const u16 low = bit ? RTC_CS | RTC_SIO : RTC_CS;
    GPIO_DATA = low;
    GPIO_DATA = low;
    GPIO_DATA = low;
    GPIO_DATA = low | RTC_SCK;
}

// The loop's own work after a bit's clock-high write leaves the clock high a
// little under the games' phase: the pad makes it up.
IWRAM_CODE void rtc_cmd(int v)
{
    for (int bit = 7; bit >= 0; --bit) {
        rtc_send_bit((v >> bit) & 1);
        CART_CLOCK_PHASE_PAD();
    }
}

IWRAM_CODE void rtc_data(int v)
{
    for (int bit = 0; bit < 8; ++bit) {
        rtc_send_bit((v >> bit) & 1);
        CART_CLOCK_PHASE_PAD();
    }
}

IWRAM_CODE int rtc_read(void)
{
    int v = 0;
    for (int bit = 0; bit < 8; ++bit) {
        // The chip drives its bit after the clock falls; five clock-low
        // writes give it time to settle before the clock rises again.
        GPIO_DATA = RTC_CS;
        GPIO_DATA = RTC_CS;
        GPIO_DATA = RTC_CS;
        GPIO_DATA = RTC_CS;
        GPIO_DATA = RTC_CS;
        GPIO_DATA = RTC_CS | RTC_SCK;
        // Sampled as the very next access, while the clock is high.
        if (GPIO_DATA & RTC_SIO)
            v |= 1 << bit;
    }
    return v;
}

// Chip select dropped before and after the direction write, then raised: a
// start whatever the pins held. Not inlined: the call keeps the rise a phase
// before the first clock edge (docs/clock-and-port.md, "The openings").
IWRAM_CODE static void rtc_open_pins(void)
{
    GPIO_DATA = RTC_CS_LOW;
    GPIO_DIR = RTC_DIR_SEND;
    GPIO_DATA = RTC_CS_LOW;
    GPIO_DATA = RTC_CS_HIGH;
}

// The opening of every transfer but rtc_get's: the port made readable
// first, since the cartridge may have been swapped since the last transfer.
static ALWAYS_INLINE void rtc_open(void)
{
    GPIO_CTRL = GPIO_CTRL_READABLE;
    rtc_open_pins();
}

// The games' closing: chip select low with the clock high, twice, so the chip
// is never left selected. After a byte sent, the callers pad or settle first.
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

// No payload and no settle: the pads alone keep chip select's fall a phase
// after the command's last clock edge.
IWRAM_CODE void rtc_reset(void)
{
    rtc_open();
    rtc_cmd(RTC_CMD_RESET);
    CART_CLOCK_PHASE_PAD();
    CART_CLOCK_PHASE_PAD();
    CART_CLOCK_PHASE_PAD();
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
