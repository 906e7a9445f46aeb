// The front end's main state: start-up, the frame loop, START and SELECT,
// and the title read, with the program's own main run frame by frame.
#include "harness.h"

namespace kt {
namespace {

class MainStateTest : public HostTest {};

bool is_edit_screen(const Screen &s)
{
    return s[ROW_HEADING].rfind(" Edit Real-Time Clock", 0) == 0;
}
bool is_information_screen(const Screen &s)
{
    return s[INFO_CART_LABEL].rfind(" Cart Inserted is:", 0) == 0;
}
bool is_start_screen(const Screen &s)
{
    return s[START_STEP_1].rfind(" 1. Remove Flash Cart", 0) == 0;
}
bool shows_power_warning(const Screen &s)
{
    return s[INFO_POWER_WARNING].rfind(" Power flag raised!", 0) == 0;
}

// A refresh is one rtc_enable and one rtc_get.
bool is_refresh(const FrameRecord &f)
{
    return f.gpio.size() == refresh_accesses().size() && f.title_reads.size() == 12;
}

TEST_F(MainStateTest, StartUpSetsUpThePlatformThenShowsTheStartScreen)
{
    Cartridge cart;
    Program program;
    const FrameRecord first = program.frame();
    EXPECT_EQ(host::platform_calls(),
              (std::vector<std::string>{"irqInit", "irqEnable 1", "consoleDemoInit"}));
    EXPECT_TRUE(is_start_screen(first.screen));
    EXPECT_TRUE(first.gpio.empty()) << "nothing touches the cartridge before START";
    EXPECT_TRUE(first.title_reads.empty());
}

TEST_F(MainStateTest, FramesWithoutKeysDoNothing)
{
    Cartridge cart;
    Program program;
    const Screen start = program.frame().screen;
    const u16 ignored[] = {0, KEY_A, KEY_B, KEY_L, KEY_R, KEY_UP, KEY_DOWN, KEY_LEFT, KEY_RIGHT};
    for (u16 keys : ignored) {
        const FrameRecord f = program.tap(keys);
        EXPECT_EQ(f.screen, start) << "keys " << keys;
        EXPECT_TRUE(f.gpio.empty()) << "keys " << keys;
    }
    EXPECT_TRUE(is_start_screen(program.frame().screen));
}

TEST_F(MainStateTest, StartRefreshesInTheFrameItIsPressed)
{
    Cartridge cart;
    Program program;
    program.frame();
    const FrameRecord f = program.frame(KEY_START);
    EXPECT_TRUE(is_refresh(f));
    EXPECT_TRUE(is_information_screen(f.screen));
}

TEST_F(MainStateTest, StartAndSelectTogetherOnlyRefresh)
{
    Cartridge cart;
    Program program;
    program.frame();
    const FrameRecord both = program.frame(KEY_START | KEY_SELECT);
    EXPECT_TRUE(is_refresh(both));
    const FrameRecord next = program.frame();
    EXPECT_TRUE(is_information_screen(next.screen)) << "the editor must not open";
    EXPECT_TRUE(next.gpio.empty());
}

TEST_F(MainStateTest, HoldingStartRefreshesOnce)
{
    Cartridge cart;
    Program program;
    program.frame();
    int refreshes = 0;
    for (int frame = 0; frame < 10; ++frame) {
        const FrameRecord f = program.frame(KEY_START);
        if (frame == 0)
            EXPECT_TRUE(is_refresh(f));
        else
            EXPECT_TRUE(f.gpio.empty() && f.title_reads.empty()) << "frame " << frame;
        refreshes += !f.gpio.empty();
    }
    EXPECT_EQ(refreshes, 1);
    program.frame(0);
    EXPECT_TRUE(is_refresh(program.frame(KEY_START))) << "released and pressed again";
}

// The first frame runs without a wait, and a key held from the start counts
// as newly pressed in it.
TEST_F(MainStateTest, StartHeldAtStartUpRefreshesInTheFirstFrame)
{
    Cartridge cart;
    Program program;
    const FrameRecord first = program.frame(KEY_START);
    EXPECT_EQ(program.frames_run(), 1);
    EXPECT_TRUE(is_refresh(first));
    EXPECT_TRUE(is_information_screen(first.screen));
}

// Before any START the status byte is 0: SELECT opens the editor, whose
// first frame (the next one) loads the clock and draws.
TEST_F(MainStateTest, SelectBeforeAnyStartOpensTheEditor)
{
    Cartridge cart;
    cart.chip.set_datetime({0x24, 0x03, 0x15, 0x05, 0x08, 0x30, 0x00});
    Program program;
    program.frame();
    const FrameRecord select = program.frame(KEY_SELECT);
    EXPECT_TRUE(is_start_screen(select.screen)) << "nothing is printed in the SELECT frame";
    EXPECT_TRUE(select.gpio.empty());
    const FrameRecord first_edit = program.frame();
    EXPECT_TRUE(is_edit_screen(first_edit.screen));
    EXPECT_EQ(first_edit.gpio.size(), refresh_accesses().size()) << "the editor loads the clock";
    const EditView v = read_edit_screen(first_edit.screen);
    EXPECT_EQ(v.day, 15);
    EXPECT_EQ(v.month, 3);
    EXPECT_EQ(v.cursor, FIELD_DAY);
}

// The chip's own power flag: the refresh shows the warning and SELECT does
// nothing; the read cleared the flag, so the next refresh shows the date.
TEST_F(MainStateTest, SelectUnderThePowerFlagDoesNothing)
{
    Cartridge cart;
    cart.chip.set_status(0xC0);
    Program program;
    program.frame();
    EXPECT_TRUE(shows_power_warning(program.tap(KEY_START).screen));
    for (int i = 0; i < 3; ++i) {
        const FrameRecord f = program.tap(KEY_SELECT);
        EXPECT_TRUE(f.gpio.empty());
        EXPECT_TRUE(shows_power_warning(program.frame().screen));
    }
    const FrameRecord again = program.tap(KEY_START);
    EXPECT_FALSE(shows_power_warning(again.screen));
    program.tap(KEY_SELECT);
    EXPECT_TRUE(is_edit_screen(program.screen()));
}

// On a freshly powered port the very first refresh reads the clock.
TEST_F(MainStateTest, FirstRefreshAfterPowerOnShowsTheClock)
{
    Cartridge cart("POKEMON SAPP", Port::Cold);
    cart.chip.set_status(0x40);
    cart.chip.set_datetime({0x24, 0x12, 0x31, 0x06, 0x10, 0x59, 0x58});
    Program program;
    program.frame();
    const Screen first = program.tap(KEY_START).screen;
    EXPECT_FALSE(shows_power_warning(first));
    EXPECT_EQ(line(first, INFO_DATE), "   31/12/2024  wkday:  6");
    EXPECT_EQ(check_val, 0x40);
}

// After a save or a cancel, START is a full refresh, and the record was
// cleared: the next SELECT loads from the clock again.
TEST_F(MainStateTest, StartAfterSaveOrCancelRefreshesFully)
{
    for (u16 leave : {(u16)KEY_START, (u16)KEY_SELECT}) {
        Cartridge cart;
        Program program;
        program.frame();
        program.tap(KEY_SELECT);        // editor, loads
        program.tap(KEY_UP);            // change the day
        program.tap(leave);             // save or cancel
        const FrameRecord refresh = program.tap(KEY_START);
        EXPECT_TRUE(is_refresh(refresh)) << "leaving with " << leave;
        EXPECT_TRUE(is_information_screen(refresh.screen)) << "leaving with " << leave;
        program.frame(KEY_SELECT);
        const FrameRecord reopened = program.frame();
        EXPECT_EQ(reopened.gpio.size(), refresh_accesses().size())
            << "leaving with " << leave << ": the editor must load again";
    }
}

// After a save, SELECT tests the status byte that the result frame read
// back: a cartridge pulled before the save leaves a slot that reads 0xFF
// there (no clock answers), so SELECT on the result screen does nothing
// until a START.
TEST_F(MainStateTest, SelectAfterASaveTestsTheStatusReadBack)
{
    Program program;
    std::optional<Cartridge> first(std::in_place);
    program.frame();
    program.tap(KEY_SELECT);
    EXPECT_TRUE(is_edit_screen(program.screen()));
    first.reset();
    program.tap(KEY_START);  // save into an empty slot
    EXPECT_EQ(program.screen()[RESULT].substr(0, 19), " Clock NOT updated.");
    EXPECT_EQ(check_val, 0xFF);
    program.tap(KEY_SELECT);
    EXPECT_FALSE(is_edit_screen(program.frame().screen));

    Cartridge cart;
    program.tap(KEY_START);
    program.tap(KEY_SELECT);
    EXPECT_TRUE(is_edit_screen(program.screen()));
}

// SELECT before any reading opens the editor; when its load finds that no
// clock answers (an empty slot, a cartridge without one), that frame shows
// the information screen exactly as a refresh shows it for no clock, the
// title copied in that frame, writes nothing, and leaves for the main
// state, where SELECT stays refused and START refreshes.
TEST_F(MainStateTest, EditorLoadFromNoClockShowsTheInformationScreen)
{
    struct Case {
        const char *what;
        bool empty;
        const char *title;  // as the screen shows it
    };
    const Case cases[] = {{"an empty slot", true, "   P"}, {"a cartridge without a clock", false, "   ADVANCE WARS"}};
    for (const Case &c : cases) {
        if (!c.empty)
            host::insert_cartridge_without_clock(title_bytes("ADVANCE WARS"), 0);
        Program program;
        program.frame(KEY_SELECT);
        const FrameRecord load = program.frame();
        EXPECT_EQ(text(load.screen), text(no_clock_screen(c.title))) << c.what;
        EXPECT_TRUE(same_accesses(describe(load.gpio), refresh_accesses())) << c.what;
        EXPECT_EQ(load.title_reads.size(), 12u) << c.what;
        for (u16 key : {(u16)KEY_SELECT, (u16)0, (u16)KEY_UP, (u16)0}) {
            const FrameRecord f = program.frame(key);
            EXPECT_EQ(f.screen, load.screen) << c.what << ": the main state, SELECT refused";
            EXPECT_TRUE(f.gpio.empty()) << c.what;
        }
        EXPECT_TRUE(is_refresh(program.tap(KEY_START))) << c.what;
        host::remove_cartridge();
    }
}

// An editor load whose reading has the power flag (SELECT on the start
// screen, or after a refresh that showed no flag, the flag raised since)
// leaves the editor as the no-clock load does: that frame shows the
// information screen a refresh shows for that reading, with no SELECT
// line, writes nothing, and the main state follows with SELECT refused.
// The load's reading cleared the chip's flag: the next refresh shows the
// clock, and SELECT then opens the editor with a load of its own.
TEST_F(MainStateTest, EditorLoadWithThePowerFlagShowsTheInformationScreen)
{
    struct Case {
        const char *what;
        bool refresh_first;  // a refresh without the flag before SELECT
        u8 status;           // the chip's at the load
        Flags flags;
    };
    const Case cases[] = {
        {"SELECT on the start screen", false, 0xC0, {" Power: 1  12/24: 1  IntAE: 0", " IntME: 0  IntFE: 0"}},
        {"after a battery change, on the start screen", false, chip_model::STATUS_BATTERY_CHANGED,
         {" Power: 1  12/24: 0  IntAE: 0", " IntME: 0  IntFE: 1"}},
        {"after a refresh without the flag", true, 0xC0, {" Power: 1  12/24: 1  IntAE: 0", " IntME: 0  IntFE: 0"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Cartridge cart;
        cart.chip.set_datetime({0x24, 0x03, 0x15, 0x05, 0x08, 0x30, 0x00});
        Program program;
        program.frame();
        if (c.refresh_first) {
            ASSERT_FALSE(shows_power_warning(program.tap(KEY_START).screen));
        }
        cart.chip.set_status(c.status);
        cart.chip.clear_transfers();
        program.frame(KEY_SELECT);
        const FrameRecord load = program.frame();
        EXPECT_EQ(text(load.screen), text(power_warning_screen("   POKEMON EMER", c.flags)));
        EXPECT_TRUE(same_accesses(describe(load.gpio), refresh_accesses()));
        EXPECT_EQ(load.title_reads.size(), 12u) << "the title copied";
        EXPECT_TRUE(cart.datetime_writes().empty());
        for (u16 key : {(u16)KEY_SELECT, (u16)0, (u16)KEY_UP, (u16)KEY_DOWN, (u16)0}) {
            const FrameRecord f = program.frame(key);
            EXPECT_EQ(f.screen, load.screen) << "the main state, SELECT refused";
            EXPECT_TRUE(f.gpio.empty());
        }
        EXPECT_FALSE(shows_power_warning(program.tap(KEY_START).screen));
        program.frame(KEY_SELECT);
        const FrameRecord reopened = program.frame();
        EXPECT_TRUE(is_edit_screen(reopened.screen));
        EXPECT_TRUE(same_accesses(describe(reopened.gpio), refresh_accesses())) << "the editor loads again";
        EXPECT_TRUE(cart.datetime_writes().empty());
    }
}

TEST_F(MainStateTest, TitleIsReadAsTwelveBytesInAscendingOrder)
{
    Cartridge cart;
    Program program;
    const FrameRecord f = program.frame(KEY_START);
    EXPECT_EQ(f.title_reads, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
}

// The title is read before the clock, the status before the date-time record.
TEST_F(MainStateTest, RefreshReadsTitleStatusThenDateTime)
{
    Cartridge cart;
    Program program;
    program.frame(KEY_START);
    const auto &transfers = cart.chip.transfers();
    ASSERT_EQ(transfers.size(), 2u);
    EXPECT_EQ(transfers[0].command, RTC_CMD_STATUS_READ);
    EXPECT_EQ(transfers[1].command, RTC_CMD_DATETIME_READ);
}

// The information screen is a snapshot: it does not follow the clock.
TEST_F(MainStateTest, InformationScreenIsNotRedrawn)
{
    Cartridge cart;
    Program program;
    const Screen shown = program.frame(KEY_START).screen;
    cart.chip.advance(5000);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(program.frame().screen, shown);
    EXPECT_NE(program.tap(KEY_START).screen, shown) << "START takes a new snapshot";
}

}  // namespace
}  // namespace kt
