// Every screen of the program as the 30 x 20 grid it leaves on the console.
#include "console_core.h"
#include "harness.h"

namespace kt {
namespace {

class ScreensTest : public HostTest {};

// A warm cartridge whose chip answers status 0x40 (24-hour mode) and the
// decoding examples: year 0x23, month 0x07, day 0xC5 (flag bits 7-6 set),
// weekday 0x03, hour 0x52 (bit 6 set), minute 0x59, second 0x08.
const chip_model::DateTime EXAMPLE = {0x23, 0x07, 0xC5, 0x03, 0x52, 0x59, 0x08};

TEST_F(ScreensTest, StartScreen)
{
    Cartridge cart;
    Program program;
    EXPECT_EQ(grid(program.frame().screen), expected_grid(R"(
+------------------------------+
|                              |
| Kestrin                      |
| ---------------------------- |
|                              |
| 1. Remove Flash Cart         |
| 2. Insert PKMN R/S/E Cart    |
| 3. Press START               |
|                              |
|                              |
|                              |
|                              |
|                              |
|                              |
|                              |
|                              |
|                              |
|                              |
| Reads & sets a cart's clock  |
| Runs from work RAM           |
|                              |
+------------------------------+
)"));
}

// The footer's layout is fixed whatever its words: rows 17 and 18, each
// beginning with one blank and shorter than 29 characters, and no line feed
// after it (the cursor stays on row 18).
TEST_F(ScreensTest, StartScreenCreditFooterLayout)
{
    Cartridge cart;
    Program program;
    const Screen s = program.frame().screen;
    for (int r : {17, 18}) {
        const std::string row = s[(size_t)r];
        const size_t end = row.find_last_not_of(' ') + 1;
        EXPECT_EQ(row[0], ' ') << "row " << r;
        EXPECT_NE(row[1], ' ') << "row " << r;
        EXPECT_LT(end, 29u) << "row " << r;
    }
    EXPECT_EQ(console_row(), 18);
}

TEST_F(ScreensTest, InformationScreenDecodesTheRecord)
{
    Cartridge cart;
    cart.answer_status(0x40);
    cart.answer_datetime(EXAMPLE);
    Program program;
    EXPECT_EQ(grid(program.frame(KEY_START).screen), expected_grid(R"(
+------------------------------+
|                              |
| Kestrin                      |
| ---------------------------- |
|                              |
| Cart Inserted is:            |
|   POKEMON EMER               |
|                              |
| Current date is:             |
|   05/07/2023  wkday:  3      |
| Current time is:             |
|   12:59:08                   |
| Power: 0  12/24: 1  IntAE: 0 |
| IntME: 0  IntFE: 0           |
|                              |
|                              |
| Press START to refresh.      |
|                              |
| Press SELECT to edit.        |
|                              |
|                              |
+------------------------------+
)"));
}

// Day and hour lose bits 7-6 only; the other bytes count whole, and nibbles
// above 9 count with their value.
TEST_F(ScreensTest, InformationScreenDecodingCases)
{
    struct Case {
        chip_model::DateTime bcd;
        const char *date_line, *time_line;
    };
    const Case cases[] = {
        {{0x23, 0x07, 0xC5, 0x03, 0x52, 0x59, 0x08}, "   05/07/2023  wkday:  3", "   12:59:08"},
        {{0x24, 0x12, 0xF1, 0x06, 0xE3, 0x00, 0x59}, "   31/12/2024  wkday:  6", "   23:00:59"},
        {{0x00, 0x01, 0x01, 0x00, 0x80, 0x00, 0x00}, "   01/01/2000  wkday:  0", "   00:00:00"},
        {{0x99, 0x09, 0x30, 0x10, 0x09, 0x05, 0x07}, "   30/09/2099  wkday:  10", "   09:05:07"},
        {{0xFF, 0xAB, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, "   45/111/2165  wkday:  165", "   45:165:165"},
    };
    Cartridge cart;
    cart.answer_status(0x40);
    Program program;
    program.frame();
    for (const Case &c : cases) {
        cart.answer_datetime(c.bcd);
        const Screen s = program.tap(KEY_START).screen;
        EXPECT_EQ(shown(s[8]), c.date_line);
        EXPECT_EQ(shown(s[10]), c.time_line);
    }
}

// With bit 6 of the status clear the clock counts in 12-hour mode: the hour
// byte holds 00..11 and the PM flag (bit 7), and shows as 0..23. In 24-hour
// mode bit 7 is only a flag and the hour shows as its digits.
TEST_F(ScreensTest, HourInTwelveAndTwentyFourHourMode)
{
    struct Case {
        u8 status, hour;
        const char *time_line;
    };
    const Case cases[] = {
        {0x00, 0x89, "   21:30:00"},  // 9 pm
        {0x02, 0x80, "   12:30:00"},  // noon is 00 with the flag
        {0x00, 0x00, "   00:30:00"},  // midnight
        {0x2A, 0x11, "   11:30:00"},
        {0x00, 0x91, "   23:30:00"},
        {0x00, 0xC9, "   21:30:00"},  // bit 6 is not a digit
        {0x40, 0x89, "   09:30:00"},  // 24-hour mode: the flag does not count
        {0x40, 0x92, "   12:30:00"},
    };
    Cartridge cart;
    Program program;
    program.frame();
    for (const Case &c : cases) {
        cart.answer_status(c.status);
        cart.answer_datetime({0x24, 0x05, 0x17, 0x05, c.hour, 0x30, 0x00});
        const Screen s = program.tap(KEY_START).screen;
        EXPECT_EQ(shown(s[8]), "   17/05/2024  wkday:  5") << "status " << (int)c.status;
        EXPECT_EQ(shown(s[10]), c.time_line) << "status " << (int)c.status << " hour " << (int)c.hour;
    }
}

TEST_F(ScreensTest, StatusFlagsEachHaveTheirPlace)
{
    struct Case {
        u8 status;
        const char *line1, *line2;
    };
    const Case cases[] = {
        {0x00, " Power: 0  12/24: 0  IntAE: 0", " IntME: 0  IntFE: 0"},
        {0x40, " Power: 0  12/24: 1  IntAE: 0", " IntME: 0  IntFE: 0"},
        {0x20, " Power: 0  12/24: 0  IntAE: 1", " IntME: 0  IntFE: 0"},
        {0x08, " Power: 0  12/24: 0  IntAE: 0", " IntME: 1  IntFE: 0"},
        {0x02, " Power: 0  12/24: 0  IntAE: 0", " IntME: 0  IntFE: 1"},
        {0x15, " Power: 0  12/24: 0  IntAE: 0", " IntME: 0  IntFE: 0"},  // unused bits
        {0x6A, " Power: 0  12/24: 1  IntAE: 1", " IntME: 1  IntFE: 1"},
        {0x80, " Power: 1  12/24: 0  IntAE: 0", " IntME: 0  IntFE: 0"},
    };
    Cartridge cart;
    cart.answer_datetime(EXAMPLE);
    Program program;
    program.frame();
    for (const Case &c : cases) {
        cart.answer_status(c.status);
        const Screen s = program.tap(KEY_START).screen;
        EXPECT_EQ(shown(s[11]), c.line1) << "status 0x" << std::hex << (int)c.status;
        EXPECT_EQ(shown(s[12]), c.line2) << "status 0x" << std::hex << (int)c.status;
    }
}

TEST_F(ScreensTest, PowerWarning)
{
    Cartridge cart;
    cart.answer_status(0x82);
    cart.answer_datetime(EXAMPLE);
    Program program;
    EXPECT_EQ(grid(program.frame(KEY_START).screen), expected_grid(R"(
+------------------------------+
|                              |
| Kestrin                      |
| ---------------------------- |
|                              |
| Cart Inserted is:            |
|   POKEMON EMER               |
|                              |
| Power flag raised!           |
|                              |
| Battery probably dead.       |
|                              |
| Power: 1  12/24: 0  IntAE: 0 |
| IntME: 0  IntFE: 1           |
|                              |
|                              |
| Press START to refresh.      |
|                              |
|                              |
|                              |
|                              |
+------------------------------+
)"));
}

// A title byte from 10 to 13 is a line feed: everything below moves down.
TEST_F(ScreensTest, TitleWithALineFeed)
{
    Cartridge cart("POKE\nMON EME");
    cart.answer_status(0x40);
    cart.answer_datetime(EXAMPLE);
    Program program;
    EXPECT_EQ(grid(program.frame(KEY_START).screen), expected_grid(R"(
+------------------------------+
|                              |
| Kestrin                      |
| ---------------------------- |
|                              |
| Cart Inserted is:            |
|   POKE                       |
|MON EME                       |
|                              |
| Current date is:             |
|   05/07/2023  wkday:  3      |
| Current time is:             |
|   12:59:08                   |
| Power: 0  12/24: 1  IntAE: 0 |
| IntME: 0  IntFE: 0           |
|                              |
|                              |
| Press START to refresh.      |
|                              |
| Press SELECT to edit.        |
|                              |
+------------------------------+
)"));
}

// A 0 byte ends the title; every other byte stands as what it is.
TEST_F(ScreensTest, TitleBytes)
{
    const std::string P = "\u2592";  // the placeholder glyph in a grid
    struct Case {
        std::string title;
        std::string row5, row6;
    };
    const Case cases[] = {
        {"POKEMON EMER", "   POKEMON EMER", ""},
        {std::string("POKE\0MON EME", 12), "   POKE", ""},
        {std::string("\0OKEMON EMER", 12), "", ""},
        {std::string("POKEMON EME\0", 12), "   POKEMON EME", ""},
        {"AB\r" "CD", "   AB", "CD"},
        {"A\xff" "B\x01" "C", "   A" + P + "B" + P + "C", ""},
        {"\x1b[2JPOKEMON", "   " + P + "[2JPOKEMON", ""},  // no clear from a title
        {"pokemon~ 0-9", "   pokemon~ 0-9", ""},
    };
    Cartridge cart;
    cart.answer_status(0x40);
    Program program;
    program.frame();
    for (const Case &c : cases) {
        host::insert_cartridge(title_bytes(c.title), &cart.port);
        const Screen s = program.tap(KEY_START).screen;
        const auto row = [&s](int r) { return shown(s[(size_t)r]); };
        EXPECT_EQ(row(4), " Cart Inserted is:");
        EXPECT_EQ(row(5), c.row5) << ::testing::PrintToString(c.title);
        EXPECT_EQ(row(6), c.row6) << ::testing::PrintToString(c.title);
    }
}

const char NO_CLOCK_SCREEN_OF_P[] = R"(
+------------------------------+
|                              |
| Kestrin                      |
| ---------------------------- |
|                              |
| Cart Inserted is:            |
|   P                          |
|                              |
| No clock answers.            |
|                              |
| Push the cart in fully, or   |
| insert one with a clock.     |
|                              |
|                              |
|                              |
|                              |
| Press START to refresh.      |
|                              |
|                              |
|                              |
|                              |
+------------------------------+
)";

// An empty slot: the title is the open bus (the halfword at 0x080000A0 reads
// 0x0050, 'P' then a 0), and the data line reads high at every sample: a
// status and a record all 0xFF, from no clock. No flags, no SELECT line.
TEST_F(ScreensTest, EmptySlot)
{
    Program program;
    EXPECT_EQ(grid(program.frame(KEY_START).screen), expected_grid(NO_CLOCK_SCREEN_OF_P));
}

// The rule for "no clock answers": the status byte and all seven record
// bytes 0x00, or all 0xFF. A real chip sends neither (it never holds month
// 00; 0xFF is not BCD), while near misses are clocks and are shown as such.
TEST_F(ScreensTest, NoClockAnswersOnlyWhenEveryByteIsTheSame00OrFF)
{
    using chip_model::DateTime;
    struct Case {
        const char *what;
        u8 status;
        DateTime record;
        const char *row7;
    };
    const Case cases[] = {
        {"all 0x00", 0x00, {0, 0, 0, 0, 0, 0, 0}, " No clock answers."},
        {"all 0xFF", 0xFF, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, " No clock answers."},
        // A clock in 12-hour mode at midnight, 2000-01-01.
        {"status 0x00, a valid record", 0x00, {0x00, 0x01, 0x01, 0x06, 0x00, 0x00, 0x00}, " Current date is:"},
        {"status 0x00, a record of 0x00 but the second", 0x00, {0, 0, 0, 0, 0, 0, 0x01}, " Current date is:"},
        {"status 0x40, a record of 0x00", 0x40, {0, 0, 0, 0, 0, 0, 0}, " Current date is:"},
        {"status 0xFF, a record of 0xFF but the year", 0xFF, {0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
         " Power flag raised!"},
        {"status 0x7F, a record of 0xFF", 0x7F, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, " Current date is:"},
        {"status 0x00, a record of 0xFF", 0x00, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, " Current date is:"},
    };
    for (const Case &c : cases) {
        Cartridge cart;
        cart.answer_status(c.status);
        cart.answer_datetime(c.record);
        Program program;
        const Screen s = program.frame(KEY_START).screen;
        EXPECT_EQ(shown(s[7]), c.row7) << c.what;
        const bool none = std::string(c.row7) == " No clock answers.";
        EXPECT_EQ(shown(s[11]).rfind(" Power: ", 0) == 0, !none) << c.what << ": status flags";
        // SELECT opens the editor only when a clock answered (and its power
        // flag is clear).
        program.frame(KEY_SELECT);
        const bool editor = shown(program.frame().screen[1]) == " Edit Real-Time Clock";
        EXPECT_EQ(editor, !none && !(c.status & 0x80)) << c.what;
    }
}

// A cartridge without a clock answers every sample with bit 1 of the ROM's
// halfword under the port: all 0x00 or all 0xFF, no clock either way.
TEST_F(ScreensTest, CartridgeWithoutAClock)
{
    for (u16 rom : {0x0000, 0x0002, 0xE59F, 0x1FFD}) {
        host::insert_cartridge_without_clock(title_bytes("P"), rom);
        Program program;
        EXPECT_EQ(grid(program.frame(KEY_START).screen), expected_grid(NO_CLOCK_SCREEN_OF_P))
            << "ROM halfword 0x" << std::hex << rom;
    }
}

// "No clock answers" belongs to the last reading: a cartridge with a clock
// pushed in afterwards clears it with the next refresh, and SELECT works
// again.
TEST_F(ScreensTest, NoClockIsForgottenByTheNextReading)
{
    Program program;
    program.frame(KEY_START);
    program.tap(KEY_SELECT);
    EXPECT_EQ(shown(program.screen()[7]), " No clock answers.") << "SELECT refused";
    Cartridge cart;
    cart.chip.set_datetime({0x24, 0x03, 0x15, 0x05, 0x08, 0x30, 0x00});
    EXPECT_EQ(shown(program.tap(KEY_START).screen[7]), " Current date is:");
    program.frame(KEY_SELECT);
    EXPECT_EQ(shown(program.frame().screen[1]), " Edit Real-Time Clock");
}

TEST_F(ScreensTest, EditScreen)
{
    Cartridge cart;
    cart.chip.set_datetime({0x24, 0x03, 0x15, 0x05, 0x08, 0x30, 0x00});
    Program program;
    program.frame(KEY_SELECT);
    EXPECT_EQ(grid(program.frame().screen), expected_grid(R"(
+------------------------------+
|                              |
| Edit Real-Time Clock         |
| ---------------------------- |
|                              |
| Date (dd/mm/yyyy)            |
|                              |
|  --                          |
|  15 / 03 / 2024  wkd: 5      |
|  --                          |
|                              |
| Time (hh:mm:ss)              |
|                              |
|                              |
|  08 : 30 : 00                |
|                              |
|                              |
| Press START to save to RTC.  |
|                              |
|                              |
|                              |
+------------------------------+
)"));
}

// The marker lines for each field, above and below its value line: the
// markers cover the columns of the value (for the year its last two digits).
TEST_F(ScreensTest, EditScreenMarkers)
{
    struct Case {
        int pos;
        const char *date_marks, *time_marks;
    };
    //                       0         1         2
    //                       012345678901234567890123456789
    const char DATE[] =     "  15 / 03 / 2024  wkd: 5      ";
    const char TIME[] =     "  08 : 30 : 00                ";
    const Case cases[] = {
        {POS_DAY,           "  --                          ", ""},
        {POS_MONTH,         "       --                     ", ""},
        {POS_YEAR,          "              --              ", ""},
        {POS_WEEKDAY,       "                       -      ", ""},
        {POS_HOUR,          "",                               "  --                          "},
        {POS_MINUTE,        "",                               "       --                     "},
        {POS_SECOND,        "",                               "            --                "},
    };
    const std::string blank(CONSOLE_WIDTH, ' ');
    Cartridge cart;
    cart.chip.set_datetime({0x24, 0x03, 0x15, 0x05, 0x08, 0x30, 0x00});
    Program program;
    program.frame(KEY_SELECT);
    Screen s = program.frame().screen;
    for (const Case &c : cases) {
        const std::string date_marks = *c.date_marks ? c.date_marks : blank;
        const std::string time_marks = *c.time_marks ? c.time_marks : blank;
        EXPECT_EQ(s[6], date_marks) << "edit_pos " << c.pos;
        EXPECT_EQ(s[7], DATE);
        EXPECT_EQ(s[8], date_marks) << "edit_pos " << c.pos;
        EXPECT_EQ(s[12], time_marks) << "edit_pos " << c.pos;
        EXPECT_EQ(s[13], TIME);
        EXPECT_EQ(s[14], time_marks) << "edit_pos " << c.pos;
        EXPECT_EQ(read_edit_screen(s).cursor, c.pos);
        program.frame(KEY_RIGHT);
        s = program.frame().screen;
    }
}

TEST_F(ScreensTest, ClockUpdated)
{
    Cartridge cart;
    Program program;
    program.frame(KEY_SELECT);
    program.frame();
    EXPECT_EQ(grid(program.frame(KEY_START).screen), expected_grid(R"(
+------------------------------+
|                              |
| Clock updated.               |
| Press START to continue.     |
|                              |
|                              |
|                              |
|                              |
|                              |
|                              |
|                              |
|                              |
|                              |
|                              |
|                              |
|                              |
|                              |
|                              |
|                              |
|                              |
|                              |
+------------------------------+
)"));
}

// A save that the clock did not keep: the screen says so and shows what the
// clock reads back, decoded as on the information screen.
TEST_F(ScreensTest, ClockNotUpdatedShowsTheReadBack)
{
    Cartridge cart;
    cart.answer_status(0x40);
    cart.answer_datetime({0x24, 0x12, 0x31, 0x02, 0x23, 0x59, 0x58});
    Program program;
    program.frame(KEY_SELECT);
    program.tap(KEY_DOWN);  // day 30: the chip's answer stays 31
    EXPECT_EQ(grid(program.frame(KEY_START).screen), expected_grid(R"(
+------------------------------+
|                              |
| Clock NOT updated.           |
| Press START to continue.     |
|                              |
| It reads back:               |
|   31/12/2024  23:59:58       |
|                              |
|                              |
|                              |
|                              |
|                              |
|                              |
|                              |
|                              |
|                              |
|                              |
|                              |
|                              |
|                              |
|                              |
+------------------------------+
)"));
}

TEST_F(ScreensTest, ClockNotUpdatedWithThePowerFlag)
{
    Cartridge cart;
    Program program;
    program.frame(KEY_SELECT);
    program.frame();
    cart.answer_status(0xC0);
    EXPECT_EQ(grid(program.frame(KEY_START).screen), expected_grid(R"(
+------------------------------+
|                              |
| Clock NOT updated.           |
| Press START to continue.     |
|                              |
| It reads back:               |
|   Power flag raised!         |
|                              |
|                              |
|                              |
|                              |
|                              |
|                              |
|                              |
|                              |
|                              |
|                              |
|                              |
|                              |
|                              |
|                              |
+------------------------------+
)"));
}

// SELECT before any reading opens the editor, even on an empty slot; the
// save's read-back is from no clock.
TEST_F(ScreensTest, ClockNotUpdatedWhenNoClockAnswers)
{
    Program program;
    program.frame(KEY_SELECT);
    program.frame();
    EXPECT_EQ(grid(program.frame(KEY_START).screen), expected_grid(R"(
+------------------------------+
|                              |
| Clock NOT updated.           |
| Press START to continue.     |
|                              |
| It reads back:               |
|   No clock answers.          |
|                              |
|                              |
|                              |
|                              |
|                              |
|                              |
|                              |
|                              |
|                              |
|                              |
|                              |
|                              |
|                              |
|                              |
+------------------------------+
)"));
}

// Cancel clears the screen and prints the start screen again, footer and all.
TEST_F(ScreensTest, CancelShowsTheStartScreen)
{
    Cartridge cart;
    Program program;
    program.frame(KEY_SELECT);
    program.frame();
    EXPECT_EQ(grid(program.frame(KEY_SELECT).screen), expected_grid(R"(
+------------------------------+
|                              |
| Kestrin                      |
| ---------------------------- |
|                              |
| 1. Remove Flash Cart         |
| 2. Insert PKMN R/S/E Cart    |
| 3. Press START               |
|                              |
|                              |
|                              |
|                              |
|                              |
|                              |
|                              |
|                              |
|                              |
|                              |
| Reads & sets a cart's clock  |
| Runs from work RAM           |
|                              |
+------------------------------+
)"));
}

}  // namespace
}  // namespace kt
