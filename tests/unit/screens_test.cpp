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
    EXPECT_EQ(text(start_screen()), text(program.frame().screen));
}

// The footer's layout is fixed whatever its words: two rows, each beginning
// with one blank and shorter than 29 characters, and no line feed after it
// (the cursor stays on its last row).
TEST_F(ScreensTest, StartScreenCreditFooterLayout)
{
    Cartridge cart;
    Program program;
    const Screen s = program.frame().screen;
    for (int r : {START_CREDIT_1, START_CREDIT_2}) {
        const std::string row = s[(size_t)r];
        const size_t end = row.find_last_not_of(' ') + 1;
        EXPECT_EQ(row[0], ' ') << "row " << r;
        EXPECT_NE(row[1], ' ') << "row " << r;
        EXPECT_LT(end, 29u) << "row " << r;
    }
    EXPECT_EQ(console_row(), START_CREDIT_2);
}

// The first refresh with a cartridge of this title whose chip answers 0x40
// and EXAMPLE.
Screen example_refresh(const std::string &title)
{
    Cartridge cart(title);
    cart.answer_status(0x40);
    cart.answer_datetime(EXAMPLE);
    Program program;
    return program.frame(KEY_START).screen;
}
// EXAMPLE's date and time lines.
const char EXAMPLE_DATE[] = "   05/07/2023  wkday:  3", EXAMPLE_TIME[] = "   12:59:08";

TEST_F(ScreensTest, InformationScreenDecodesTheRecord)
{
    EXPECT_EQ(text(information_screen("   POKEMON EMER", EXAMPLE_DATE, EXAMPLE_TIME)),
              text(example_refresh("POKEMON EMER")));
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
        EXPECT_EQ(line(s, INFO_DATE), c.date_line);
        EXPECT_EQ(line(s, INFO_TIME), c.time_line);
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
        EXPECT_EQ(line(s, INFO_DATE), "   17/05/2024  wkday:  5") << "status " << (int)c.status;
        EXPECT_EQ(line(s, INFO_TIME), c.time_line) << "status " << (int)c.status << " hour " << (int)c.hour;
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
        EXPECT_EQ(line(s, INFO_FLAGS_1), c.line1) << "status 0x" << std::hex << (int)c.status;
        EXPECT_EQ(line(s, INFO_FLAGS_2), c.line2) << "status 0x" << std::hex << (int)c.status;
    }
}

TEST_F(ScreensTest, PowerWarning)
{
    Cartridge cart;
    cart.answer_status(0x82);
    cart.answer_datetime(EXAMPLE);
    Program program;
    const Flags flags{" Power: 1  12/24: 0  IntAE: 0", " IntME: 0  IntFE: 1"};
    EXPECT_EQ(text(power_warning_screen("   POKEMON EMER", flags)), text(program.frame(KEY_START).screen));
}

// A title byte from 10 to 13 is a line feed: everything below moves down.
TEST_F(ScreensTest, TitleWithALineFeed)
{
    EXPECT_EQ(text(information_screen("   POKE\nMON EME", EXAMPLE_DATE, EXAMPLE_TIME)),
              text(example_refresh("POKE\nMON EME")));
}

// A 0 byte ends the title; every other byte stands as what it is.
TEST_F(ScreensTest, TitleBytes)
{
    const std::string P(1, PLACEHOLDER);
    struct Case {
        std::string title;
        std::string title_row, next_row;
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
        EXPECT_EQ(line(s, INFO_CART_LABEL), " Cart Inserted is:");
        EXPECT_EQ(line(s, INFO_TITLE), c.title_row) << ::testing::PrintToString(c.title);
        EXPECT_EQ(line(s, INFO_TITLE + 1), c.next_row) << ::testing::PrintToString(c.title);
    }
}

// An empty slot: the title is the open bus (the halfword at
// CART_TITLE_ADDRESS reads 0x0050, 'P' then a 0), and the data line reads
// high at every sample: a status and a record all 0xFF, from no clock. No
// flags, no SELECT line.
TEST_F(ScreensTest, EmptySlot)
{
    Program program;
    EXPECT_EQ(text(no_clock_screen("   P")), text(program.frame(KEY_START).screen));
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
        const char *message;  // under the title: no clock, the power warning or the date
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
        const std::string message = c.message;
        const bool none = message == " No clock answers.";
        const int row = none                               ? INFO_NO_CLOCK
                        : message == " Power flag raised!" ? INFO_POWER_WARNING
                                                           : INFO_DATE_LABEL;
        EXPECT_EQ(line(s, row), message) << c.what;
        EXPECT_EQ(line(s, INFO_FLAGS_1).rfind(" Power: ", 0) == 0, !none) << c.what << ": status flags";
        // SELECT opens the editor only when a clock answered (and its power
        // flag is clear).
        program.frame(KEY_SELECT);
        const bool editor = line(program.frame().screen, ROW_HEADING) == " Edit Real-Time Clock";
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
        EXPECT_EQ(text(no_clock_screen("   P")), text(program.frame(KEY_START).screen))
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
    EXPECT_EQ(line(program.screen(), INFO_NO_CLOCK), " No clock answers.") << "SELECT refused";
    Cartridge cart;
    cart.chip.set_datetime({0x24, 0x03, 0x15, 0x05, 0x08, 0x30, 0x00});
    EXPECT_EQ(line(program.tap(KEY_START).screen, INFO_DATE_LABEL), " Current date is:");
    program.frame(KEY_SELECT);
    EXPECT_EQ(line(program.frame().screen, ROW_HEADING), " Edit Real-Time Clock");
}

TEST_F(ScreensTest, EditScreen)
{
    Cartridge cart;
    cart.chip.set_datetime({0x24, 0x03, 0x15, 0x05, 0x08, 0x30, 0x00});
    Program program;
    program.frame(KEY_SELECT);
    EXPECT_EQ(text(editor_screen("  15 / 03 / 2024  wkd: 5", "  08 : 30 : 00", FIELD_DAY)),
              text(program.frame().screen));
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
        {FIELD_DAY,           "  --                          ", ""},
        {FIELD_MONTH,         "       --                     ", ""},
        {FIELD_YEAR,          "              --              ", ""},
        {FIELD_WEEKDAY,       "                       -      ", ""},
        {FIELD_HOUR,          "",                               "  --                          "},
        {FIELD_MINUTE,        "",                               "       --                     "},
        {FIELD_SECOND,        "",                               "            --                "},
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
        EXPECT_EQ(s[EDIT_DATE_MARKS_ABOVE], date_marks) << "edit_pos " << c.pos;
        EXPECT_EQ(s[EDIT_DATE], DATE);
        EXPECT_EQ(s[EDIT_DATE_MARKS_BELOW], date_marks) << "edit_pos " << c.pos;
        EXPECT_EQ(s[EDIT_TIME_MARKS_ABOVE], time_marks) << "edit_pos " << c.pos;
        EXPECT_EQ(s[EDIT_TIME], TIME);
        EXPECT_EQ(s[EDIT_TIME_MARKS_BELOW], time_marks) << "edit_pos " << c.pos;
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
    program.frame(KEY_START);
    EXPECT_EQ(text(clock_updated_screen()), text(program.frame().screen));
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
    program.frame(KEY_START);
    EXPECT_EQ(text(not_updated_screen("   31/12/2024  23:59:58")), text(program.frame().screen));
}

TEST_F(ScreensTest, ClockNotUpdatedWithThePowerFlag)
{
    Cartridge cart;
    Program program;
    program.frame(KEY_SELECT);
    program.frame();
    cart.answer_status(0xC0);
    program.frame(KEY_START);
    EXPECT_EQ(text(not_updated_screen("   Power flag raised!")), text(program.frame().screen));
}

// The cartridge pulled between the save and its read-back: the result
// frame's reading is from no clock.
TEST_F(ScreensTest, ClockNotUpdatedWhenNoClockAnswers)
{
    std::optional<Cartridge> cart(std::in_place);
    Program program;
    program.frame(KEY_SELECT);
    program.frame();
    program.frame(KEY_START);
    cart.reset();
    EXPECT_EQ(text(not_updated_screen("   No clock answers.")), text(program.frame().screen));
}

// Cancel clears the screen and prints the start screen again, footer and all.
TEST_F(ScreensTest, CancelShowsTheStartScreen)
{
    Cartridge cart;
    Program program;
    program.frame(KEY_SELECT);
    program.frame();
    EXPECT_EQ(text(start_screen()), text(program.frame(KEY_SELECT).screen));
}

}  // namespace
}  // namespace kt
