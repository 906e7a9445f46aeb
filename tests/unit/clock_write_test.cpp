// The write side of the driver: rtc_set against the recording port and the
// simulated chip.
#include "harness.h"

namespace kt {
namespace {

class ClockWriteTest : public HostTest {};

using Record = std::array<u8, 7>;

// rtc_set with 24, 12, 31, 6, 23, 59, 58: the opening; the date-time-write
// command, bit by bit; the seven BCD bytes, each least significant bit
// first; the settle; the closing.
const Accesses SET_EXAMPLE = opening() + send_bits("0110 0100") +
                             send_bits("0010 0100") +  // 0x24
                             send_bits("0100 1000") +  // 0x12
                             send_bits("1000 1100") +  // 0x31
                             send_bits("0110 0000") +  // 0x06
                             send_bits("1100 0100") +  // 0x23
                             send_bits("1001 1010") +  // 0x59
                             send_bits("0001 1010") +  // 0x58
                             settle() + closing();

TEST_F(ClockWriteTest, SetMakesItsAccessesInOrder)
{
    Cartridge cart;
    const Record data = {24, 12, 31, 6, 23, 59, 58};
    rtc_set(data.data());
    const auto &log = host::gpio_log();
    EXPECT_EQ(log.size(), 263u);
    for (const host::GpioAccess &a : log)
        EXPECT_TRUE(a.write) << "rtc_set reads nothing";
    EXPECT_TRUE(same_accesses(describe(log), SET_EXAMPLE));
}

TEST_F(ClockWriteTest, SetLeavesItsInputTheStatusAndTheDirectionAlone)
{
    Cartridge cart;
    const Record before = {24, 12, 31, 6, 23, 59, 58};
    Record data = before;
    check_val = 0x5A;
    rtc_set(data.data());
    EXPECT_EQ(data, before);
    EXPECT_EQ(check_val, 0x5A);
    EXPECT_EQ(cart.port.direction(), RTC_DIR_SEND) << "GPIO_DIR stays 7 after the command";
    EXPECT_EQ(cart.port.control(), 1);
    EXPECT_FALSE(cart.chip.in_transfer()) << "the closing ends the transfer";
}

// Every byte goes through (d / 10) * 16 + d % 10, kept to eight bits: valid
// BCD for 0..99; what a larger value gives is shown for the record only.
TEST_F(ClockWriteTest, ConvertsEachByteToBcd)
{
    struct Case {
        Record binary;
        Record sent;
    };
    const Case cases[] = {
        {{24, 12, 31, 6, 23, 59, 58}, {0x24, 0x12, 0x31, 0x06, 0x23, 0x59, 0x58}},
        {{0, 1, 1, 0, 0, 0, 0}, {0x00, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00}},
        {{99, 9, 10, 5, 19, 40, 1}, {0x99, 0x09, 0x10, 0x05, 0x19, 0x40, 0x01}},
        {{100, 255, 0, 0, 0, 0, 0}, {0xA0, 0x95, 0x00, 0x00, 0x00, 0x00, 0x00}},
    };
    Cartridge cart;
    for (const Case &c : cases) {
        const size_t before = cart.datetime_writes().size();
        rtc_set(c.binary.data());
        const auto writes = cart.datetime_writes();
        ASSERT_EQ(writes.size(), before + 1);
        EXPECT_EQ(writes.back(), std::vector<u8>(c.sent.begin(), c.sent.end()))
            << "from " << ::testing::PrintToString(c.binary);
    }
}

// The conversion without a division routine agrees with the division for
// every byte a record can hold.
TEST(BcdConversion, AgreesWithDivisionForEveryByte)
{
    for (unsigned d = 0; d <= 255; ++d)
        ASSERT_EQ(rtc_bcd(d), (u8)((d / 10) * 16 + d % 10)) << "d = " << d;
}

// Written, then read back through the driver: the chip holds what was sent
// (its hour byte carries the PM flag in 24-hour mode).
TEST_F(ClockWriteTest, ChipKeepsWhatWasWritten)
{
    Cartridge cart;
    const Record data = {23, 2, 28, 1, 15, 30, 45};
    rtc_set(data.data());
    rtc_enable();
    u8 back[7];
    rtc_get(back);
    const Record expected = {0x23, 0x02, 0x28, 0x01, 0x15 | chip_model::HOUR_PM, 0x30, 0x45};
    for (size_t i = 0; i < 7; ++i)
        EXPECT_EQ(back[i], expected[i]) << "byte " << i;
}

// The opening drives the pins before chip select rises, so a write that is
// the first transfer on a freshly powered cartridge is taken.
TEST_F(ClockWriteTest, SetRightAfterPowerOnIsTaken)
{
    Cartridge cart("POKEMON RUBY", Port::Cold);
    const Record data = {24, 12, 31, 6, 23, 59, 58};
    rtc_set(data.data());
    ASSERT_EQ(cart.datetime_writes().size(), 1u);
    EXPECT_EQ(cart.datetime_writes()[0], (std::vector<u8>{0x24, 0x12, 0x31, 0x06, 0x23, 0x59, 0x58}));
}

// rtc_set_status: the opening, command 0x62, one data byte, the settle, the
// closing: 71 writes, no read, and the transfer ended with all pins driven.
TEST_F(ClockWriteTest, SetStatusMakesItsAccessesInOrder)
{
    Cartridge cart("POKEMON RUBY", Port::Cold);
    cart.chip.set_status(0x02);
    rtc_set_status(0x4A);
    const auto &log = host::gpio_log();
    EXPECT_EQ(log.size(), 71u);
    for (const host::GpioAccess &a : log)
        EXPECT_TRUE(a.write) << "rtc_set_status reads nothing";
    EXPECT_TRUE(
        same_accesses(describe(log), opening() + send_bits("0110 0010") + send_bits("0101 0010") + settle() + closing()));
    EXPECT_EQ(cart.port.direction(), RTC_DIR_SEND);
    EXPECT_FALSE(cart.chip.in_transfer());
    EXPECT_EQ(cart.chip.status(), 0x4A) << "taken on a cold port";
}

// The chip takes the writable bits (6, 5, 3, 1) of what is sent, and never
// the power flag; the driver sends the byte as given.
TEST_F(ClockWriteTest, SetStatusSendsTheByteAsGiven)
{
    struct Case {
        u8 before, sent, after;
    };
    const Case cases[] = {{0x02, 0x42, 0x42}, {0x00, 0x40, 0x40}, {0x82, 0x6A, 0xEA}, {0x40, 0xFF, 0x6A}};
    for (const Case &c : cases) {
        Cartridge cart;
        cart.chip.set_status(c.before);
        rtc_set_status(c.sent);
        ASSERT_FALSE(cart.chip.transfers().empty());
        EXPECT_EQ(cart.chip.transfers().back().received, std::vector<u8>{c.sent});
        EXPECT_EQ(cart.chip.status(), c.after) << "sent 0x" << std::hex << (int)c.sent;
    }
}

}  // namespace
}  // namespace kt
