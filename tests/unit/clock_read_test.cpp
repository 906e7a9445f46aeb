// The read side of the driver: rtc_enable, rtc_check and rtc_get, against the
// recording port and the simulated chip.
#include "harness.h"

namespace kt {
namespace {

class ClockReadTest : public HostTest {};

// rtc_enable: the opening (control 1; chip select low with the clock high,
// all pins driven, chip select low again and then high); the status-read
// command, bit by bit; the data line an input; one byte in; the closing.
const Accesses ENABLE = opening() + send_bits("0110 0011") + turn_to_receive() + receive_bytes(1) + closing();

// rtc_get: the opening without the control write; the date-time-read
// command; year..weekday; the direction written again; hour..second; the
// closing.
const Accesses GET = pins_opening() + send_bits("0110 0101") + turn_to_receive() + receive_bytes(4) +
                     turn_to_receive() + receive_bytes(3) + closing();

size_t writes(const std::vector<host::GpioAccess> &log)
{
    size_t n = 0;
    for (const host::GpioAccess &a : log)
        n += a.write;
    return n;
}

TEST_F(ClockReadTest, EnableMakesItsAccessesInOrder)
{
    Cartridge cart;
    rtc_enable();
    EXPECT_EQ(writes(host::gpio_log()), 88u);
    EXPECT_EQ(host::gpio_log().size() - writes(host::gpio_log()), 8u);
    EXPECT_TRUE(same_accesses(describe(host::gpio_log()), ENABLE));
    EXPECT_EQ(cart.port.control(), 1);
    EXPECT_EQ(cart.port.direction(), RTC_DIR_RECEIVE);
    EXPECT_EQ(cart.port.latch(), RTC_SCK);
    EXPECT_FALSE(cart.chip.in_transfer()) << "the closing ends the transfer";
}

TEST_F(ClockReadTest, GetMakesItsAccessesInOrder)
{
    Cartridge cart;
    rtc_enable();
    host::gpio_log().clear();
    u8 data[7];
    rtc_get(data);
    EXPECT_EQ(writes(host::gpio_log()), 376u);
    EXPECT_EQ(host::gpio_log().size() - writes(host::gpio_log()), 56u);
    EXPECT_TRUE(same_accesses(describe(host::gpio_log()), GET));
    EXPECT_EQ(cart.port.direction(), RTC_DIR_RECEIVE);
    EXPECT_EQ(cart.port.latch(), RTC_SCK);
    EXPECT_FALSE(cart.chip.in_transfer());
}

// The status byte lands in check_val whole; rtc_check answers bit 6 as 64/0.
TEST_F(ClockReadTest, StatusByteAndTheTwelveTwentyFourFlag)
{
    struct Case {
        u8 status;
        int check;
    };
    const Case cases[] = {{0x82, 0}, {0xC0, 64}, {0x40, 64}, {0x00, 0}, {0xBF, 0}, {0xFF, 64}};
    Cartridge cart;
    for (const Case &c : cases) {
        cart.answer_status(c.status);
        rtc_enable();
        EXPECT_EQ(check_val, c.status);
        EXPECT_EQ(rtc_check(), c.check) << "status 0x" << std::hex << (int)c.status;
    }
}

TEST_F(ClockReadTest, CheckDoesNotTouchThePortNorRefreshTheStatus)
{
    EXPECT_EQ(rtc_check(), 0) << "before the first rtc_enable check_val is 0";
    check_val = 0xC0;
    EXPECT_EQ(rtc_check(), 64);
    EXPECT_EQ(check_val, 0xC0);
    EXPECT_TRUE(host::gpio_log().empty());
}

TEST_F(ClockReadTest, SecondEnableReplacesTheStatusWhole)
{
    Cartridge cart;
    cart.answer_status(0xFF);
    rtc_enable();
    ASSERT_EQ(check_val, 0xFF);
    cart.answer_status(0x00);
    rtc_enable();
    EXPECT_EQ(check_val, 0x00);
    cart.answer_status(0x02);
    rtc_enable();
    EXPECT_EQ(check_val, 0x02);
}

// The real chip's own status register, not a filtered answer: a battery that
// was replaced reads 0x82, and the read clears the power flag.
TEST_F(ClockReadTest, ChipClearsItsPowerFlagWhenTheStatusIsRead)
{
    Cartridge cart;
    cart.chip.set_status(0x82);
    rtc_enable();
    EXPECT_EQ(check_val, 0x82);
    EXPECT_EQ(rtc_check(), 0);
    rtc_enable();
    EXPECT_EQ(check_val, 0x02);
}

// A data line that reads high at every sample: every flag set.
TEST_F(ClockReadTest, DataLineHighEverywhereReadsAllOnes)
{
    chip_model::CartGpioPort port_without_chip;
    host::insert_cartridge(title_bytes("NO CLOCK"), &port_without_chip);
    rtc_enable();
    EXPECT_EQ(check_val, 255);
    u8 data[7];
    EXPECT_EQ(rtc_get(data), 0);
    for (u8 b : data)
        EXPECT_EQ(b, 0xFF);
}

TEST_F(ClockReadTest, EmptySlotReadsAllOnes)
{
    rtc_enable();
    EXPECT_EQ(check_val, 255);
    u8 data[7] = {};
    EXPECT_EQ(rtc_get(data), 0);
    for (u8 b : data)
        EXPECT_EQ(b, 0xFF);
}

TEST_F(ClockReadTest, GetStoresTheSevenBytesAsReceived)
{
    const chip_model::DateTime sent = {0x24, 0x12, 0x31, 0x06, 0x23, 0x59, 0x58};
    Cartridge cart;
    cart.answer_datetime(sent);
    rtc_enable();
    u8 data[8];
    for (u8 &b : data)
        b = 0xEE;
    EXPECT_EQ(rtc_get(data), 0);
    for (size_t i = 0; i < 7; ++i)
        EXPECT_EQ(data[i], sent[i]) << "byte " << i;
    EXPECT_EQ(data[7], 0xEE) << "rtc_get touched the byte after the record";
}

// Flag bits in day and hour are the reader's business: stored unchanged.
TEST_F(ClockReadTest, GetKeepsTheFlagBitsOfDayAndHour)
{
    Cartridge cart;
    cart.answer_datetime({0x23, 0x05, 0xF1, 0x02, 0xE3, 0x00, 0x00});
    rtc_enable();
    u8 data[7];
    rtc_get(data);
    EXPECT_EQ(data[RTC_DAY], 0xF1);
    EXPECT_EQ(data[RTC_HOUR], 0xE3);
    EXPECT_EQ(data[RTC_DAY] & RTC_DAY_HOUR_DIGITS, 0x31);
    EXPECT_EQ(data[RTC_HOUR] & RTC_DAY_HOUR_DIGITS, 0x23);
}

// The chip's own clock, PM flag included, comes through unfiltered.
TEST_F(ClockReadTest, GetReadsTheChipsClock)
{
    Cartridge cart;
    cart.chip.set_datetime({0x24, 0x02, 0x29, 0x04, 0x13, 0x07, 0x09});
    rtc_enable();
    u8 data[7];
    rtc_get(data);
    const u8 expected[7] = {0x24, 0x02, 0x29, 0x04, 0x13 | chip_model::HOUR_PM, 0x07, 0x09};
    for (size_t i = 0; i < 7; ++i)
        EXPECT_EQ(data[i], expected[i]) << "byte " << i;
}

// After power-on the port's direction register is 0, so the first data
// write of an opening reaches no pin. Both openings drive the pins before
// chip select rises: the chip sees the very first transfer on a cold port
// as on a warm one.
TEST_F(ClockReadTest, FirstTransferAfterPowerOnIsSeenByTheChip)
{
    for (Port warmth : {Port::Cold, Port::Warm}) {
        const char *which = warmth == Port::Cold ? "cold port" : "warm port";
        Cartridge cart("POKEMON RUBY", warmth);
        cart.chip.set_status(0x40);
        cart.chip.set_datetime({0x24, 0x12, 0x31, 0x06, 0x10, 0x59, 0x58});

        rtc_enable();
        EXPECT_EQ(check_val, 0x40) << which;
        ASSERT_EQ(cart.chip.transfers().size(), 1u) << which;
        EXPECT_EQ(cart.chip.transfers()[0].command, RTC_CMD_STATUS_READ) << which;

        u8 data[7];
        rtc_get(data);
        ASSERT_EQ(cart.chip.transfers().size(), 2u) << which;
        EXPECT_EQ(cart.chip.transfers()[1].command, RTC_CMD_DATETIME_READ) << which;
        EXPECT_EQ(data[RTC_YEAR], 0x24) << which;
        EXPECT_EQ(data[RTC_SECOND], 0x58) << which;
    }
}

}  // namespace
}  // namespace kt
