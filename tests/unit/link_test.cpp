// The byte-level link: rtc_cmd, rtc_data and rtc_read against the recording
// port, with the sequences written out from the protocol.
#include "harness.h"

#include "clock_phases.h"
#include "driver_limits.h"

namespace kt {
namespace {

class LinkTest : public HostTest {};

// The worked sequences of the protocol, for the byte 0x63 (0110 0011).
const char CMD_0X63[] = "4 4 4 5  6 6 6 7  6 6 6 7  4 4 4 5  4 4 4 5  4 4 4 5  6 6 6 7  6 6 6 7";
const char DATA_0X63[] = "6 6 6 7  6 6 6 7  4 4 4 5  4 4 4 5  4 4 4 5  6 6 6 7  6 6 6 7  4 4 4 5";

TEST_F(LinkTest, CommandByteGoesMostSignificantBitFirst)
{
    rtc_cmd(0x63);
    EXPECT_TRUE(same_accesses(describe(host::gpio_log()), data_writes(CMD_0X63)));
}

TEST_F(LinkTest, DataByteGoesLeastSignificantBitFirst)
{
    rtc_data(0x63);
    EXPECT_TRUE(same_accesses(describe(host::gpio_log()), data_writes(DATA_0X63)));
}

// Bits above bit 7 of the argument never reach the wire.
TEST_F(LinkTest, BitsAboveTheByteAreIgnored)
{
    struct Case {
        void (*send)(int);
        int v;
        const char *wire;
    };
    const Case cases[] = {
        {rtc_cmd, 0x163, CMD_0X63},
        {rtc_cmd, 0x7F63, CMD_0X63},
        {rtc_data, 0x163, DATA_0X63},
        {rtc_data, 0xFF63, DATA_0X63},
    };
    for (const Case &c : cases) {
        host::gpio_log().clear();
        c.send(c.v);
        EXPECT_TRUE(same_accesses(describe(host::gpio_log()), data_writes(c.wire)))
            << (c.send == rtc_cmd ? "rtc_cmd" : "rtc_data") << " with 0x" << std::hex << c.v;
    }
}

// Distinguishes the two bit orders on bytes that are not palindromes.
TEST_F(LinkTest, BitOrderOfOtherBytes)
{
    struct Case {
        void (*send)(int);
        int v;
        const char *wire_bits;
    };
    const Case cases[] = {
        {rtc_cmd, 0x65, "0110 0101"},  {rtc_cmd, 0x64, "0110 0100"},
        {rtc_cmd, 0x01, "0000 0001"},  {rtc_data, 0x01, "1000 0000"},
        {rtc_data, 0x24, "0010 0100"}, {rtc_data, 0x80, "0000 0001"},
        {rtc_data, 0x00, "0000 0000"}, {rtc_data, 0xFF, "1111 1111"},
    };
    for (const Case &c : cases) {
        host::gpio_log().clear();
        c.send(c.v);
        EXPECT_TRUE(same_accesses(describe(host::gpio_log()), send_bits(c.wire_bits)))
            << (c.send == rtc_cmd ? "rtc_cmd" : "rtc_data") << " with 0x" << std::hex << c.v;
    }
}

// The data line as the program's reads see it: one level per read of
// GPIO_DATA, first to last; the other bits of the register read back as 5
// (chip select and clock high), which must not count.
void drive_samples(const std::vector<int> &levels, size_t *reads)
{
    host::set_gpio_read_hook([levels, reads](host::Gpio reg, u16) -> u16 {
        EXPECT_EQ(reg, host::Gpio::Data);
        const size_t i = (*reads)++;
        const int level = i < levels.size() ? levels[i] : 1;
        return (u16)(RTC_CS | RTC_SCK | (level ? RTC_SIO : 0));
    });
}

TEST_F(LinkTest, ReceivedBitsBuildTheByteLeastSignificantFirst)
{
    struct Case {
        std::vector<int> samples;  // first to last
        int expected;
    };
    const Case cases[] = {
        {{1, 1, 1, 1, 1, 1, 1, 1}, 255},
        {{0, 0, 0, 0, 0, 0, 0, 0}, 0},
        {{1, 0, 1, 0, 0, 1, 0, 1}, 0xA5},
        {{1, 0, 0, 0, 0, 0, 0, 0}, 0x01},
        {{0, 0, 0, 0, 0, 0, 0, 1}, 0x80},
        {{0, 1, 1, 0, 0, 0, 1, 1}, 0xC6},
    };
    for (const Case &c : cases) {
        size_t reads = 0;
        drive_samples(c.samples, &reads);
        host::gpio_log().clear();
        EXPECT_EQ(rtc_read(), c.expected) << "sample " << ::testing::PrintToString(c.samples);
        EXPECT_EQ(reads, 8u);
    }
}

// Only bit 1 of the register is the data line: the other pins reading high
// or low changes nothing.
TEST_F(LinkTest, ReceiveLooksAtTheDataLineOnly)
{
    host::set_gpio_read_hook([](host::Gpio, u16) -> u16 { return (u16)~RTC_SIO; });
    EXPECT_EQ(rtc_read(), 0);
    host::set_gpio_read_hook([](host::Gpio, u16) -> u16 { return RTC_SIO; });
    EXPECT_EQ(rtc_read(), 255);
}

// Each bit: five clock-low writes, the clock-high write, then the read as
// the very next access (a phase later: the port is left as it stands).
TEST_F(LinkTest, ReceiveMakesFortyEightWritesAndEightReads)
{
    rtc_read();
    EXPECT_TRUE(same_accesses(describe(host::gpio_log()), receive_bytes(1)));
}

// None of the three touches the direction or control register.
TEST_F(LinkTest, ByteOperationsTouchOnlyTheDataRegister)
{
    rtc_cmd(0x65);
    rtc_data(0x5A);
    rtc_read();
    for (const host::GpioAccess &a : host::gpio_log())
        EXPECT_EQ(a.reg, host::Gpio::Data);
    EXPECT_EQ(host::gpio_log().size(), 32u + 32u + 56u);
}

// The games' pace, on the host, where only the driver's waits move the time
// (the console's accesses only add to them): every phase inside every
// operation, chip select's rise to the first clock edge and, after a read,
// the last clock edge to chip select's fall, waits at least 100 cycles (the
// games make about 100 to 150 a phase) and at most 250. The writes and the
// reset hold chip select for the settle after their last bit instead.
TEST_F(LinkTest, EveryPhaseOfEveryOperationKeepsTheGamesPace)
{
    using bus::SETTLE_LONGEST, bus::SETTLE_SHORTEST;
    constexpr uint64_t SHORTEST = bus::PHASE_SHORTEST, LONGEST = bus::PHASE_LONGEST;
    struct Operation {
        const char *name;
        void (*run)();
        bool settles;
    };
    const Operation operations[] = {
        {"rtc_enable", [] { rtc_enable(); }, false},
        {"rtc_get",
         [] {
             u8 d[RTC_DATETIME_LEN];
             rtc_get(d);
         },
         false},
        {"rtc_set",
         [] {
             const u8 d[RTC_DATETIME_LEN] = {24, 12, 31, 2, 23, 59, 58};
             rtc_set(d);
         },
         true},
        {"rtc_set_status", [] { rtc_set_status(RTC_STATUS_24H); }, true},
        {"rtc_reset", [] { rtc_reset(); }, true},
    };
    Cartridge cart;
    for (const Operation &op : operations) {
        SCOPED_TRACE(op.name);
        host::gpio_log().clear();
        op.run();
        const bus::ClockPhases p = bus::clock_phases(host::bus_accesses(host::gpio_log()));
        ASSERT_TRUE(p.shortest_low && p.shortest_high && p.longest_low && p.longest_high);
        ASSERT_TRUE(p.shortest_select && p.longest_select);
        EXPECT_GE(p.shortest_low->cycles, SHORTEST) << "at access " << p.shortest_low->edge;
        EXPECT_GE(p.shortest_high->cycles, SHORTEST) << "at access " << p.shortest_high->edge;
        EXPECT_GE(p.shortest_select->cycles, SHORTEST);
        EXPECT_LE(p.longest_low->cycles, LONGEST) << "at access " << p.longest_low->edge;
        EXPECT_LE(p.longest_high->cycles, LONGEST) << "at access " << p.longest_high->edge;
        EXPECT_LE(p.longest_select->cycles, LONGEST);
        ASSERT_EQ(p.deselects.size(), 1u);
        const uint64_t held = p.deselects[0].cycles;
        EXPECT_GE(held, op.settles ? SETTLE_SHORTEST : SHORTEST);
        EXPECT_LE(held, op.settles ? SETTLE_LONGEST : LONGEST);
    }
}

}  // namespace
}  // namespace kt
