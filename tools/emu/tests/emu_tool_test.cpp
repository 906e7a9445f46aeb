// The emulator tool's own parts that run no emulator: key scripts,
// date-times, the screen decoder, the bus decoder and the clock's phases.
#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "access_text.h"
#include "bus_decoder.h"
#include "clock_datetime.h"
#include "clock_phases.h"
#include "font_decoder.h"
#include "key_script.h"
#include "platform/key_bits.h"
#include "screens.h"

namespace {

using namespace access_text;
using screens::Screen;

// ---- key scripts ----

TEST(KeyScript, EventsAndTheKeysHeldInEachFrame)
{
    const emu::KeyScript script = emu::parse_key_script("START@10,SELECT@20+3,UP+RIGHT@21,a@0");
    ASSERT_EQ(4u, script.size());
    struct Case {
        uint64_t frame;
        uint16_t held;
    };
    const Case cases[] = {
        {0, KEY_A},      {1, 0},          {9, 0},
        {10, KEY_START}, {11, 0},         {20, KEY_SELECT},
        {21, KEY_SELECT | KEY_UP | KEY_RIGHT}, {22, KEY_SELECT}, {23, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.held, emu::keys_at(script, c.frame)) << "frame " << c.frame;
    EXPECT_TRUE(emu::parse_key_script("").empty());
}

TEST(KeyScript, MalformedScriptsAreRefused)
{
    for (const char *bad : {"START", "FIRE@3", "START@", "START@x", "START@3+", "START@3,", ",START@3",
                            "START+@3", "@3"}) {
        EXPECT_THROW(emu::parse_key_script(bad), std::invalid_argument) << bad;
    }
}

// ---- date-times ----

TEST(DateTime, ParsedWithTheCalendarsWeekday)
{
    EXPECT_EQ(bcd(0, 1, 1, 6, 0, 0, 0), emu::parse_datetime("2000-01-01 00:00:00"));
    EXPECT_EQ(bcd(24, 2, 29, 4, 12, 5, 9), emu::parse_datetime("2024-02-29T12:05:09"));
    EXPECT_EQ(bcd(99, 12, 31, 4, 23, 59, 59), emu::parse_datetime("2099-12-31 23:59:59"));
    for (const char *bad : {"1999-12-31 23:59:59", "2100-01-01 00:00:00", "2023-02-29 00:00:00",
                            "2024-04-31 00:00:00", "2024-13-01 00:00:00", "2024-01-01 24:00:00",
                            "2024-01-01", "tomorrow",
                            // each field its digits, nothing after: the calendar's text
                            "2024-1-01 00:00:00", "2024-01-01 0:00:00", " 2024-01-01 00:00:00",
                            "2024-01-01 00:00:00x", "2024-01-01 00:00:00 3"}) {
        EXPECT_THROW(emu::parse_datetime(bad), std::invalid_argument) << bad;
    }
}

// ---- the screen decoder ----

// A font whose glyph i has row 0 = i + 1 and row 7 = the bits of i
// reversed: every glyph differs, none is blank.
std::vector<uint8_t> test_font()
{
    std::vector<uint8_t> font(96 * 8, 0);
    for (int g = 0; g < 96; ++g) {
        font[g * 8] = (uint8_t)(g + 1);
        font[g * 8 + 7] = (uint8_t)(0x80 >> (g % 8));
    }
    return font;
}

void draw(std::vector<uint32_t> &pixels, const std::vector<uint8_t> &font, int glyph, int row, int column,
          uint32_t ink)
{
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            if (font[glyph * 8 + y] & (0x80 >> x))
                pixels[(row * 8 + y) * emu::SCREEN_WIDTH + column * 8 + x] = ink;
}

TEST(FontDecoder, CellsMatchGlyphsExactly)
{
    const std::vector<uint8_t> font = test_font();
    const emu::FontDecoder decoder(font);
    const uint32_t paper = 0x00603010, ink = 0x00FFFFFF;
    std::vector<uint32_t> pixels(emu::SCREEN_WIDTH * emu::SCREEN_HEIGHT, paper);

    draw(pixels, font, 'K' - 0x20, 0, 0, ink);
    draw(pixels, font, '~' - 0x20, 0, 29, ink);
    draw(pixels, font, 95, 19, 0, ink);          // the placeholder glyph
    draw(pixels, font, 'A' - 0x20, 19, 29, 0x00112233);  // any ink colour counts
    draw(pixels, font, 'A' - 0x20, 5, 5, ink);
    pixels[(5 * 8 + 3) * emu::SCREEN_WIDTH + 5 * 8 + 3] ^= 0x1;  // one pixel off: no match

    const Screen s = decoder.decode(pixels.data());
    EXPECT_EQ('K', s[0][0]);
    EXPECT_EQ('~', s[0][29]);
    EXPECT_EQ(emu::PLACEHOLDER_CELL, s[19][0]);
    EXPECT_EQ('A', s[19][29]);
    EXPECT_EQ(emu::UNKNOWN_CELL, s[5][5]);
    EXPECT_EQ(' ', s[10][10]);
    EXPECT_EQ(std::string(30, ' '), s[12]);
}

TEST(FontDecoder, RefusesAFontOfTheWrongSize)
{
    EXPECT_THROW(emu::FontDecoder(std::vector<uint8_t>(95 * 8)), emu::SessionError);
}

// ---- the bus decoder ----

std::vector<emu::BusAccess> bus(const Accesses &accesses, const std::vector<int> &read_bits = {})
{
    std::vector<emu::BusAccess> out;
    size_t next_read = 0;
    uint64_t cycle = 100;
    for (const std::string &t : accesses) {
        if (t == settle()[0]) {
            cycle += 45000;  // a write's settle is time, not an access
            continue;
        }
        emu::BusAccess a{cycle += 4, emu::GPIO_DATA_ADDRESS, true, 0};
        if (t == "read") {
            a.write = false;
            a.value = (uint16_t)(5 | (next_read < read_bits.size() && read_bits[next_read++] ? 2 : 0));
        } else {
            const size_t eq = t.find('=');
            const std::string reg = t.substr(0, eq);
            a.address = reg == "dir" ? emu::GPIO_DIR_ADDRESS : reg == "ctrl" ? emu::GPIO_CTRL_ADDRESS
                                                                              : emu::GPIO_DATA_ADDRESS;
            a.value = (uint16_t)std::stoi(t.substr(eq + 1), nullptr, 16);
        }
        out.push_back(a);
    }
    return out;
}

TEST(BusDecoder, TransfersOfTheThreeClockOperations)
{
    // 0x82 read LSB first: 0 1 0 0 0 0 0 1.
    const std::vector<int> status_bits = {0, 1, 0, 0, 0, 0, 0, 1};
    std::vector<int> bits = status_bits;
    const std::vector<uint8_t> record = {0x24, 0x12, 0x31, 0x06, 0x23, 0x59, 0x58};
    for (uint8_t b : record)
        for (int i = 0; i < 8; ++i)
            bits.push_back((b >> i) & 1);
    const Accesses read_side = refresh_accesses();
    const Accesses write_side = rtc_set_accesses(bcd(30, 6, 15, 6, 8, 7, 6));
    const std::vector<emu::BusAccess> accesses = [&] {
        auto a = bus(read_side, bits);
        const auto w = bus(write_side);
        a.insert(a.end(), w.begin(), w.end());
        return a;
    }();

    const std::vector<emu::BusTransfer> t = emu::decode_transfers(accesses);
    ASSERT_EQ(3u, t.size());
    EXPECT_EQ(0x63, t[0].command);
    EXPECT_EQ(std::vector<uint8_t>{0x82}, t[0].data);
    EXPECT_EQ(0x65, t[1].command);
    EXPECT_EQ(record, t[1].data);
    EXPECT_EQ(0x64, t[2].command);
    EXPECT_EQ((std::vector<uint8_t>{0x30, 0x06, 0x15, 0x06, 0x08, 0x07, 0x06}), t[2].data);

    // Each operation's accesses, from its opening (the control write, the
    // chip-select drop) to its last bit cell.
    const size_t enable = rtc_enable_accesses().size(), get = rtc_get_accesses().size();
    EXPECT_EQ(0u, t[0].first_access);
    EXPECT_EQ(enable - 1, t[0].last_access);
    EXPECT_EQ(enable, t[1].first_access);
    EXPECT_EQ(enable + get - 1, t[1].last_access);
    EXPECT_EQ(enable + get, t[2].first_access);
    EXPECT_EQ(accesses.size() - 1, t[2].last_access);
}

// Chip select rising with the clock low, or high already, opens nothing.
TEST(BusDecoder, OnlyADropThenARiseWithTheClockHighOpens)
{
    EXPECT_TRUE(emu::decode_transfers(bus(ops("data=4 data=5") + send_command(0x63))).empty());
    EXPECT_TRUE(emu::decode_transfers(bus(ops("data=0 data=4 data=5") + send_command(0x63))).empty());
    const auto t = emu::decode_transfers(bus(ops("data=1 data=5") + send_command(0x63)));
    ASSERT_EQ(1u, t.size());
    EXPECT_EQ(0x63, t[0].command);
}

// ---- the clock's phases ----

// A phase runs from the write that moves the clock to the next write that
// moves it, with chip select high at both: the time from chip select rising
// to the first clock fall, repeated writes and the closing do not count.
// Those two chip-select edges are measured apart.
TEST(ClockPhases, FromEdgeToEdgeInsideATransfer)
{
    const struct {
        const char *token;
        uint64_t cycle;
    } log[] = {
        {"data=1", 0},  {"data=5", 10}, {"data=4", 16}, {"data=4", 22}, {"dir=7", 25}, {"data=4", 28},
        {"data=5", 40}, {"data=6", 57}, {"data=6", 60}, {"data=6", 63}, {"data=7", 70}, {"data=1", 90},
        {"data=1", 96}, {"data=0", 99},
    };
    std::vector<emu::BusAccess> accesses;
    for (const auto &entry : log) {
        emu::BusAccess a = bus(ops(entry.token))[0];
        a.cycle = entry.cycle;
        accesses.push_back(a);
    }
    const emu::ClockPhases p = emu::clock_phases(accesses);
    EXPECT_EQ(2u, p.lows);
    EXPECT_EQ(1u, p.highs);
    ASSERT_TRUE(p.shortest_low && p.shortest_high);
    EXPECT_EQ(13u, p.shortest_low->cycles);  // 6 at 57 to 7 at 70; 4 at 16 to 5 at 40 is 24
    EXPECT_EQ(7u, p.shortest_low->edge);
    EXPECT_EQ(17u, p.shortest_high->cycles);  // 5 at 40 to 6 at 57
    EXPECT_EQ(6u, p.shortest_high->edge);
    ASSERT_TRUE(p.shortest_select && p.shortest_deselect);
    EXPECT_EQ(6u, p.shortest_select->cycles);  // 5 at 10 to 4 at 16
    EXPECT_EQ(1u, p.shortest_select->edge);
    EXPECT_EQ(20u, p.shortest_deselect->cycles);  // 7 at 70 to 1 at 90
    EXPECT_EQ(10u, p.shortest_deselect->edge);

    EXPECT_FALSE(emu::clock_phases(bus(ops("data=1 data=5 data=1 data=0 data=1"))).shortest_high);
}

}  // namespace
