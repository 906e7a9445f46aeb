// The DS build's front end (the program built with KESTRIN_DS) on the host:
// its start screen, the screens it shares with the GBA build, and A in the
// editor, which takes the DS's own clock as dsClockGet hands it over (here
// what the test sets, host_ds_clock.h), or nothing.
#include <functional>
#include <string>
#include <vector>

#include "console_core.h"
#include "harness.h"

#ifndef KESTRIN_DS
#error "the DS front end's tests run on the DS variant of the program: link test_host_harness_ds"
#endif

namespace kt {
namespace {

using chip_model::DateTime;
using host::DsClockRecord;

// The cartridge's clock: 15/06/2023 10:20:30, weekday 3 (BCD), and the same
// as the editor loads it (binary, record order).
const DateTime CART = {0x23, 0x06, 0x15, 0x03, 0x10, 0x20, 0x30};
const Record CART_LOADED = {23, 6, 15, 3, 10, 20, 30};
// A DS clock that the editor can hold, and another for "a frame later".
const DsClockRecord DS_CLOCK = {24, 2, 14, 3, 21, 5, 9};
const DsClockRecord DS_CLOCK_LATER = {24, 2, 14, 3, 21, 5, 10};

std::vector<u8> bcd_of(const Record &values)
{
    std::vector<u8> out;
    for (u8 v : values)
        out.push_back(chip_model::to_bcd(v));
    return out;
}

bool is_editor(const Screen &s)
{
    return line(s, ROW_HEADING) == " Edit Real-Time Clock";
}

// Tests that set up their own cartridge and program, one or several.
class DsFrontEndTest : public HostTest {};

// A cartridge whose chip holds CART, and the program in its editor on it,
// the cursor on `pos`.
struct InEditor {
    explicit InEditor(int pos)
    {
        cart.chip.set_datetime(CART);
        program.frame();
        program.tap(KEY_SELECT);
        program.taps(KEY_RIGHT, pos);
    }
    Cartridge cart;
    Program program;  // after the cartridge: stops first
};

// The start screen, at power-on and after a cancel, is the GBA's but for its
// steps: the game goes in slot 2 before the DS is switched on, so there is no
// swap to ask for. The cursor then stands on the last credit row, as on the
// GBA (the footer's eleven line feeds count from row 6).
TEST_F(DsFrontEndTest, StartScreenTellsTheDsSteps)
{
    Cartridge cart;
    Program program;
    EXPECT_EQ(text(ds_start_screen()), text(program.frame().screen));
    EXPECT_EQ(console_row(), START_CREDIT_2);
    program.tap(KEY_SELECT);
    ASSERT_TRUE(is_editor(program.screen()));
    EXPECT_EQ(text(ds_start_screen()), text(program.frame(KEY_SELECT).screen)) << "the cancel's";
    EXPECT_EQ(console_row(), START_CREDIT_2);
}

// Every other screen is the GBA build's.
TEST_F(DsFrontEndTest, OtherScreensAreTheGbas)
{
    {
        Cartridge cart;
        cart.chip.set_datetime(CART);
        Program program;
        program.frame();
        EXPECT_EQ(text(information_screen("   POKEMON EMER", "   15/06/2023  wkday:  3", "   10:20:30")),
                  text(program.tap(KEY_START).screen));
        program.tap(KEY_SELECT);
        EXPECT_EQ(text(editor_screen(CART_LOADED, FIELD_DAY)), text(program.screen()));
        program.tap(KEY_START);
        EXPECT_EQ(text(clock_updated_screen()), text(program.screen()));
        cart.answer_status(0x80);
        EXPECT_EQ(text(power_warning_screen("   POKEMON EMER", flags_of(0x80))),
                  text(program.tap(KEY_START).screen));
    }
    Program program;  // an empty slot
    EXPECT_EQ(text(no_clock_screen("   P")), text(program.frame(KEY_START).screen));
}

// A in the editor puts the DS's clock, as read in that frame, in the seven
// fields: the frame of the press draws before the key acts, as with every
// key, and the next shows it, the cursor where it was. The record does not
// follow the DS's clock afterwards, and nothing reaches the cartridge until
// START, which then writes exactly what the editor shows.
TEST_F(DsFrontEndTest, ATakesTheDsClock)
{
    struct Case {
        const char *what;
        DsClockRecord clock;
    };
    const Case cases[] = {
        {"an evening", DS_CLOCK},
        {"the century's first second", {0, 1, 1, 6, 0, 0, 0}},
        {"its last", {99, 12, 31, 4, 23, 59, 59}},
        {"29 February 2024", {24, 2, 29, 4, 12, 0, 0}},
        {"29 February 2000", {0, 2, 29, 2, 7, 30, 45}},
        {"30 April", {25, 4, 30, 3, 8, 30, 0}},
        {"31 December", {25, 12, 31, 3, 18, 45, 15}},
    };
    for (const Case &c : cases) {
        InEditor e(FIELD_HOUR);
        const Screen before = e.program.screen();
        host::set_ds_clock(DS_CLOCK_LATER);
        e.program.frame();
        host::set_ds_clock(c.clock);  // the DS's clock moves on between frames
        const FrameRecord pressed = e.program.frame(KEY_A);
        host::set_ds_clock(DS_CLOCK_LATER);
        const FrameRecord next = e.program.frame();
        const FrameRecord after = e.program.frame();

        EXPECT_EQ(text(pressed.screen), text(before)) << c.what;
        EXPECT_EQ(text(next.screen), text(editor_screen(c.clock, FIELD_HOUR))) << c.what;
        EXPECT_EQ(text(after.screen), text(next.screen)) << c.what << ": the record does not follow the DS";
        for (const FrameRecord *f : {&pressed, &next, &after})
            EXPECT_TRUE(f->gpio.empty()) << c.what << ": the cartridge untouched before START";
        EXPECT_TRUE(e.cart.datetime_writes().empty()) << c.what;

        e.program.tap(KEY_START);
        ASSERT_EQ(e.cart.datetime_writes().size(), 1u) << c.what;
        EXPECT_EQ(e.cart.datetime_writes()[0], bcd_of(c.clock)) << c.what;
        EXPECT_EQ(text(e.program.screen()), text(clock_updated_screen())) << c.what;
    }
}

// A does nothing when the DS's clock could not be read, or reads as no date
// and time that the editor could hold: a field out of its range, a day past
// its month's end by the editor's own calendar. So nothing the DS hands over
// can make a save send a byte that is not BCD: START then writes what the
// editor had loaded from the cartridge.
TEST_F(DsFrontEndTest, ATakesNothingTheEditorCannotHold)
{
    enum Answer { READ, UNREADABLE, NONE };
    struct Case {
        const char *what;
        DsClockRecord clock;
        Answer answer = READ;
    };
    const Case cases[] = {
        {"year 100", {100, 6, 14, 3, 21, 5, 9}},
        {"month 0", {24, 0, 14, 3, 21, 5, 9}},
        {"month 13", {24, 13, 14, 3, 21, 5, 9}},
        {"day 0", {24, 6, 0, 3, 21, 5, 9}},
        {"day 32", {24, 1, 32, 3, 21, 5, 9}},
        {"weekday 7", {24, 6, 14, 7, 21, 5, 9}},
        {"hour 24", {24, 6, 14, 3, 24, 5, 9}},
        {"minute 60", {24, 6, 14, 3, 21, 60, 9}},
        {"second 60", {24, 6, 14, 3, 21, 5, 60}},
        {"31 April", {24, 4, 31, 3, 21, 5, 9}},
        {"31 June", {24, 6, 31, 3, 21, 5, 9}},
        {"29 February 2023", {23, 2, 29, 3, 21, 5, 9}},
        {"30 February 2024", {24, 2, 30, 3, 21, 5, 9}},
        {"every byte 0xFF", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"BCD bytes, not decoded", {0x24, 0x12, 0x31, 0x03, 0x23, 0x59, 0x59}},
        {"not readable, a good date filled in", DS_CLOCK, UNREADABLE},
        {"not readable", {}, NONE},
    };
    for (const Case &c : cases) {
        InEditor e(FIELD_MINUTE);
        const Screen before = e.program.screen();
        if (c.answer == NONE)
            host::no_ds_clock();
        else
            host::set_ds_clock(c.clock, c.answer == READ);
        const FrameRecord pressed = e.program.frame(KEY_A);
        const FrameRecord next = e.program.frame();
        EXPECT_EQ(host::ds_clock_reads(), 1) << c.what << ": read in the frame of the press";
        EXPECT_EQ(text(next.screen), text(before)) << c.what;
        EXPECT_TRUE(pressed.gpio.empty() && next.gpio.empty()) << c.what;
        e.program.tap(KEY_START);
        ASSERT_EQ(e.cart.datetime_writes().size(), 1u) << c.what;
        EXPECT_EQ(e.cart.datetime_writes()[0], bcd_of(CART_LOADED)) << c.what;
    }
}

// The editor acts on one key a frame: A only when none of UP, DOWN, RIGHT,
// LEFT, START and SELECT is newly pressed with it.
TEST_F(DsFrontEndTest, AIsTheLastKeyTheEditorTakes)
{
    struct Case {
        u16 keys;
        const char *acts;
    };
    const Case cases[] = {
        {KEY_A, "DS clock"},           {KEY_A | KEY_B | KEY_L | KEY_R, "DS clock"},
        {KEY_A | KEY_UP, "up"},        {KEY_A | KEY_DOWN, "down"},
        {KEY_A | KEY_RIGHT, "right"},  {KEY_A | KEY_LEFT, "left"},
        {KEY_A | KEY_START, "save"},   {KEY_A | KEY_SELECT, "left the editor"},
    };
    for (const Case &c : cases) {
        InEditor e(FIELD_MONTH);  // month 6, so UP and DOWN show
        host::set_ds_clock(DS_CLOCK);
        e.program.frame(c.keys);
        const Screen after = e.program.frame().screen;
        const bool saved = !e.cart.datetime_writes().empty();
        if (saved) {
            EXPECT_EQ(e.cart.datetime_writes()[0], bcd_of(CART_LOADED)) << "keys " << c.keys;
        }
        std::string acted = editor_action(after, saved);
        // The DS clock (month 2) leaves the month and the cursor as they were.
        if (acted == "nothing" && read_edit_screen(after).as_bcd() == bcd_of(DS_CLOCK))
            acted = "DS clock";
        EXPECT_EQ(acted, c.acts) << "keys " << c.keys;
    }
}

// A clock that loads with day 0 is loaded again every frame (day 0 is the
// mark for "not loaded"); A's DS clock has a day, and ends that.
TEST_F(DsFrontEndTest, ATakenOverDayZeroEndsTheReload)
{
    Cartridge cart;
    cart.answer_datetime({0x23, 0x06, 0x00, 0x03, 0x10, 0x20, 0x30});
    Program program;
    program.tap(KEY_SELECT);
    ASSERT_EQ(program.frame().gpio.size(), refresh_accesses().size()) << "day 0 reloads";
    host::set_ds_clock(DS_CLOCK);
    program.frame(KEY_A);
    for (int i = 0; i < 3; ++i) {
        const FrameRecord f = program.frame();
        EXPECT_TRUE(f.gpio.empty()) << "frame " << i;
        EXPECT_EQ(text(f.screen), text(editor_screen(DS_CLOCK, FIELD_DAY))) << "frame " << i;
    }
}

// Outside the editor A does nothing: the screen stands, the cartridge is
// not touched, and the editor, opened afterwards, holds what it would have
// held without A (the clock's values, or those kept from the last visit).
TEST_F(DsFrontEndTest, ADoesNothingOutsideTheEditor)
{
    struct Case {
        const char *what;
        std::function<void(Cartridge &, Program &)> reach;  // the screen, from power-on
        bool editor_opens;  // SELECT, after A
    };
    const Case cases[] = {
        {"the start screen", [](Cartridge &, Program &p) { p.frame(); }, true},
        {"the information screen", [](Cartridge &, Program &p) { p.frame(KEY_START); }, true},
        {"the power warning",
         [](Cartridge &cart, Program &p) {
             cart.answer_status(0x80);
             p.frame(KEY_START);
         },
         false},
        {"no clock answers",
         [](Cartridge &, Program &p) {
             host::remove_cartridge();
             p.frame(KEY_START);
         },
         false},
        {"\"Clock updated.\"",
         [](Cartridge &, Program &p) {
             p.frame(KEY_SELECT);
             p.tap(KEY_START);
         },
         true},
        {"the start screen after a cancel",
         [](Cartridge &, Program &p) {
             p.tap(KEY_SELECT);
             p.tap(KEY_SELECT);
         },
         true},
    };
    for (const Case &c : cases) {
        Cartridge cart;
        cart.chip.set_datetime(CART);
        Program program;
        c.reach(cart, program);
        program.frame();
        host::set_ds_clock(DS_CLOCK);
        const Screen before = program.screen();
        const size_t transfers = cart.chip.transfers().size();
        const FrameRecord pressed = program.tap(KEY_A);
        EXPECT_EQ(text(pressed.screen), text(before)) << c.what;
        EXPECT_EQ(text(program.screen()), text(before)) << c.what;
        EXPECT_TRUE(pressed.gpio.empty()) << c.what;
        EXPECT_EQ(cart.chip.transfers().size(), transfers) << c.what;

        program.tap(KEY_SELECT);
        const Screen s = program.screen();
        EXPECT_EQ(is_editor(s), c.editor_opens) << c.what;
        if (c.editor_opens) {
            EXPECT_EQ(read_edit_screen(s).as_bcd(), bcd_of(CART_LOADED)) << c.what;
        }
    }
}

}  // namespace
}  // namespace kt
