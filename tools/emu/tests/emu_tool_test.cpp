// The emulator tool's own parts that run no emulator: key scripts,
// date-times and the screen decoder. (The bus decoder's and the clock
// phases' tests are tools/bus's.)
#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "access_text.h"
#include "clock_datetime.h"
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
    // START@10 holds its key for frame 10 alone, SELECT@20+3 for frames 20, 21 and 22. UP+RIGHT is
    // one event with two bits, hence four events and not five. a@0 stands last and in lower case,
    // so neither order nor case may matter.
    const emu::KeyScript script = emu::parse_key_script("START@10,SELECT@20+3,UP+RIGHT@21,a@0");
    ASSERT_EQ(4u, script.size());
    struct Case {
        uint64_t frame;
        uint16_t held;
    };
    // Frame 21 is the overlap, where the bits of both running events are joined. Frames 11 and 23
    // are the first after a hold ends.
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
    // The last case fits in 64 bits by itself, but 1 + 18446744073709551615 wraps to 0, so a plain
    // sum for the end frame would hide that it is out of range.
    for (const char *bad : {"START", "FIRE@3", "START@", "START@x", "START@3+", "START@3,", ",START@3",
                            "START+@3", "@3", "START@10+0", "START@100000000+1", "START@99999999999999999999999",
                            "START@1+18446744073709551615"}) {
        EXPECT_THROW(emu::parse_key_script(bad), std::invalid_argument) << bad;
    }
}

// ---- date-times ----

TEST(DateTime, ParsedWithTheCalendarsWeekday)
{
    // The fourth argument is the weekday counted from Sunday as 0: 2000-01-01 was a Saturday, so
    // 6. The year is given as its offset from 2000.
    EXPECT_EQ(bcd(0, 1, 1, 6, 0, 0, 0), chip_model::parse_datetime("2000-01-01 00:00:00"));
    EXPECT_EQ(bcd(24, 2, 29, 4, 12, 5, 9), chip_model::parse_datetime("2024-02-29T12:05:09"));
    EXPECT_EQ(bcd(99, 12, 31, 4, 23, 59, 59), chip_model::parse_datetime("2099-12-31 23:59:59"));
    for (const char *bad : {"1999-12-31 23:59:59", "2100-01-01 00:00:00", "2023-02-29 00:00:00",
                            "2024-04-31 00:00:00", "2024-13-01 00:00:00", "2024-01-01 24:00:00",
                            "2024-01-01", "tomorrow",
                            // each field its digits, nothing after: the calendar's text
                            "2024-1-01 00:00:00", "2024-01-01 0:00:00", " 2024-01-01 00:00:00",
                            "2024-01-01 00:00:00x", "2024-01-01 00:00:00 3"}) {
        EXPECT_THROW(chip_model::parse_datetime(bad), std::invalid_argument) << bad;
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

// The glyph is an index, the character code less 0x20, and row and column count cells. Paper
// pixels are left untouched; bit 7 is the leftmost pixel.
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
    // Cell (5, 5) starts at pixel (40, 40), so this is pixel (43, 43), which the A leaves as
    // paper. It goes from 0x603010 to 0x603011, a third colour in the cell.
    pixels[(5 * 8 + 3) * emu::SCREEN_WIDTH + 5 * 8 + 3] ^= 0x1;  // one pixel off: no match

    const Screen s = decoder.decode(pixels.data());
    EXPECT_EQ('K', s[0][0]);
    EXPECT_EQ('~', s[0][29]);
    EXPECT_EQ(emu::PLACEHOLDER_CELL, s[19][0]);
    EXPECT_EQ('A', s[19][29]);
    EXPECT_EQ(emu::UNKNOWN_CELL, s[5][5]);
    // A cell of one colour reads as a space, even though glyph 0 of this font has ink.
    EXPECT_EQ(' ', s[10][10]);
    EXPECT_EQ(std::string(30, ' '), s[12]);
}

TEST(FontDecoder, RefusesAFontOfTheWrongSize)
{
    // 95 glyphs of 8 bytes make 760 bytes, one glyph short of a font.
    EXPECT_THROW(emu::FontDecoder(std::vector<uint8_t>(95 * 8)), emu::SessionError);
}

}  // namespace
