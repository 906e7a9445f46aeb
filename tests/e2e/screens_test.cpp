// The screens of the main state, on the real image, with each of the two
// independent models of the clock chip: both must make Kestrin show the same.
#include "e2e_support.h"

#include "clock_datetime.h"

namespace e2e {
namespace {

const chip_model::DateTime NEW_YEARS_EVE = bcd(24, 12, 31, 2, 23, 59, 58);  // a Tuesday

const Screen INFORMATION_SCREEN =
    information_screen("   POKEMON EMER", "   31/12/2024  wkday:  2", "   23:59:58", FLAGS_24H);
const Screen POWER_WARNING_SCREEN =
    power_warning_screen("   POKEMON EMER", {" Power: 1  12/24: 1  IntAE: 0", " IntME: 0  IntFE: 0"});

class MainScreens : public ::testing::TestWithParam<Chip> {
protected:
    emu::Cartridge cart(uint8_t status = chip_model::STATUS_24H) const
    {
        return cartridge(GetParam(), "POKEMON EMER", NEW_YEARS_EVE, status);
    }
};

// The start screen's credit footer is the program's own wording; its layout
// is fixed: two lines, each one blank then under 29 characters of text.
TEST_P(MainScreens, StartScreenStandsAfterStartUp)
{
    Kestrin k(cart());
    const Screen s = k.screen();
    Screen top = s;
    for (int row = START_CREDIT_1; row < SCREEN_ROWS; ++row)
        top[row] = std::string(SCREEN_COLUMNS, ' ');
    EXPECT_EQ(text(start_screen("", "")), text(top));
    for (int row : {START_CREDIT_1, START_CREDIT_2}) {
        const std::string credit = line(s, row);
        ASSERT_GT(credit.size(), 1u) << "row " << row << " holds no credit text";
        EXPECT_EQ(' ', credit[0]) << "row " << row;
        EXPECT_LT(credit.size(), 29u) << "row " << row;
    }
    EXPECT_EQ(std::string(SCREEN_COLUMNS, ' '), s[SCREEN_ROWS - 1]);
    EXPECT_TRUE(k.take_accesses().empty()) << "nothing touches the clock before START";
}

TEST_P(MainScreens, StartShowsTitleAndClock)
{
    Kestrin k(cart());
    EXPECT_EQ(text(INFORMATION_SCREEN), text(k.refresh()));
}

// Each case: the clock's date and time, and the two lines that show them.
struct ClockCase {
    const char *datetime;
    const char *date_line;
    const char *time_line;
};

TEST_P(MainScreens, DateAndTimeAreDecodedFromTheClock)
{
    const ClockCase cases[] = {
        {"2000-01-01 00:00:00", "   01/01/2000  wkday:  6", "   00:00:00"},
        {"2024-02-29 12:05:09", "   29/02/2024  wkday:  4", "   12:05:09"},
        {"2099-10-17 09:41:30", "   17/10/2099  wkday:  6", "   09:41:30"},
    };
    for (const ClockCase &c : cases) {
        SCOPED_TRACE(c.datetime);
        Kestrin k(cartridge(GetParam(), "POKEMON EMER", chip_model::parse_datetime(c.datetime)));
        const Screen s = k.refresh();
        EXPECT_EQ(c.date_line, line(s, INFO_DATE));
        EXPECT_EQ(c.time_line, line(s, INFO_TIME));
    }
}

TEST_P(MainScreens, PowerFlagHidesTheClockAndTheEditor)
{
    Kestrin k(cart(chip_model::STATUS_POWER | chip_model::STATUS_24H));
    const Screen warning = k.refresh();
    EXPECT_EQ(text(POWER_WARNING_SCREEN), text(warning));

    // SELECT does nothing: no editor is drawn in the frames after it, and the
    // clock is not touched.
    k.take_accesses();
    k.press(KEY_SELECT);
    k.session().run_frames(3);
    EXPECT_EQ(text(warning), text(k.screen()));
    EXPECT_TRUE(k.take_accesses().empty());
}

// SELECT on the start screen opens the editor, but its load finds the power
// flag: that frame shows the warning as a refresh does, writes nothing, and
// the main state follows, where SELECT does nothing.
TEST_P(MainScreens, EditorLoadWithThePowerFlagShowsTheWarning)
{
    Kestrin k(cart(chip_model::STATUS_POWER | chip_model::STATUS_24H));
    EXPECT_EQ(text(POWER_WARNING_SCREEN), text(k.press(KEY_SELECT)));
    EXPECT_EQ(refresh_accesses(), tokens(k.take_accesses()));
    k.press(KEY_SELECT);
    k.session().run_frames(3);
    EXPECT_EQ(text(POWER_WARNING_SCREEN), text(k.screen()));
    EXPECT_TRUE(k.take_accesses().empty());
}

// The real chip clears the power flag when its status is read (the hardware
// documentation says so, and the project's chip model follows it); mGBA
// 0.10.1's model keeps it. So the refresh after the one that showed the
// warning differs between the two, as it would between mGBA and a console.
TEST_P(MainScreens, PowerFlagAfterItsFirstRead)
{
    Kestrin k(cart(chip_model::STATUS_POWER | chip_model::STATUS_24H));
    k.refresh();
    const Screen second = k.press(KEY_START);
    if (GetParam() == Chip::Project)
        EXPECT_EQ(text(INFORMATION_SCREEN), text(second));
    else
        EXPECT_EQ(text(POWER_WARNING_SCREEN), text(second));
}

// The title bytes go to the console through "%s": a 0 byte ends the title, a
// byte from 10 to 13 is a line feed, any other byte outside printable ASCII
// shows as the placeholder glyph; an escape from the title never clears.
TEST_P(MainScreens, TitleBytesAsTheConsoleShowsThem)
{
    struct TitleCase {
        std::string title;
        const char *shown;  // the title's row
    };
    const TitleCase cases[] = {
        {"ABCDEFGHIJKL", "   ABCDEFGHIJKL"},
        {std::string("AB\0DEFGHIJKL", 12), "   AB"},
        {std::string("\0BCDEFGHIJKL", 12), ""},
        {"\x1b[2J  EMER", "   \x7f[2J  EMER"},
        {"POKE\x80\x7f\x01MON", "   POKE\x7f\x7f\x7fMON"},
    };
    for (const TitleCase &c : cases) {
        SCOPED_TRACE("title row: " + std::string(c.shown));
        Kestrin k(cartridge(GetParam(), c.title, NEW_YEARS_EVE));
        const Screen expected =
            information_screen(c.shown, "   31/12/2024  wkday:  2", "   23:59:58", FLAGS_24H);
        EXPECT_EQ(text(expected), text(k.refresh()));
    }
}

TEST_P(MainScreens, LineFeedInTheTitleMovesTheLinesBelowDown)
{
    for (char feed : {'\n', '\x0b', '\x0c', '\r'}) {
        SCOPED_TRACE("byte " + std::to_string((int)feed));
        Kestrin k(cartridge(GetParam(), std::string("POKE") + feed + "MON EME", NEW_YEARS_EVE));
        EXPECT_EQ(text(information_screen("   POKE\nMON EME", "   31/12/2024  wkday:  2", "   23:59:58")),
                  text(k.refresh()));
    }
}

// Both clocks run with the emulated console's time: about two seconds of
// frames later the year has turned.
TEST_P(MainScreens, LaterRefreshShowsTheClockRunOn)
{
    Kestrin k(cart());
    EXPECT_EQ(text(INFORMATION_SCREEN), text(k.refresh()));
    k.session().run_frames(120);
    const Screen later = k.press(KEY_START);
    EXPECT_EQ("   01/01/2025  wkday:  3", line(later, INFO_DATE));
    EXPECT_EQ("   00:00:00", line(later, INFO_TIME));
}

INSTANTIATE_TEST_SUITE_P(BothChips, MainScreens, ::testing::ValuesIn(BOTH_CHIPS), chip_name);

// Bits 6-7 of the day and hour bytes are flags, not digits; the other bytes
// are decoded whole. Only the project's chip can send such bytes (mGBA's
// model makes its record from the host calendar).
TEST(ClockBytes, DecodedAsTheInformationScreenShowsThem)
{
    Kestrin k(cartridge(Chip::Project, "POKEMON EMER", NEW_YEARS_EVE));
    k.session().project_chip()->set_reply_filter([](uint8_t command, std::vector<uint8_t> &reply) {
        if (command == chip_model::CMD_DATETIME_READ)
            reply = {0x23, 0x02, 0xC5, 0x03, 0x52, 0x59, 0x07};
    });
    const Screen s = k.refresh();
    EXPECT_EQ("   05/02/2023  wkday:  3", line(s, INFO_DATE));
    EXPECT_EQ("   12:59:07", line(s, INFO_TIME));
}

// The project's chip can be set between two refreshes: the second one reads
// the clock again.
TEST(ClockBytes, RefreshReadsTheClockAgain)
{
    Kestrin k(cartridge(Chip::Project, "POKEMON EMER", NEW_YEARS_EVE));
    EXPECT_EQ("   23:59:58", line(k.refresh(), INFO_TIME));
    k.session().project_chip()->set_datetime(bcd(25, 1, 1, 3, 0, 0, 5));
    const Screen s = k.press(KEY_START);
    EXPECT_EQ("   01/01/2025  wkday:  3", line(s, INFO_DATE));
    EXPECT_EQ("   00:00:05", line(s, INFO_TIME));
}

// The screen stands after SELECT (the editor does not open, the clock is
// not touched) and START shows it again.
void expect_no_clock(Kestrin &k, const std::string &title)
{
    const std::string expected = text(no_clock_screen("   " + title));
    EXPECT_EQ(expected, text(k.press(KEY_START)));
    k.take_accesses();
    k.press(KEY_SELECT);
    k.session().run_frames(3);
    EXPECT_EQ(expected, text(k.screen())) << "SELECT is refused";
    EXPECT_TRUE(k.take_accesses().empty());
    EXPECT_EQ(expected, text(k.press(KEY_START))) << "START again";
}

// An empty slot: mGBA's bus answers a cartridge read with the address it was
// given (a halfword at A reads A / 2), as a console's open bus does. The
// title is then "P" (0x50, from CART_TITLE_ADDRESS) and a 0 byte; every data
// read of the port gives 0x0062, bit 1 set: a status and a record all 0xFF.
TEST(EmptySlot, NoClockAnswers)
{
    emu::Cartridge cart;
    cart.present = false;
    Kestrin k(cart);
    expect_no_clock(k, "P");
    k.take_accesses();
    k.press(KEY_START);
    int reads = 0;
    for (const bus::BusAccess &a : k.take_accesses())
        if (!a.write) {
            EXPECT_EQ(0x0062, a.value) << "read at cycle " << a.cycle;
            ++reads;
        }
    EXPECT_EQ(8 + 56, reads);
}

// A cartridge without a clock: mGBA drops the port's writes, and a read of
// GPIO_DATA gives the ROM's own halfword at that address, so every bit
// received is bit 1 of it: all 0x00, or all 0xFF.
TEST(NoClock, NoClockAnswersWhateverTheRomHoldsUnderThePort)
{
    for (const uint16_t rom : {0x0000, 0x0002, 0xE3A0, 0x1FFF}) {
        SCOPED_TRACE("ROM halfword " + std::to_string(rom));
        emu::Cartridge cart = cartridge(Chip::None, "ADVANCE WARS", NEW_YEARS_EVE);
        cart.rom_at_port = rom;
        Kestrin k(cart);
        expect_no_clock(k, "ADVANCE WARS");
        k.take_accesses();
        k.press(KEY_START);
        for (const bus::BusAccess &a : k.take_accesses())
            if (!a.write) {
                EXPECT_EQ(rom, a.value) << "read at cycle " << a.cycle;
            }
    }
}

// "No clock answers" belongs to the last reading: a cartridge with a clock
// seen by the next refresh clears it (here the project's chip answering
// zeros, then its own clock).
TEST(NoClock, TheNextReadingClearsIt)
{
    Kestrin k(cartridge(Chip::Project, "POKEMON EMER", NEW_YEARS_EVE));
    k.session().project_chip()->set_reply_filter([](uint8_t, std::vector<uint8_t> &reply) {
        for (uint8_t &b : reply)
            b = 0;
    });
    EXPECT_EQ(text(no_clock_screen("   POKEMON EMER")), text(k.refresh()));
    k.session().project_chip()->set_reply_filter(nullptr);
    EXPECT_EQ(" Current date is:", line(k.refresh(), INFO_DATE_LABEL));
    EXPECT_EQ(" Edit Real-Time Clock", line(k.press(KEY_SELECT), ROW_HEADING));
}

}  // namespace
}  // namespace e2e
