// The clock driver. Bit timing is the number of port accesses, as in the
// games' own driver (the only one known to work on every cartridge): three
// clock-low writes and one clock-high write a bit sent, five and one and the
// sample read a bit received. No timing of the S-3511 is public, so no phase
// may be shorter than the games' (about 1 us): where the code between two
// edges takes less, a short pad makes up the rest. The one long wait is the
// writes' settle before their closing, for flash carts' translated clocks.
// Every access below is made exactly as written, and all of them from IWRAM
// in ARM code, so no phase depends on EWRAM's wait states or on inlining.
#include "cart_clock.h"

#include "platform/cart.h"

int check_val = 0;

// Chip select low with the clock high, then chip select rising with the clock
// high: the chip takes that as the start of a transfer. Chip select falling
// ends it.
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

// The loops' own work between a bit's clock-high write and the next bit's
// first write leaves the clock high a little less than the games' phase:
// the pad makes it up. (In the loops, not in rtc_send_bit: code with an
// instruction of its own is not inlined into these ARM functions.)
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

// Chip select dropped once before the direction write (on a cartridge that
// just powered up the pins are still inputs, so that write reaches nothing)
// and once after it: the chip sees chip select low with the clock high
// whatever the direction register held, and then rising. IWRAM code of its
// own: the call into the command loop that follows keeps chip select's
// rise a whole phase before the first clock edge.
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

// The closing of every operation, as the games make it: chip select low with
// the clock high, written twice, so the chip is never left selected. By the
// datasheet of the sibling S-3510 a written second reaches the counter, and
// the count restarts, only when chip select falls, and after a read the
// power detector resumes its sampling only then. After a byte sent, the
// return from rtc_data alone would drop chip select less than 1 us after the
// last clock edge (the DS sibling's documentation asks for 1 us around chip
// select's edges), so the callers pad first; after a byte received the
// sample read already takes that long.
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

// rtc_cmd returns sooner than rtc_data: one pad more before the closing.
IWRAM_CODE void rtc_reset(void)
{
    rtc_open();
    rtc_cmd(RTC_CMD_RESET);
    CART_CLOCK_PHASE_PAD();
    CART_CLOCK_PHASE_PAD();
    CART_CLOCK_PHASE_PAD();
    rtc_close();
}

// A flash cart's own clock (the EZ-Flash Omega's, for one) takes a write
// only when chip select stays high long enough after its last bit; a real
// chip does not mind the wait.
IWRAM_CODE void rtc_set_status(int v)
{
    rtc_open();
    rtc_cmd(RTC_CMD_STATUS_WRITE);
    rtc_data(v);
    CART_CLOCK_SETTLE();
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
    CART_CLOCK_SETTLE();  // as rtc_set_status's
    rtc_close();
}
