// The simulated S-3511 clock chip and the cartridge port in front of it,
// driven pin by pin from the protocol, without the program's driver.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "clock_chip_model.h"

namespace chip_model {
namespace {

// "23 06 15 03 10 20 30": a record as it reads in the tables below.
std::string hex(const DateTime &d)
{
    std::string s;
    char byte[4];
    for (uint8_t b : d) {
        std::snprintf(byte, sizeof byte, s.empty() ? "%02x" : " %02x", b);
        s += byte;
    }
    return s;
}

// Pin levels as a wire of the protocol: bits to the chip are set with the
// clock low and taken as it rises; bits from the chip are read while the
// clock is high.
class Wire {
public:
    explicit Wire(ClockChipModel &chip) : chip_(chip) {}

    void pins(bool sck, bool sio, bool cs) { chip_.set_pins(sck, sio, cs); }
    // Chip select low with the clock high, then chip select rising.
    void start()
    {
        pins(true, false, false);
        pins(true, false, true);
    }
    void end() { pins(true, false, false); }
    // Bits in wire order, first sent first: "0110 0011".
    void send(const std::string &bits)
    {
        for (char c : bits) {
            if (c == ' ')
                continue;
            pins(false, c == '1', true);
            pins(true, c == '1', true);
        }
    }
    // n bits from the chip, first received first, grouped by four.
    std::string receive(int n)
    {
        std::string bits;
        for (int i = 0; i < n; ++i) {
            if (i && i % 4 == 0)
                bits += ' ';
            pins(false, false, true);
            pins(true, false, true);
            bits += chip_.sio_level() ? '1' : '0';
        }
        return bits;
    }

private:
    ClockChipModel &chip_;
};

// Commands in wire order (most significant bit first).
const char STATUS_READ[] = "0110 0011";
const char STATUS_WRITE[] = "0110 0010";
const char DATETIME_READ[] = "0110 0101";
const char DATETIME_WRITE[] = "0110 0100";
const char TIME_READ[] = "0110 0111";
const char TIME_WRITE[] = "0110 0110";
const char RESET[] = "0110 0000";

// ---- framing ----

TEST(ChipFraming, ChipSelectRisingWhileTheClockIsHighStartsATransfer)
{
    ClockChipModel chip;
    Wire wire(chip);
    wire.start();
    EXPECT_TRUE(chip.in_transfer());
    ASSERT_EQ(chip.transfers().size(), 1u);
    wire.end();
    EXPECT_FALSE(chip.in_transfer());
}

// The first transfer after power-on: clock and chip select rise together
// when the direction register first makes them outputs. That is no start,
// and the command that follows is not heard.
TEST(ChipFraming, ClockAndChipSelectRisingTogetherIsNoStart)
{
    ClockChipModel chip;
    chip.set_status(0x82);
    Wire wire(chip);
    wire.pins(false, false, false);
    wire.pins(true, false, true);
    EXPECT_FALSE(chip.in_transfer());
    wire.send(STATUS_READ);
    EXPECT_EQ(wire.receive(8), "1111 1111") << "an undriven data line reads high";
    EXPECT_TRUE(chip.transfers().empty());
    EXPECT_EQ(chip.status(), 0x82) << "a status read the chip did not see clears nothing";
}

TEST(ChipFraming, ChipSelectRisingWhileTheClockIsLowIsNoStart)
{
    ClockChipModel chip;
    Wire wire(chip);
    wire.pins(false, false, false);
    wire.pins(false, false, true);
    EXPECT_FALSE(chip.in_transfer());
    EXPECT_TRUE(chip.transfers().empty());
}

TEST(ChipFraming, ChipSelectFallingEndsTheTransfer)
{
    ClockChipModel chip;
    chip.set_status(0x40);
    Wire wire(chip);
    wire.start();
    wire.send(STATUS_READ);
    EXPECT_EQ(wire.receive(3), "000");
    wire.end();
    EXPECT_FALSE(chip.drives_sio());
    // The rest of the byte is not sent, and a new transfer starts afresh.
    wire.start();
    wire.send(STATUS_READ);
    EXPECT_EQ(wire.receive(8), "0000 0010");
    EXPECT_EQ(chip.transfers().size(), 2u);
}

TEST(ChipFraming, CommandGoesMostSignificantBitFirst)
{
    ClockChipModel chip;
    chip.set_status(0x40);
    Wire wire(chip);
    wire.start();
    wire.send(STATUS_READ);
    EXPECT_EQ(chip.transfers().back().command, 0x63);
    EXPECT_TRUE(chip.transfers().back().valid_command);
    EXPECT_EQ(wire.receive(8), "0000 0010");  // 0x40, least significant bit first
    EXPECT_EQ(chip.transfers().back().sent, std::vector<uint8_t>{0x40});
}

// The chip drives a bit from the falling clock edge on; it stands while the
// clock is high, and the next bit comes with the next falling edge.
TEST(ChipFraming, ReplyBitsAreSteadyWhileTheClockIsHigh)
{
    ClockChipModel chip;
    chip.set_status(0x02);  // bits out: 0 1 0 0 ...
    Wire wire(chip);
    wire.start();
    wire.send(STATUS_READ);
    wire.pins(false, false, true);
    EXPECT_TRUE(chip.drives_sio());
    EXPECT_FALSE(chip.sio_level());
    wire.pins(true, false, true);
    EXPECT_FALSE(chip.sio_level());
    wire.pins(false, false, true);
    EXPECT_TRUE(chip.sio_level());
    wire.pins(true, false, true);
    EXPECT_TRUE(chip.sio_level());
}

TEST(ChipFraming, NothingIsDrivenAfterTheReply)
{
    ClockChipModel chip;
    chip.set_status(0x00);
    Wire wire(chip);
    wire.start();
    wire.send(STATUS_READ);
    EXPECT_EQ(wire.receive(8), "0000 0000");
    EXPECT_EQ(wire.receive(8), "1111 1111");
    EXPECT_FALSE(chip.drives_sio());
}

// Commands whose fixed code is not 0110, or that name no register, are
// ignored: nothing answers, nothing changes.
TEST(ChipFraming, UnknownCommandsAreIgnored)
{
    const char *commands[] = {
        "1100 0110",  // 0x63 sent the wrong way round
        "0101 0011",  // 0x53
        "0111 0011",  // 0x73
        "0110 1011",  // 0x6B
        "0000 0000",
    };
    for (const char *command : commands) {
        ClockChipModel chip;
        chip.set_status(0x82);
        chip.set_datetime({0x23, 0x06, 0x15, 0x03, 0x10, 0x20, 0x30});
        Wire wire(chip);
        wire.start();
        wire.send(command);
        EXPECT_FALSE(chip.transfers().back().valid_command) << command;
        EXPECT_EQ(wire.receive(8), "1111 1111") << command;
        wire.send("0000 0000 0000 0000");
        EXPECT_TRUE(chip.transfers().back().received.empty()) << command;
        wire.end();
        EXPECT_EQ(chip.status(), 0x82) << command;
        EXPECT_EQ(hex(chip.datetime()), hex(DateTime{0x23, 0x06, 0x15, 0x03, 0x10, 0x20, 0x30})) << command;
    }
}

// ---- the status register ----

TEST(ChipStatus, PowerFlagIsClearedByAStatusRead)
{
    ClockChipModel chip;
    chip.set_status(0x82);  // as after a battery change
    Wire wire(chip);
    wire.start();
    wire.send(STATUS_READ);
    EXPECT_EQ(wire.receive(8), "0100 0001");  // 0x82
    EXPECT_EQ(chip.status(), 0x02);
    wire.start();
    wire.send(STATUS_READ);
    EXPECT_EQ(wire.receive(8), "0100 0000");  // 0x02
}

TEST(ChipStatus, WriteSetsTheWritableBitsButNotThePowerFlag)
{
    ClockChipModel chip;
    chip.set_status(0x00);
    Wire wire(chip);
    wire.start();
    wire.send(STATUS_WRITE);
    wire.send("1111 1111");
    EXPECT_EQ(chip.status(), 0x6A);
    chip.set_status(0x80);
    wire.start();
    wire.send(STATUS_WRITE);
    wire.send("0000 0010");  // 0x40
    EXPECT_EQ(chip.status(), 0xC0) << "the power flag is read-only";
}

// The games' reset: whatever the chip held (power flag, 12-hour mode, the
// interrupt bits, test mode, a date in the afternoon), status 0 and
// 2000-01-01 00:00:00, weekday 0, at once and without data.
TEST(ChipStatus, ResetClearsStatusAndClock)
{
    ClockChipModel chip;
    chip.set_status(0x40);
    chip.set_datetime({0x23, 0x06, 0x15, 0x03, 0x95, 0x20, 0xB0});  // 15:20:30, test mode
    chip.set_status(0xAA);  // power flag, 12-hour mode, IntAE, IntME, IntFE
    ASSERT_TRUE(chip.test_mode());
    Wire wire(chip);
    wire.start();
    wire.send(RESET);
    EXPECT_EQ(chip.status(), 0x00);
    EXPECT_FALSE(chip.test_mode());
    EXPECT_EQ(hex(chip.datetime()), hex(DateTime{0x00, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00}));
    wire.end();
    EXPECT_TRUE(chip.transfers().back().received.empty());
    chip.advance(1000);
    EXPECT_EQ(hex(chip.datetime()), hex(DateTime{0x00, 0x01, 0x01, 0x00, 0x00, 0x00, 0x01})) << "and runs";
}

// After a battery change the chip reads 0x82: power flag, 12-hour mode.
TEST(ChipStatus, PowerOnAfterABatteryChange)
{
    ClockChipModel chip;
    chip.set_datetime({0x23, 0x06, 0x15, 0x03, 0x10, 0x20, 0x30});
    chip.power_on_after_battery_change();
    EXPECT_EQ(chip.status(), 0x82);
    EXPECT_EQ(hex(chip.datetime()), hex(DateTime{0x00, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00}));
    chip.advance(13 * 3600 * 1000);
    EXPECT_EQ(chip.datetime()[4], 0x81) << "1 pm in 12-hour mode";
    Wire wire(chip);
    wire.start();
    wire.send(STATUS_READ);
    EXPECT_EQ(wire.receive(8), "0100 0001");  // 0x82
    EXPECT_EQ(chip.status(), 0x02);
}

// ---- date and time over the wire ----

TEST(ChipDateTime, WriteThenReadBack)
{
    ClockChipModel chip;  // 24-hour mode
    Wire wire(chip);
    wire.start();
    wire.send(DATETIME_WRITE);
    // 0x24 0x12 0x31 0x06 0x09 0x59 0x58, each least significant bit first.
    wire.send("0010 0100  0100 1000  1000 1100  0110 0000  1001 0000  1001 1010  0001 1010");
    wire.end();
    EXPECT_EQ(chip.transfers().back().received,
              (std::vector<uint8_t>{0x24, 0x12, 0x31, 0x06, 0x09, 0x59, 0x58}));
    wire.start();
    wire.send(DATETIME_READ);
    EXPECT_EQ(wire.receive(56),
              "0010 0100 0100 1000 1000 1100 0110 0000 1001 0000 1001 1010 0001 1010");
    EXPECT_EQ(chip.transfers().back().sent,
              (std::vector<uint8_t>{0x24, 0x12, 0x31, 0x06, 0x09, 0x59, 0x58}));
}

// A write stops the count until chip select next falls; it then restarts
// from the divider's reset, a whole second before the next tick.
TEST(ChipDateTime, WriteStopsTheCountUntilChipSelectFalls)
{
    ClockChipModel chip;
    chip.advance(400);  // the divider is part way into a second
    Wire wire(chip);
    wire.start();
    wire.send(DATETIME_WRITE);
    wire.send("0010 0100  0100 1000  1000 1100  0110 0000  1001 0000  1001 1010  0001 1010");
    EXPECT_TRUE(chip.count_stopped());
    chip.advance(5000);
    EXPECT_EQ(hex(chip.datetime()), hex(DateTime{0x00, 0x01, 0x01, 0x06, 0x00, 0x00, 0x00}))
        << "the count stops where it stood; the record waits for chip select to fall";
    wire.end();
    EXPECT_FALSE(chip.count_stopped());
    EXPECT_EQ(hex(chip.datetime()), hex(DateTime{0x24, 0x12, 0x31, 0x06, 0x09, 0x59, 0x58}));
    chip.advance(999);
    EXPECT_EQ(chip.datetime()[6], 0x58);
    chip.advance(1);
    EXPECT_EQ(chip.datetime()[6], 0x59);
}

TEST(ChipDateTime, TimeReadSendsHourMinuteSecond)
{
    ClockChipModel chip;
    chip.set_datetime({0x24, 0x12, 0x31, 0x06, 0x09, 0x59, 0x58});
    Wire wire(chip);
    wire.start();
    wire.send(TIME_READ);
    EXPECT_EQ(wire.receive(24), "1001 0000 1001 1010 0001 1010");
}

TEST(ChipDateTime, ReplyFilterChangesWhatIsSent)
{
    ClockChipModel chip;
    chip.set_reply_filter([](uint8_t command, std::vector<uint8_t> &reply) {
        if (command == CMD_STATUS_READ)
            reply[0] = 0xA5;
    });
    Wire wire(chip);
    wire.start();
    wire.send(STATUS_READ);
    EXPECT_EQ(wire.receive(8), "1010 0101");
}

// What the chip makes of values it cannot hold (as documented for the
// S-3510): each case changes one byte of a valid record.
TEST(ChipDateTime, InvalidValuesAreCorrected)
{
    const DateTime base = {0x23, 0x06, 0x15, 0x03, 0x10, 0x20, 0x30};
    struct Case {
        size_t index;
        uint8_t written;
        DateTime read;
    };
    const Case cases[] = {
        {0, 0xA0, {0x00, 0x06, 0x15, 0x03, 0x10, 0x20, 0x30}},  // year
        {0, 0x9A, {0x00, 0x06, 0x15, 0x03, 0x10, 0x20, 0x30}},
        {1, 0x00, {0x23, 0x01, 0x15, 0x03, 0x10, 0x20, 0x30}},  // month
        {1, 0x13, {0x23, 0x01, 0x15, 0x03, 0x10, 0x20, 0x30}},
        {1, 0x19, {0x23, 0x01, 0x15, 0x03, 0x10, 0x20, 0x30}},
        {1, 0x0A, {0x23, 0x01, 0x15, 0x03, 0x10, 0x20, 0x30}},
        {1, 0x1F, {0x23, 0x01, 0x15, 0x03, 0x10, 0x20, 0x30}},
        {2, 0x00, {0x23, 0x06, 0x01, 0x03, 0x10, 0x20, 0x30}},  // day
        {2, 0x32, {0x23, 0x06, 0x01, 0x03, 0x10, 0x20, 0x30}},
        {2, 0x39, {0x23, 0x06, 0x01, 0x03, 0x10, 0x20, 0x30}},
        {2, 0x1A, {0x23, 0x06, 0x01, 0x03, 0x10, 0x20, 0x30}},
        {4, 0x24, {0x23, 0x06, 0x15, 0x03, 0x00, 0x20, 0x30}},  // hour
        {4, 0x1C, {0x23, 0x06, 0x15, 0x03, 0x00, 0x20, 0x30}},
        {5, 0x60, {0x23, 0x06, 0x15, 0x03, 0x10, 0x00, 0x30}},  // minute
        {5, 0x4B, {0x23, 0x06, 0x15, 0x03, 0x10, 0x00, 0x30}},
    };
    for (const Case &c : cases) {
        ClockChipModel chip;
        DateTime written = base;
        written[c.index] = c.written;
        chip.set_datetime(written);
        EXPECT_EQ(hex(chip.datetime()), hex(c.read))
            << "byte " << c.index << " written as 0x" << std::hex << (int)c.written;
    }
}

// A bad second is kept until the next carry, which makes it 00 and also
// advances the minute.
TEST(ChipDateTime, BadSecondBecomesZeroAtTheNextCarry)
{
    ClockChipModel chip;
    chip.set_datetime({0x23, 0x06, 0x15, 0x03, 0x10, 0x20, 0x75});
    EXPECT_EQ(chip.datetime()[6], 0x75);
    EXPECT_EQ(chip.datetime()[5], 0x20);
    chip.advance(1000);
    EXPECT_EQ(hex(chip.datetime()), hex(DateTime{0x23, 0x06, 0x15, 0x03, 0x10, 0x21, 0x00}));
}

// A clock kept as a count and set back from it holds a valid second.
TEST(ChipDateTime, CountOfABadSecondIsAValidSecond)
{
    ClockChipModel chip;
    chip.set_datetime({0x23, 0x06, 0x15, 0x03, 0x10, 0x20, 0x75});
    chip.set_count(chip.count());
    EXPECT_EQ(hex(chip.datetime()), hex(DateTime{0x23, 0x06, 0x15, 0x03, 0x10, 0x20, 0x59}));
    chip.advance(1000);
    EXPECT_EQ(hex(chip.datetime()), hex(DateTime{0x23, 0x06, 0x15, 0x03, 0x10, 0x21, 0x00}));
}

// A day that its month does not have rolls into the next month.
TEST(ChipDateTime, DayPastTheMonthsEndRollsOver)
{
    struct Case {
        DateTime written, read;
    };
    const Case cases[] = {
        {{0x23, 0x04, 0x31, 0x00, 0x00, 0x00, 0x00}, {0x23, 0x05, 0x01, 0x00, 0x00, 0x00, 0x00}},
        {{0x23, 0x02, 0x29, 0x00, 0x00, 0x00, 0x00}, {0x23, 0x03, 0x01, 0x00, 0x00, 0x00, 0x00}},
        {{0x23, 0x02, 0x30, 0x00, 0x00, 0x00, 0x00}, {0x23, 0x03, 0x02, 0x00, 0x00, 0x00, 0x00}},
        {{0x24, 0x02, 0x29, 0x00, 0x00, 0x00, 0x00}, {0x24, 0x02, 0x29, 0x00, 0x00, 0x00, 0x00}},
        {{0x00, 0x02, 0x29, 0x00, 0x00, 0x00, 0x00}, {0x00, 0x02, 0x29, 0x00, 0x00, 0x00, 0x00}},
    };
    for (const Case &c : cases) {
        ClockChipModel chip;
        chip.set_datetime(c.written);
        EXPECT_EQ(hex(chip.datetime()), hex(c.read)) << hex(c.written);
    }
}

// Bit 7 of the second is the test-mode flag: a date-time or time write
// sets or clears it, and every read reports it; the count runs on beneath it.
TEST(ChipDateTime, TestFlagOfTheSecondIsKeptAndReported)
{
    // Sends the bytes after `command`, each least significant bit first.
    auto write = [](Wire &wire, const char *command, const std::vector<uint8_t> &bytes) {
        wire.start();
        wire.send(command);
        for (uint8_t b : bytes)
            for (int bit = 0; bit < 8; ++bit)
                wire.send((b >> bit) & 1 ? "1" : "0");
        wire.end();
    };
    struct Case {
        const char *what;
        bool flag_before;  // set by an earlier date-time write
        const char *command;
        std::vector<uint8_t> bytes;
        uint8_t second;                      // as read at once
        uint8_t minute_later, second_later;  // a second later
        bool flag;
    };
    const Case cases[] = {
        {"date-time write sets it", false, DATETIME_WRITE, {0x23, 0x06, 0x15, 0x03, 0x10, 0x20, 0x85}, 0x85, 0x20,
         0x86, true},
        {"the carry keeps it", false, DATETIME_WRITE, {0x23, 0x06, 0x15, 0x03, 0x10, 0x20, 0xD9}, 0xD9, 0x21, 0x80,
         true},
        {"date-time write clears it", true, DATETIME_WRITE, {0x23, 0x06, 0x15, 0x03, 0x10, 0x20, 0x30}, 0x30, 0x20,
         0x31, false},
        {"time write sets it", false, TIME_WRITE, {0x10, 0x20, 0x90}, 0x90, 0x20, 0x91, true},
        {"time write clears it", true, TIME_WRITE, {0x10, 0x20, 0x45}, 0x45, 0x20, 0x46, false},
    };
    for (const Case &c : cases) {
        ClockChipModel chip;
        Wire wire(chip);
        write(wire, DATETIME_WRITE, {0x23, 0x06, 0x15, 0x03, 0x10, 0x20, (uint8_t)(c.flag_before ? 0x80 : 0x00)});
        ASSERT_EQ(chip.test_mode(), c.flag_before) << c.what;
        write(wire, c.command, c.bytes);
        EXPECT_EQ(chip.test_mode(), c.flag) << c.what;
        wire.start();
        wire.send(DATETIME_READ);
        wire.receive(56);
        EXPECT_EQ((int)chip.transfers().back().sent[6], c.second) << c.what << ": date-time read";
        chip.advance(1000);
        wire.start();
        wire.send(TIME_READ);
        wire.receive(24);
        EXPECT_EQ((int)chip.transfers().back().sent[2], c.second_later) << c.what << ": time read a second later";
        EXPECT_EQ((int)chip.transfers().back().sent[1], c.minute_later) << c.what << ": minute a second later";
    }
}

// ---- a flash cart's translated clock ----

// A write reaches the cart's own clock only if chip select stays high for
// the settle after the write's last rising edge; a write closed sooner is
// lost whole, and the chip keeps what it had. A real chip (settle 0) takes
// the same writes closed at once.
TEST(ChipTranslated, WriteIsKeptOnlyAfterTheSettle)
{
    const DateTime before{0x23, 0x06, 0x15, 0x03, 0x10, 0x20, 0x30};
    const DateTime written{0x24, 0x12, 0x31, 0x06, 0x09, 0x59, 0x58};
    struct Case {
        uint64_t settle;      // of the cart; 0: a real chip
        uint64_t held_high;   // cycles from the last rising edge to chip select's fall
        bool kept;
    };
    const Case cases[] = {
        {TRANSLATED_SETTLE_CYCLES, TRANSLATED_SETTLE_CYCLES, true},
        {TRANSLATED_SETTLE_CYCLES, 45000, true},
        {TRANSLATED_SETTLE_CYCLES, TRANSLATED_SETTLE_CYCLES - 1, false},
        {TRANSLATED_SETTLE_CYCLES, 22, false},
        {0, 0, true},
    };
    for (const Case &c : cases) {
        const std::string what = "settle " + std::to_string(c.settle) + ", held " + std::to_string(c.held_high);
        uint64_t cycles = 1000;
        ClockChipModel chip;
        chip.set_cycle_source([&cycles] { return cycles; });
        chip.set_datetime(before);
        chip.set_status(0x02);
        chip.set_translated(c.settle);
        Wire wire(chip);

        wire.start();
        wire.send(STATUS_WRITE);
        wire.send("0000 0010");  // 0x40
        if (c.settle) {
            EXPECT_EQ(chip.status(), 0x02) << what << ": nothing taken before chip select falls";
        }
        cycles += c.held_high;
        wire.end();
        EXPECT_EQ(chip.status(), c.kept ? 0x40 : 0x02) << what << ": status write";

        wire.start();
        wire.send(DATETIME_WRITE);
        wire.send("0010 0100  0100 1000  1000 1100  0110 0000  1001 0000  1001 1010  0001 1010");
        cycles += c.held_high;
        wire.end();
        const DateTime expected = c.kept ? written : before;
        EXPECT_EQ(hex(chip.datetime()), hex(expected)) << what << ": date-time write";
        EXPECT_EQ(chip.lost_writes(), c.kept ? 0 : 2) << what;
    }
}

// The EZ-Flash Omega-like cart's threshold, pinned to agbabi's finding
// (about 39,000 cycles needed, about 13,000 not enough) rather than to the
// model's own constant: a status write and a date-time write closed 30,000
// cycles after their last bit are lost, closed 40,000 after they are kept.
TEST(ChipTranslated, TheOmegaLikeCartNeedsAboutThirtyNineThousandCycles)
{
    struct Case {
        uint64_t held_high;
        bool kept;
    };
    for (const Case &c : {Case{30000, false}, Case{40000, true}}) {
        const std::string what = "held " + std::to_string(c.held_high);
        uint64_t cycles = 0;
        ClockChipModel chip;
        chip.set_cycle_source([&cycles] { return cycles; });
        chip.set_status(0x02);
        chip.set_translated(TRANSLATED_SETTLE_CYCLES);
        Wire wire(chip);
        wire.start();
        wire.send(STATUS_WRITE);
        wire.send("0000 0010");  // 0x40
        cycles += c.held_high;
        wire.end();
        EXPECT_EQ(chip.status(), c.kept ? 0x40 : 0x02) << what;
        wire.start();
        wire.send(DATETIME_WRITE);
        wire.send("0010 0100  0100 1000  1000 1100  0110 0000  1001 0000  1001 1010  0001 1010");
        cycles += c.held_high;
        wire.end();
        EXPECT_EQ(chip.lost_writes(), c.kept ? 0 : 2) << what;
    }
}

// Without a cycle source a translated clock's time stands at 0: no write
// is ever kept, however long the program waits.
TEST(ChipTranslated, WithoutACycleSourceEveryWriteIsLost)
{
    ClockChipModel chip;
    chip.set_status(0x02);
    chip.set_translated(TRANSLATED_SETTLE_CYCLES);
    Wire wire(chip);
    wire.start();
    wire.send(STATUS_WRITE);
    wire.send("0000 0010");
    wire.end();
    EXPECT_EQ(chip.status(), 0x02);
    EXPECT_EQ(chip.lost_writes(), 1);
}

// The settle counts from the last bit, not from the opening: a long
// transfer whose last bit is closed at once is still lost.
TEST(ChipTranslated, SettleCountsFromTheLastRisingEdge)
{
    uint64_t cycles = 0;
    ClockChipModel chip;
    chip.set_cycle_source([&cycles] { return cycles; });
    chip.set_status(0x02);
    chip.set_translated(TRANSLATED_SETTLE_CYCLES);
    Wire wire(chip);
    wire.start();
    wire.send(STATUS_WRITE);
    cycles += 2 * TRANSLATED_SETTLE_CYCLES;  // a slow first half
    wire.send("0000 0010");
    wire.end();
    EXPECT_EQ(chip.status(), 0x02);
}

// ---- time ----

// The clock counts from the moment it was set; the weekday moves on at
// midnight, 6 wrapping to 0.
TEST(ChipTime, ClockTicks)
{
    struct Case {
        DateTime set;
        int64_t after_ms;
        DateTime read;
    };
    const Case cases[] = {
        {{0x23, 0x06, 0x15, 0x03, 0x10, 0x20, 0x30}, 999, {0x23, 0x06, 0x15, 0x03, 0x10, 0x20, 0x30}},
        {{0x23, 0x06, 0x15, 0x03, 0x10, 0x20, 0x30}, 1000, {0x23, 0x06, 0x15, 0x03, 0x10, 0x20, 0x31}},
        {{0x23, 0x06, 0x15, 0x03, 0x10, 0x59, 0x59}, 1000, {0x23, 0x06, 0x15, 0x03, 0x11, 0x00, 0x00}},
        {{0x23, 0x12, 0x31, 0x06, 0x09, 0x59, 0x59}, 3600000, {0x23, 0x12, 0x31, 0x06, 0x10, 0x59, 0x59}},
        // Midnights: month, year and leap day; the weekday advances.
        {{0x23, 0x02, 0x28, 0x02, 0x23, 0x59, 0x59}, 1000, {0x23, 0x03, 0x01, 0x03, 0x00, 0x00, 0x00}},
        {{0x24, 0x02, 0x28, 0x03, 0x23, 0x59, 0x59}, 1000, {0x24, 0x02, 0x29, 0x04, 0x00, 0x00, 0x00}},
        {{0x23, 0x12, 0x31, 0x06, 0x23, 0x59, 0x59}, 1000, {0x24, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00}},
        {{0x23, 0x04, 0x30, 0x00, 0x12, 0x00, 0x00}, 86400000, {0x23, 0x05, 0x01, 0x01, 0x12, 0x00, 0x00}},
        // The century: 2099 rolls over to 2000, the weekday still advances by one.
        {{0x99, 0x12, 0x31, 0x03, 0x23, 0x59, 0x59}, 1000, {0x00, 0x01, 0x01, 0x04, 0x00, 0x00, 0x00}},
    };
    for (const Case &c : cases) {
        ClockChipModel chip;
        chip.set_datetime(c.set);
        chip.advance(c.after_ms);
        DateTime read = chip.datetime();
        read[4] &= 0x3F;  // the PM flag is the next test's
        EXPECT_EQ(hex(read), hex(c.read)) << hex(c.set) << " + " << c.after_ms << " ms";
    }
}

TEST(ChipTime, TimeSourceDrivesTheClock)
{
    int64_t now = 5000;
    ClockChipModel chip;
    chip.set_time_source([&now] { return now; });
    chip.set_datetime({0x23, 0x06, 0x15, 0x03, 0x10, 0x20, 0x30});
    now += 61000;
    EXPECT_EQ(hex(chip.datetime()), hex(DateTime{0x23, 0x06, 0x15, 0x03, 0x10, 0x21, 0x31}));
}

// In 24-hour mode bit 7 of the hour byte reads as the PM flag: set for 12-23.
TEST(ChipTime, PmFlagInTwentyFourHourMode)
{
    struct Case {
        uint8_t written, read;
    };
    const Case cases[] = {
        {0x00, 0x00}, {0x11, 0x11}, {0x12, 0x92}, {0x23, 0xA3},
        {0x80, 0x00},  // the flag is not writable in this mode
        {0x91, 0x11},
    };
    for (const Case &c : cases) {
        ClockChipModel chip;
        ASSERT_TRUE(chip.status() & STATUS_24H);
        chip.set_datetime({0x23, 0x06, 0x15, 0x03, c.written, 0x00, 0x00});
        EXPECT_EQ(chip.datetime()[4], c.read) << "hour written as 0x" << std::hex << (int)c.written;
    }
}

// In 12-hour mode the hour runs 00..11 and the PM flag is written with it;
// 12 o'clock is 00.
TEST(ChipTime, TwelveHourMode)
{
    struct Case {
        uint8_t written, read;
    };
    const Case cases[] = {
        {0x00, 0x00},  // midnight
        {0x80, 0x80},  // noon
        {0x11, 0x11},
        {0x91, 0x91},  // 11 pm
        {0x12, 0x00},  // no such hour in this mode
    };
    for (const Case &c : cases) {
        ClockChipModel chip;
        chip.set_status(0x00);
        chip.set_datetime({0x23, 0x06, 0x15, 0x03, c.written, 0x00, 0x00});
        EXPECT_EQ(chip.datetime()[4], c.read) << "hour written as 0x" << std::hex << (int)c.written;
    }

    ClockChipModel chip;
    chip.set_status(0x00);
    chip.set_datetime({0x23, 0x06, 0x15, 0x03, 0x11, 0x59, 0x59});
    chip.advance(1000);
    EXPECT_EQ(chip.datetime()[4], 0x80) << "11:59:59 am ticks to 12 pm";
    chip.set_datetime({0x23, 0x06, 0x15, 0x03, 0x91, 0x59, 0x59});
    chip.advance(1000);
    EXPECT_EQ(hex(chip.datetime()), hex(DateTime{0x23, 0x06, 0x16, 0x04, 0x00, 0x00, 0x00}))
        << "11:59:59 pm ticks to midnight of the next day";
}

// ---- the port ----

TEST(CartPort, ReadsGiveZeroUntilControlIsOne)
{
    ClockChipModel chip;
    CartGpioPort port(&chip);
    port.write(GpioRegister::Direction, 5);
    port.write(GpioRegister::Data, 5);
    EXPECT_EQ(port.read(GpioRegister::Data), 0);
    port.write(GpioRegister::Control, 1);
    EXPECT_EQ(port.read(GpioRegister::Data), 7) << "clock and chip select driven, data line high";
    EXPECT_EQ(port.read(GpioRegister::Direction), 5);
}

// The latch takes every data write; only output pins carry it to the chip.
TEST(CartPort, DirectionGatesTheLatch)
{
    ClockChipModel chip;
    CartGpioPort port(&chip);
    port.write(GpioRegister::Control, 1);
    port.write(GpioRegister::Data, 1);
    port.write(GpioRegister::Data, 5);
    EXPECT_EQ(port.latch(), 5);
    EXPECT_FALSE(chip.in_transfer()) << "no pin is an output yet";
    port.write(GpioRegister::Direction, 7);
    EXPECT_FALSE(chip.in_transfer()) << "clock and chip select rose together";
    port.write(GpioRegister::Data, 1);
    port.write(GpioRegister::Data, 5);
    EXPECT_TRUE(chip.in_transfer());
}

TEST(CartPort, UndrivenDataLineReadsHigh)
{
    CartGpioPort no_chip;
    no_chip.write(GpioRegister::Control, 1);
    no_chip.write(GpioRegister::Direction, 5);
    no_chip.write(GpioRegister::Data, 4);
    EXPECT_EQ(no_chip.read(GpioRegister::Data), 6);

    ClockChipModel chip;
    chip.set_status(0x00);
    CartGpioPort port(&chip);
    port.write(GpioRegister::Control, 1);
    port.write(GpioRegister::Direction, 7);
    port.write(GpioRegister::Data, 1);
    port.write(GpioRegister::Data, 5);
    for (char bit : std::string("01100011")) {
        const uint16_t sio = bit == '1' ? 2 : 0;
        port.write(GpioRegister::Data, 4 | sio);
        port.write(GpioRegister::Data, 5 | sio);
    }
    port.write(GpioRegister::Direction, 5);
    port.write(GpioRegister::Data, 4);
    port.write(GpioRegister::Data, 5);
    EXPECT_EQ(port.read(GpioRegister::Data), 5) << "the chip drives a 0";
    // An output data line reads what the latch drives, whatever the chip does.
    port.write(GpioRegister::Direction, 7);
    port.write(GpioRegister::Data, 7);
    EXPECT_EQ(port.read(GpioRegister::Data), 7);
}

TEST(CartPort, BitThreeIsNeverThere)
{
    CartGpioPort port;
    port.write(GpioRegister::Control, 1);
    port.write(GpioRegister::Direction, 0xF);
    port.write(GpioRegister::Data, 0xF);
    EXPECT_EQ(port.read(GpioRegister::Data) & 0x8, 0);
}

// Each of the port's addresses (either byte of a register) is one register,
// named as in the manual, and the register's address is the first of them.
TEST(CartPort, TheRegisterAtEachAddress)
{
    const struct {
        uint32_t address;
        GpioRegister reg;
        const char *name;
    } registers[] = {
        {GPIO_DATA_ADDRESS, GpioRegister::Data, "GPIO_DATA"},
        {GPIO_DIR_ADDRESS, GpioRegister::Direction, "GPIO_DIR"},
        {GPIO_CTRL_ADDRESS, GpioRegister::Control, "GPIO_CTRL"},
    };
    for (const auto &r : registers) {
        EXPECT_EQ(r.reg, gpio_register_at(r.address)) << r.name;
        EXPECT_EQ(r.reg, gpio_register_at(r.address + 1)) << r.name << "'s upper byte";
        EXPECT_EQ(r.address, gpio_register_address(r.reg)) << r.name;
        EXPECT_STREQ(r.name, gpio_register_name(r.reg));
    }
    // Around the port: the ROM.
    EXPECT_FALSE(gpio_register_at(GPIO_DATA_ADDRESS - 1));
    EXPECT_FALSE(gpio_register_at(GPIO_PORT_END));
    EXPECT_FALSE(gpio_register_at(CART_TITLE_ADDRESS));
}

// The slot at the port's and the title's addresses, for each thing that can
// be in it: writes reach only a port that is there; without one a read
// gives the ROM's halfword, whatever was written; an empty slot gives its
// open bus, a halfword at A reading A / 2.
TEST(CartSlot, WhatEachKindAnswers)
{
    ClockChipModel chip;
    CartGpioPort port(&chip);
    const CartTitle title = {'P', 'O', 'K', 'E'};
    CartSlot slot;
    slot.insert_clock(title, &port);
    slot.write(GpioRegister::Control, 1);
    slot.write(GpioRegister::Data, 5);
    EXPECT_EQ(1, port.control());
    EXPECT_EQ(5, port.latch());
    EXPECT_EQ(title[3], slot.title_byte(3));

    slot.insert_without_clock(title, {0xE59F, 0x1234, 0x0002});
    slot.write(GpioRegister::Data, 7);
    EXPECT_EQ(5, port.latch()) << "no port: the write reaches nothing";
    EXPECT_EQ(0xE59F, slot.read(GpioRegister::Data));
    EXPECT_EQ(0x1234, slot.read(GpioRegister::Direction));
    EXPECT_EQ(0x0002, slot.read(GpioRegister::Control));
    EXPECT_EQ('P', slot.title_byte(0));

    slot.empty();
    EXPECT_EQ(0x0062, slot.read(GpioRegister::Data));
    EXPECT_EQ(0x0063, slot.read(GpioRegister::Direction));
    EXPECT_EQ(0x0064, slot.read(GpioRegister::Control));
    const uint8_t open_bus_title[] = {0x50, 0x00, 0x51, 0x00, 0x52, 0x00};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(open_bus_title[i], slot.title_byte(i)) << "title byte " << i;
}

}  // namespace
}  // namespace chip_model
