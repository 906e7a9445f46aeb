// The DS image's ARM7 program: once a frame it reads the DS's own clock
// (status 1 and the 7-byte date-time) and hands the raw bytes to the ARM9
// through the IPC FIFO (ds_clock_ipc.h); otherwise it waits. It only reads
// the clock, never writes it, and touches nothing else of the ARM7's (no
// SPI, no power, no sound). The clock's wire and timing are GBATEK's "DS
// Real-Time Clock (RTC)".
#include "ds_clock_ipc.h"
#include "registers.h"
#include "timer_wait.h"

namespace {

// The chip's commands as the GBA's convention writes them, sent most
// significant bit first: the fixed code 0110, the register, 1 = read. (GBATEK
// writes the same bits the other way round: 0x86 and 0xA6.)
enum {
    CMD_STATUS1_READ = 0x61,
    CMD_DATETIME_READ = 0x65,
};

// Lines driven while sending, and while the chip drives SIO.
enum : u16 {
    DRIVE_ALL = RTC_DIR_SIO_OUT | RTC_DIR_SCK_OUT | RTC_DIR_CS_OUT,
    DRIVE_SCK_CS = RTC_DIR_SCK_OUT | RTC_DIR_CS_OUT,
};

// Each phase's least length, as GBATEK's flowchart asks, in bus-clock ticks
// of timer 0 (timer_wait.h), rounded up: 1 µs around chip select, 5 µs each
// clock half.
enum {
    SELECT_TICKS = (1 * DS_BUS_CLOCK_HZ + 999999) / 1000000,  // 34
    HALF_BIT_TICKS = (5 * DS_BUS_CLOCK_HZ + 999999) / 1000000,  // 168
};

// One write a phase: DeSmuME counts a bit on every write with the clock low,
// so no phase is written twice.
void rtc_lines(u16 value, u32 ticks)
{
    REG_RTC = value;
    ds_wait_ticks(ticks);
}

void send_byte_msb_first(unsigned v)
{
    for (int bit = 7; bit >= 0; --bit) {
        const u16 sio = (v >> bit) & 1 ? RTC_PIN_SIO : 0;
        rtc_lines(DRIVE_ALL | RTC_PIN_CS | sio, HALF_BIT_TICKS);
        rtc_lines(DRIVE_ALL | RTC_PIN_CS | RTC_PIN_SCK | sio, HALF_BIT_TICKS);
    }
}

// The chip drives each bit after the clock falls; it is sampled at the end of
// the clock's high half.
u8 receive_byte_lsb_first(void)
{
    unsigned v = 0;
    for (int bit = 0; bit < 8; ++bit) {
        rtc_lines(DRIVE_SCK_CS | RTC_PIN_CS, HALF_BIT_TICKS);
        rtc_lines(DRIVE_SCK_CS | RTC_PIN_CS | RTC_PIN_SCK, HALF_BIT_TICKS);
        if (REG_RTC & RTC_PIN_SIO)
            v |= 1u << bit;
    }
    return (u8)v;
}

// A read transfer: chip select low with the clock high, then high (a start),
// the command, the bytes, chip select low again.
void rtc_read(unsigned command, u8 *out, int count)
{
    rtc_lines(DRIVE_ALL | RTC_PIN_SCK, SELECT_TICKS);
    rtc_lines(DRIVE_ALL | RTC_PIN_CS | RTC_PIN_SCK, SELECT_TICKS);
    send_byte_msb_first(command);
    for (int i = 0; i < count; ++i)
        out[i] = receive_byte_lsb_first();
    rtc_lines(DRIVE_ALL | RTC_PIN_SCK, SELECT_TICKS);
}

void wait_for_line(unsigned line)
{
    while (REG_VCOUNT == line) {
    }
    while (REG_VCOUNT != line) {
    }
}

}  // namespace

int main(void)
{
    REG_RCNT = RCNT_GENERAL_PURPOSE;
    REG_TM0CNT_H = 0;
    REG_TM0CNT_L = 0;
    REG_TM0CNT_H = TIMER_PRESCALE_1 | TIMER_START;
    REG_IPCFIFOCNT = IPCFIFOCNT_RESET;
    // The clock idles deselected, its clock line high.
    rtc_lines(DRIVE_ALL | RTC_PIN_SCK, SELECT_TICKS);

    for (;;) {
        wait_for_line(DS_CLOCK_READ_LINE);
        u8 raw[DS_CLOCK_RAW_LEN];
        rtc_read(CMD_STATUS1_READ, raw + DS_CLOCK_RAW_STATUS, 1);
        rtc_read(CMD_DATETIME_READ, raw + DS_CLOCK_RAW_DATETIME, DS_CLOCK_DATETIME_LEN);
        // Only into an empty FIFO: it then never holds more than one
        // reading, and the ARM7 never waits on the ARM9. A reading the ARM9
        // has not taken yet makes this one wait for the next frame.
        if (!(REG_IPCFIFOCNT & IPCFIFOCNT_SEND_EMPTY))
            continue;
        for (int i = 0; i < DS_CLOCK_RAW_LEN; ++i)
            REG_IPCFIFOSEND = ds_clock_word((unsigned)i, raw[i]);
    }
}
