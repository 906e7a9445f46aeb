#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "calendar.h"
#include "keys.h"
#include "options.h"
#include "screens.h"
#include "test_files.h"
#include "virtual_cart.h"

namespace {

using play::CartState;

CartState clock_at(int64_t seconds, int weekday, int64_t at_ms)
{
    CartState s;
    s.clock = {seconds, weekday, at_ms};
    return s;
}

TEST(Advanced, RunsOnByWholeSecondsAndTurnsTheWeekdayAtMidnight)
{
    const int64_t late = calendar::seconds_since_2000({2024, 6, 15, 23, 59, 58});  // a Saturday
    struct Case {
        int64_t after_ms;
        int64_t seconds;
        int weekday;
        int64_t at_ms;
    } cases[] = {
        {0, late, 6, 5000},
        {999, late, 6, 5000},              // not yet a whole second
        {1000, late + 1, 6, 6000},
        {2500, late + 2, 0, 7000},         // past midnight: Sunday
        {-3000, late, 6, 5000},            // a clock never runs backwards
        {8 * 86400 * 1000LL, late + 8 * 86400, 0, 5000 + 8 * 86400 * 1000LL},  // eight days on
    };
    for (const Case &c : cases) {
        const CartState s = play::advanced(clock_at(late, 6, 5000), 5000 + c.after_ms);
        EXPECT_EQ(s.clock.seconds, c.seconds) << c.after_ms;
        EXPECT_EQ(s.clock.weekday, c.weekday) << c.after_ms;
        EXPECT_EQ(s.clock.at_ms, c.at_ms) << c.after_ms;
    }
    // 2099-12-31 23:59:59 rolls over to 2000-01-01, a day later in the week.
    const CartState end = play::advanced(clock_at(calendar::SECONDS_IN_CENTURY - 1, 4, 0), 1000);
    EXPECT_EQ(end.clock.seconds, 0);
    EXPECT_EQ(end.clock.weekday, 5);
}

TEST(SameCart, OneRunningClockReadAtTwoTimesIsTheSame)
{
    const CartState a = clock_at(1000, 3, 50000);
    EXPECT_TRUE(play::same_cart(a, play::advanced(a, 50000 + 86400 * 1000LL)));
    EXPECT_TRUE(play::same_cart(play::advanced(a, 99000), a));
    CartState set = a;
    set.clock.at_ms += 400;  // the same count, begun 0.4 s later: a write
    EXPECT_FALSE(play::same_cart(a, set));
    CartState weekday = a;
    weekday.clock.weekday = 4;
    EXPECT_FALSE(play::same_cart(a, weekday));
    CartState status = a;
    status.status = 0x00;
    EXPECT_FALSE(play::same_cart(a, status));
    CartState title = a;
    title.title[11] = 1;
    EXPECT_FALSE(play::same_cart(a, title));
}

class VirtualCartTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        options_.state_path = dir_ + "/cart.state";
        options_.image_path = KESTRIN_PLAY_IMAGE_FOR_TESTS;
        options_.font_path = KESTRIN_PLAY_FONT_FOR_TESTS;
    }
    CartState saved() const
    {
        return play::load_state(options_.state_path, 0).state;
    }
    void write_is_saved_and_kept_in_wall_time();

    play_test::TempDir tmp_;
    std::string dir_ = tmp_.path();
    play::Options options_;
};

TEST_F(VirtualCartTest, OptionsGoOverTheKeptCartridgeAndAreKept)
{
    CartState kept = clock_at(5000, 1, play::wall_ms());
    kept.title = {'K', 'E', 'P', 'T'};
    std::string error;
    ASSERT_TRUE(play::save_state(options_.state_path, kept, &error));

    options_.cart.dead_battery = true;
    const int64_t now = play::wall_ms();
    play::VirtualCart cart(options_, now);
    EXPECT_TRUE(cart.message().empty());
    EXPECT_EQ(saved().title, kept.title);
    EXPECT_EQ(saved().status, 0x82) << "as after a battery change";
    EXPECT_EQ(saved().clock.seconds, 0) << "2000-01-01 00:00:00";
    EXPECT_EQ(saved().clock.weekday, 6) << "a Saturday, 0 = Sunday";
    EXPECT_TRUE(play::same_cart(saved(), cart.state()));

    options_.cart.dead_battery = false;
    options_.cart.title = chip_model::CartTitle{'N', 'E', 'W'};
    options_.cart.datetime = chip_model::ClockCount{calendar::seconds_since_2000({2040, 2, 2, 2, 2, 2}), 5};
    play::VirtualCart again(options_, now);
    EXPECT_EQ(saved().title, (chip_model::CartTitle{'N', 'E', 'W'}));
    EXPECT_EQ(saved().status, 0x82);  // the power flag stays until a read clears it
    EXPECT_EQ(saved().clock.seconds, options_.cart.datetime->seconds);
    EXPECT_EQ(saved().clock.weekday, 5);
    EXPECT_EQ(saved().clock.at_ms, now);
}

// --12-hour: the kept clock, working (power flag clear), in 12-hour mode;
// the interrupt bits stay.
TEST_F(VirtualCartTest, TwelveHourOptionKeepsTheClockAndClearsTheModeBit)
{
    CartState kept = clock_at(5000, 1, play::wall_ms());
    kept.status = 0xC8;
    std::string error;
    ASSERT_TRUE(play::save_state(options_.state_path, kept, &error));
    options_.cart.twelve_hour = true;
    play::VirtualCart cart(options_, play::wall_ms());
    EXPECT_EQ(saved().status, 0x08);
    EXPECT_EQ(saved().clock.seconds, kept.clock.seconds);
}

// The clock options together, in what a real chip would show: the power
// flag comes only with --dead-battery, which with --12-hour is the chip after
// a battery change as it is (it is in 12-hour mode already).
TEST(WithOptions, TheClockOptionsCombineAsARealChipShowsThem)
{
    struct Case {
        bool dead_battery, twelve_hour;
        uint8_t kept_status, status;
    } cases[] = {
        {false, false, 0x40, 0x40},
        {true, false, 0x40, 0x82},
        {false, true, 0xC8, 0x08},
        {true, true, 0x40, 0x82},
        {true, true, 0x08, 0x82},
    };
    for (const Case &c : cases) {
        play::Options options;
        options.cart.dead_battery = c.dead_battery;
        options.cart.twelve_hour = c.twelve_hour;
        CartState kept = clock_at(5000, 1, 0);
        kept.status = c.kept_status;
        const CartState s = play::with_options(options, kept, 7000);
        EXPECT_EQ(s.status, c.status) << c.dead_battery << c.twelve_hour << " from " << (int)c.kept_status;
        EXPECT_EQ(s.clock.seconds, c.dead_battery ? 0 : 5000);
    }
}

TEST_F(VirtualCartTest, AnEmptySlotLeavesTheKeptCartridgeAlone)
{
    options_.cart.no_cart = true;
    play::VirtualCart cart(options_, play::wall_ms());
    EXPECT_FALSE(cart.cartridge().present);
    EXPECT_FALSE(cart.saving());
    std::ifstream probe(options_.state_path);
    EXPECT_FALSE(probe.good());
}

// The whole chain without a terminal: keys into the emulated program, the
// clock write lands in the chip on the wall clock and in the state file; on
// the project's chip and on it as a flash cart's translated clock, which
// keeps the write only after its settle.
TEST_F(VirtualCartTest, KestrinsWriteIsSavedAtOnceAndTheChipKeepsWallTime)
{
    for (const chip_model::ChipKind chip : {chip_model::ChipKind::Project, chip_model::ChipKind::Translated}) {
        SCOPED_TRACE(chip == chip_model::ChipKind::Project ? "project" : "translated");
        options_.cart.chip = chip;
        write_is_saved_and_kept_in_wall_time();
    }
}

void VirtualCartTest::write_is_saved_and_kept_in_wall_time()
{
    options_.cart.datetime = chip_model::ClockCount{calendar::seconds_since_2000({2030, 1, 15, 10, 20, 0}), 2};
    play::VirtualCart cart(options_, play::wall_ms());
    emu::Session session(options_.image_path, cart.cartridge(), options_.font_path);
    ASSERT_NE(session.project_chip(), nullptr);
    EXPECT_EQ(session.project_chip()->translated_settle(),
              options_.cart.chip == chip_model::ChipKind::Translated ? chip_model::TRANSLATED_SETTLE_CYCLES : 0);
    const uint64_t saves_at_start = cart.saves();

    auto press = [&](uint16_t key) {
        session.run_frames(2, key);
        cart.after_frame(session);
        session.run_frames(2, 0);
        cart.after_frame(session);
    };
    press(KEY_SELECT);
    press(KEY_UP);
    EXPECT_EQ(cart.saves(), saves_at_start);  // editing alone writes nothing
    press(KEY_START);
    ASSERT_NE(session.screen_text()[screens::RESULT].find("Clock updated."), std::string::npos);
    EXPECT_EQ(cart.saves(), saves_at_start + 1);
    const CartState s = saved();
    EXPECT_GE(s.clock.seconds, calendar::seconds_since_2000({2030, 1, 16, 10, 20, 0}));
    EXPECT_LE(s.clock.seconds, calendar::seconds_since_2000({2030, 1, 16, 10, 20, 2}));
    // The chip counts wall time, not emulated time: 300 frames in no time
    // at all move it by less than the 5 s they stand for.
    session.run_frames(300, 0);
    cart.after_frame(session);
    EXPECT_LE(session.project_chip()->seconds_since_2000(), s.clock.seconds + 2);
    EXPECT_EQ(cart.saves(), saves_at_start + 1);
    EXPECT_EQ(session.project_chip()->lost_writes(), 0);
}

// A cartridge without a clock and an empty slot: START shows that no clock
// answers, and SELECT then opens nothing.
TEST_F(VirtualCartTest, NoClockAndNoCartridgeShowThatNoClockAnswers)
{
    for (const bool no_cart : {false, true}) {
        SCOPED_TRACE(no_cart ? "--no-cart" : "--chip none");
        options_.cart.chip = no_cart ? chip_model::ChipKind::Project : chip_model::ChipKind::None;
        options_.cart.no_cart = no_cart;
        play::VirtualCart cart(options_, play::wall_ms());
        EXPECT_EQ(cart.cartridge().present, !no_cart);
        emu::Session session(options_.image_path, cart.cartridge(), options_.font_path);
            session.run_frames(4, 0);  // start-up
        for (const uint16_t key : {KEY_START, KEY_SELECT}) {
            session.run_frames(2, key);
            session.run_frames(2, 0);
            EXPECT_EQ(session.screen_text()[screens::INFO_NO_CLOCK].substr(0, 18), " No clock answers.")
                << "key " << key;
        }
    }
}

// Presses from a terminal as the player holds them, one arriving each frame:
// the editor takes every one as a step of its own.
TEST_F(VirtualCartTest, EveryQuickPressIsAStepInTheEditor)
{
    options_.cart.datetime = chip_model::ClockCount{calendar::seconds_since_2000({2030, 1, 15, 10, 20, 0}), 2};
    play::VirtualCart cart(options_, play::wall_ms());
    emu::Session session(options_.image_path, cart.cartridge(), options_.font_path);
    session.run_frames(2, 0);  // start-up

    play::HeldKeys held;
    std::vector<uint16_t> presses = {KEY_SELECT, KEY_RIGHT, KEY_RIGHT, KEY_RIGHT, KEY_RIGHT};  // the editor, on the hour
    const int ups = 12;
    presses.insert(presses.end(), ups, KEY_UP);
    for (const uint16_t key : presses) {
        held.press(key);
        session.run_frame(held.next_frame());
    }
    while (!held.idle())
        session.run_frame(held.next_frame());
    session.run_frames(2, 0);
    const std::string time_row = session.screen_text()[screens::EDIT_TIME];
    EXPECT_EQ(time_row.substr(0, 9), "  22 : 20") << "10 o'clock and " << ups << " steps up";
}

}  // namespace
