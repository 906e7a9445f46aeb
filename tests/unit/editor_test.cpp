// The date-time editor: loading, the field rules, the cursor, save and
// cancel, with the program's own main run frame by frame.
#include <sstream>

#include "calendar.h"
#include "harness.h"
#include "cart_clock.h"

namespace kt {
namespace {

using chip_model::DateTime;

class EditorTest : public HostTest {
protected:
    // Opens the editor (SELECT before any START) on a clock that answers
    // `bcd`, and moves the cursor to `pos`.
    EditView open(const DateTime &bcd, int pos = FIELD_DAY)
    {
        cart.answer_datetime(bcd);
        program.frame();
        program.tap(KEY_SELECT);
        program.taps(KEY_RIGHT, pos);
        return view();
    }
    EditView view() { return read_edit_screen(program.screen()); }

    Cartridge cart;
    Program program;  // after the cartridge: stops first
};

// Tests that set up their own cartridge and program, one or several.
class EditorSessionTest : public HostTest {};

int field(const EditView &v, int pos)
{
    const int values[] = {v.day, v.month, v.year, v.weekday, v.hour, v.minute, v.second};
    return values[pos];
}

// After a save or a cancel the next frame is the main state's: it prints
// nothing and touches nothing.
bool is_main_state_next(Program &program)
{
    const Screen before = program.screen();
    const FrameRecord next = program.frame();
    return next.screen == before && next.gpio.empty();
}

const char *const FIELD_NAMES[] = {"day", "month", "year", "weekday", "hour", "minute", "second"};

struct KeyCase {
    int pos;
    DateTime bcd;  // as the clock answers
    u16 key;
    int before, after;  // the field as shown
};

std::string what(const KeyCase &c)
{
    std::ostringstream s;
    s << FIELD_NAMES[c.pos] << " " << c.before << (c.key == KEY_UP ? " UP" : " DOWN");
    return s.str();
}

// One key on one field: the field changes as the case says and nothing else
// on the screen does.
void check_key_cases(const std::vector<KeyCase> &cases)
{
    for (const KeyCase &c : cases) {
        Cartridge cart;
        Program program;
        cart.answer_datetime(c.bcd);
        program.frame();
        program.tap(KEY_SELECT);
        program.taps(KEY_RIGHT, c.pos);
        const EditView before = read_edit_screen(program.screen());
        ASSERT_EQ(before.cursor, c.pos) << what(c);
        ASSERT_EQ(field(before, c.pos), c.before) << what(c);
        program.tap(c.key);
        const EditView after = read_edit_screen(program.screen());
        EXPECT_EQ(field(after, c.pos), c.after) << what(c);
        for (int other = FIELD_DAY; other <= FIELD_SECOND; ++other) {
            if (other != c.pos) {
                EXPECT_EQ(field(after, other), field(before, other))
                    << what(c) << " changed " << FIELD_NAMES[other];
            }
        }
        EXPECT_EQ(after.cursor, c.pos) << what(c);
    }
}

// year, month, day, weekday, hour, minute, second
const DateTime MID = {0x23, 0x06, 0x15, 0x03, 0x10, 0x20, 0x30};

DateTime with(DateTime d, size_t index, u8 bcd)
{
    d[index] = bcd;
    return d;
}

TEST_F(EditorSessionTest, WrapRulesOfEachField)
{
    check_key_cases({
        // day: within the month's length
        {FIELD_DAY, with(MID, 2, 0x15), KEY_UP, 15, 16},
        {FIELD_DAY, with(MID, 2, 0x15), KEY_DOWN, 15, 14},
        {FIELD_DAY, {0x23, 0x01, 0x31, 0, 0, 0, 0}, KEY_UP, 31, 1},
        {FIELD_DAY, {0x23, 0x01, 0x01, 0, 0, 0, 0}, KEY_DOWN, 1, 31},
        {FIELD_DAY, {0x23, 0x04, 0x30, 0, 0, 0, 0}, KEY_UP, 30, 1},
        {FIELD_DAY, {0x23, 0x04, 0x01, 0, 0, 0, 0}, KEY_DOWN, 1, 30},
        // month
        {FIELD_MONTH, with(MID, 1, 0x12), KEY_UP, 12, 1},
        {FIELD_MONTH, with(MID, 1, 0x01), KEY_DOWN, 1, 12},
        {FIELD_MONTH, with(MID, 1, 0x06), KEY_UP, 6, 7},
        {FIELD_MONTH, with(MID, 1, 0x06), KEY_DOWN, 6, 5},
        // year: 2000..2099
        {FIELD_YEAR, with(MID, 0, 0x99), KEY_UP, 99, 0},
        {FIELD_YEAR, with(MID, 0, 0x00), KEY_DOWN, 0, 99},
        {FIELD_YEAR, with(MID, 0, 0x23), KEY_UP, 23, 24},
        // weekday: 0..6
        {FIELD_WEEKDAY, with(MID, 3, 0x06), KEY_UP, 6, 0},
        {FIELD_WEEKDAY, with(MID, 3, 0x00), KEY_DOWN, 0, 6},
        {FIELD_WEEKDAY, with(MID, 3, 0x03), KEY_UP, 3, 4},
        // hour: 0..23
        {FIELD_HOUR, with(MID, 4, 0x23), KEY_UP, 23, 0},
        {FIELD_HOUR, with(MID, 4, 0x00), KEY_DOWN, 0, 23},
        {FIELD_HOUR, with(MID, 4, 0x09), KEY_UP, 9, 10},
        // minute and second: 0..59
        {FIELD_MINUTE, with(MID, 5, 0x59), KEY_UP, 59, 0},
        {FIELD_MINUTE, with(MID, 5, 0x00), KEY_DOWN, 0, 59},
        {FIELD_SECOND, with(MID, 6, 0x59), KEY_UP, 59, 0},
        {FIELD_SECOND, with(MID, 6, 0x00), KEY_DOWN, 0, 59},
        {FIELD_SECOND, with(MID, 6, 0x30), KEY_DOWN, 30, 29},
    });
}

// The day wraps at the month's length: 31 for 1 3 5 7 8 10 12, 30 for 4 6 9
// 11, and February 29 when the year is divisible by 4 (year 0 included).
TEST_F(EditorSessionTest, MonthLengthsAndLeapYears)
{
    struct Case {
        u8 year, month;
        int length;
    };
    const Case cases[] = {
        {0x23, 0x01, 31}, {0x23, 0x02, 28}, {0x23, 0x03, 31}, {0x23, 0x04, 30},
        {0x23, 0x05, 31}, {0x23, 0x06, 30}, {0x23, 0x07, 31}, {0x23, 0x08, 31},
        {0x23, 0x09, 30}, {0x23, 0x10, 31}, {0x23, 0x11, 30}, {0x23, 0x12, 31},
        {0x24, 0x02, 29}, {0x00, 0x02, 29}, {0x96, 0x02, 29}, {0x01, 0x02, 28},
        {0x02, 0x02, 28}, {0x99, 0x02, 28},
    };
    std::vector<KeyCase> keys;
    for (const Case &c : cases) {
        const u8 last = chip_model::to_bcd(c.length);
        keys.push_back({FIELD_DAY, {c.year, c.month, 0x01, 0, 0, 0, 0}, KEY_DOWN, 1, c.length});
        keys.push_back({FIELD_DAY, {c.year, c.month, last, 0, 0, 0, 0}, KEY_UP, c.length, 1});
    }
    check_key_cases(keys);
}

// Changing the month never changes the day; DOWN then brings an
// out-of-range day back one step at a time.
TEST_F(EditorTest, DayThirtyOneKeptWhenTheMonthBecomesApril)
{
    open({0x23, 0x01, 0x31, 0x02, 0x10, 0x00, 0x00}, FIELD_MONTH);
    program.taps(KEY_UP, 3);
    EditView v = view();
    EXPECT_EQ(v.month, 4);
    EXPECT_EQ(v.day, 31);
    program.tap(KEY_LEFT);
    program.tap(KEY_DOWN);
    v = view();
    EXPECT_EQ(v.cursor, FIELD_DAY);
    EXPECT_EQ(v.day, 30);
}

TEST_F(EditorTest, CursorTravelsOverTheSevenFieldsAndWraps)
{
    open(MID);
    const int right[] = {FIELD_MONTH, FIELD_YEAR, FIELD_WEEKDAY, FIELD_HOUR, FIELD_MINUTE, FIELD_SECOND, FIELD_DAY};
    for (int expected : right) {
        program.tap(KEY_RIGHT);
        EXPECT_EQ(view().cursor, expected);
    }
    const int left[] = {FIELD_SECOND, FIELD_MINUTE, FIELD_HOUR, FIELD_WEEKDAY, FIELD_YEAR, FIELD_MONTH, FIELD_DAY};
    for (int expected : left) {
        program.tap(KEY_LEFT);
        EXPECT_EQ(view().cursor, expected);
    }
}

// At most one key a frame, the first of UP, DOWN, RIGHT, LEFT, START, SELECT.
TEST_F(EditorSessionTest, OneKeyAFrameInPriorityOrder)
{
    struct Case {
        u16 keys;
        const char *acts;
    };
    const Case cases[] = {
        {KEY_UP | KEY_START, "up"},       {KEY_UP | KEY_DOWN, "up"},
        {KEY_DOWN | KEY_RIGHT, "down"},   {KEY_RIGHT | KEY_LEFT, "right"},
        {KEY_LEFT | KEY_START, "left"},   {KEY_START | KEY_SELECT, "save"},
        {KEY_A | KEY_B | KEY_L | KEY_R, "nothing"},
    };
    for (const Case &c : cases) {
        Cartridge cart;
        Program program;
        cart.answer_datetime(MID);
        program.frame();
        program.tap(KEY_SELECT);
        program.tap(KEY_RIGHT);  // month 6, so UP and DOWN show
        const size_t writes_before = cart.datetime_writes().size();
        const FrameRecord pressed = program.frame(c.keys);
        const Screen after = program.frame().screen;
        const bool saved = cart.datetime_writes().size() == writes_before + 1;
        EXPECT_EQ(editor_action(after, saved), c.acts) << "keys " << c.keys;
        if (std::string(c.acts) != "save") {
            EXPECT_TRUE(pressed.gpio.empty()) << "keys " << c.keys << " touched the clock";
        }
    }
}

// On the GBA build A stays a key that does nothing: a DS clock that could
// be read (which only the DS build's front end asks for) changes nothing in
// the editor, and START writes what it loaded.
TEST_F(EditorTest, ATakesNoDsClockOnTheGba)
{
    host::set_ds_clock({24, 2, 14, 3, 21, 5, 9});
    open(MID, FIELD_HOUR);
    const Screen before = program.screen();
    const FrameRecord pressed = program.frame(KEY_A);
    const FrameRecord next = program.frame();
    EXPECT_EQ(text(pressed.screen), text(before));
    EXPECT_EQ(text(next.screen), text(before));
    EXPECT_TRUE(pressed.gpio.empty() && next.gpio.empty());
    EXPECT_EQ(host::ds_clock_reads(), 0);
    program.tap(KEY_START);
    ASSERT_EQ(cart.datetime_writes().size(), 1u);
    EXPECT_EQ(cart.datetime_writes()[0], std::vector<u8>(MID.begin(), MID.end()));
}

// The first visit loads; SELECT then START leave and come back to the kept
// values at the kept field, without loading.
TEST_F(EditorSessionTest, ReentryKeepsValuesAndCursor)
{
    for (u16 leave : {(u16)KEY_SELECT, (u16)KEY_START}) {
        Cartridge cart;
        Program program;
        cart.answer_datetime(MID);
        program.frame();
        program.tap(KEY_SELECT);
        program.taps(KEY_RIGHT, FIELD_MINUTE);
        program.taps(KEY_UP, 3);
        const EditView edited = read_edit_screen(program.screen());
        ASSERT_EQ(edited.minute, 23);
        program.tap(leave);
        cart.answer_datetime({0x11, 0x11, 0x11, 0x01, 0x11, 0x11, 0x11});  // the clock moved on
        program.frame(KEY_SELECT);
        const FrameRecord back = program.frame();
        EXPECT_TRUE(back.gpio.empty()) << "leaving with " << leave << ": no load on re-entry";
        const EditView v = read_edit_screen(back.screen);
        EXPECT_EQ(v.as_bcd(), edited.as_bcd()) << "leaving with " << leave;
        EXPECT_EQ(v.cursor, FIELD_MINUTE) << "leaving with " << leave;
    }
}

// A refresh clears the record: the next visit loads the clock's values of
// that moment, with the cursor where the last visit left it.
TEST_F(EditorTest, RefreshClearsTheRecordButNotTheCursor)
{
    open(MID, FIELD_HOUR);
    program.tap(KEY_UP);
    program.tap(KEY_SELECT);
    program.tap(KEY_START);
    cart.answer_datetime({0x24, 0x02, 0x29, 0x04, 0x07, 0x08, 0x09});
    program.frame(KEY_SELECT);
    const FrameRecord first = program.frame();
    EXPECT_EQ(first.gpio.size(), refresh_accesses().size());
    const EditView v = read_edit_screen(first.screen);
    EXPECT_EQ(v.as_bcd(), (std::vector<u8>{0x24, 0x02, 0x29, 0x04, 0x07, 0x08, 0x09}));
    EXPECT_EQ(v.cursor, FIELD_HOUR);
}

// The load decodes each BCD byte; day and hour lose their flag bits 7-6.
TEST_F(EditorTest, LoadDecodesTheClocksRecord)
{
    const EditView v = open({0x23, 0x07, 0xC5, 0x03, 0x52, 0x59, 0x08});
    EXPECT_EQ(v.as_bcd(), (std::vector<u8>{0x23, 0x07, 0x05, 0x03, 0x12, 0x59, 0x08}));
}

// The editor's first frame loads and draws; the record does not follow the
// clock afterwards.
TEST_F(EditorSessionTest, RecordDoesNotTickWhileEditing)
{
    Cartridge real("POKEMON EMER");
    real.chip.set_datetime({0x23, 0x06, 0x15, 0x03, 0x10, 0x20, 0x30});
    Program p;
    p.frame();
    p.tap(KEY_SELECT);
    real.chip.advance(10000);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(read_edit_screen(p.frame().screen).second, 30);
    p.tap(KEY_START);
    EXPECT_EQ(real.datetime_writes().back(), (std::vector<u8>{0x23, 0x06, 0x15, 0x03, 0x10, 0x20, 0x30}));
}

// A load that yields day 0 keeps the not-loaded mark: every frame loads
// again and undoes a change made in between, until UP on the day ends it.
TEST_F(EditorTest, DayZeroReloadsEveryFrame)
{
    open({0x23, 0x05, 0x00, 0x02, 0x10, 0x20, 0x30}, FIELD_MONTH);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(program.frame().gpio.size(), refresh_accesses().size()) << "frame " << i;
    EXPECT_EQ(view().day, 0);

    program.frame(KEY_UP);  // month 6 ...
    const FrameRecord next = program.frame();
    EXPECT_EQ(read_edit_screen(next.screen).month, 5) << "... undone by the next load";

    program.tap(KEY_LEFT);
    program.frame(KEY_UP);
    for (int i = 0; i < 3; ++i) {
        const FrameRecord f = program.frame();
        EXPECT_TRUE(f.gpio.empty()) << "frame " << i;
        EXPECT_EQ(read_edit_screen(f.screen).day, 1);
    }
}

// Garbage from the clock (loaded as its field's top, where the keys then
// act), or a day left over from a change of month: UP goes to the bottom of
// the range (day and month 1, others 0), DOWN one step down; on day and month
// 0, UP gives 1 and DOWN the top.
TEST_F(EditorSessionTest, OutOfRangeValues)
{
    check_key_cases({
        {FIELD_MONTH, with(MID, 1, 0x13), KEY_UP, 12, 1},
        {FIELD_MONTH, with(MID, 1, 0x13), KEY_DOWN, 12, 11},
        {FIELD_MONTH, with(MID, 1, 0x99), KEY_DOWN, 12, 11},
        {FIELD_MONTH, with(MID, 1, 0x00), KEY_UP, 0, 1},
        {FIELD_MONTH, with(MID, 1, 0x00), KEY_DOWN, 0, 12},
        {FIELD_WEEKDAY, with(MID, 3, 0x07), KEY_UP, 6, 0},
        {FIELD_WEEKDAY, with(MID, 3, 0x09), KEY_DOWN, 6, 5},
        {FIELD_HOUR, with(MID, 4, 0x24), KEY_UP, 23, 0},
        {FIELD_HOUR, with(MID, 4, 0x39), KEY_DOWN, 23, 22},
        {FIELD_MINUTE, with(MID, 5, 0x60), KEY_UP, 59, 0},
        {FIELD_MINUTE, with(MID, 5, 0x75), KEY_DOWN, 59, 58},
        {FIELD_SECOND, with(MID, 6, 0x99), KEY_UP, 59, 0},
        {FIELD_DAY, {0x23, 0x04, 0x31, 0, 0, 0, 0}, KEY_UP, 31, 1},
        {FIELD_DAY, {0x23, 0x02, 0x30, 0, 0, 0, 0}, KEY_DOWN, 30, 29},
        {FIELD_DAY, {0x23, 0x01, 0x39, 0, 0, 0, 0}, KEY_UP, 31, 1},
        {FIELD_DAY, {0x23, 0x04, 0x39, 0, 0, 0, 0}, KEY_DOWN, 31, 30},
        // Day 0 (reloaded every frame, so the key acts on a fresh load).
        {FIELD_DAY, {0x23, 0x01, 0x00, 0, 0, 0, 0}, KEY_UP, 0, 1},
        {FIELD_DAY, {0x23, 0x01, 0x00, 0, 0, 0, 0}, KEY_DOWN, 0, 31},
        {FIELD_DAY, {0x24, 0x02, 0x00, 0, 0, 0, 0}, KEY_DOWN, 0, 29},
        // Month 0 has no length: the day does not move, except UP out of 0.
        // Month 13 is loaded as 12.
        {FIELD_DAY, {0x23, 0x00, 0x15, 0, 0, 0, 0}, KEY_UP, 15, 15},
        {FIELD_DAY, {0x23, 0x00, 0x15, 0, 0, 0, 0}, KEY_DOWN, 15, 15},
        {FIELD_DAY, {0x23, 0x13, 0x15, 0, 0, 0, 0}, KEY_UP, 15, 16},
        {FIELD_DAY, {0x23, 0x13, 0x31, 0, 0, 0, 0}, KEY_DOWN, 31, 30},
        {FIELD_DAY, {0x23, 0x00, 0x00, 0, 0, 0, 0}, KEY_UP, 0, 1},
        {FIELD_DAY, {0x23, 0x13, 0x00, 0, 0, 0, 0}, KEY_UP, 0, 1},
        {FIELD_DAY, {0x23, 0x00, 0x00, 0, 0, 0, 0}, KEY_DOWN, 0, 0},
    });
}

// What is wrong with a record sent to the clock: a byte that is not BCD, a
// field above its top (the documentation's ranges; day 0 and month 0 pass),
// a second with the test-mode flag. Empty if nothing.
std::string out_of_range(const std::vector<u8> &bcd)
{
    static const int TOP[7] = {99, 12, 31, 6, 23, 59, 59};  // in record order
    static const char *const NAMES[7] = {"year", "month", "day", "weekday", "hour", "minute", "second"};
    if (bcd.size() != 7)
        return "not 7 bytes";
    if (bcd[RTC_SECOND] & 0x80)
        return "the second's test-mode flag is set";
    for (size_t i = 0; i < 7; ++i) {
        const u8 b = bcd[i];
        if ((b >> 4) > 9 || (b & 0x0F) > 9)
            return std::string(NAMES[i]) + " is not BCD";
        if ((b >> 4) * 10 + (b & 0x0F) > TOP[i])
            return std::string(NAMES[i]) + " above " + std::to_string(TOP[i]);
    }
    return "";
}

// A value above its field's top is loaded as the top (day 31, month 12,
// year 99, weekday 6, hour 23, minute and second 59), so the screen keeps its
// layout and a plain START sends only values the clock can hold: no second
// with bit 7, the chip's test-mode flag, set. A day or month of 0 stays 0;
// a date so loaded that no calendar has is shown as none and not sent.
TEST_F(EditorSessionTest, LoadKeepsEachFieldAtMostItsTop)
{
    struct Case {
        const char *what;
        u8 status;    // as the clock answers
        DateTime bcd;  // as the clock answers
        const char *date, *time;  // the editor's value lines
        std::vector<u8> sent;     // by START at once; none: START refused
        std::string problem = "";   // the line below the hint
    };
    const Case cases[] = {
        {"a second in test mode", 0x40, with(MID, 6, 0x85), "  15 / 06 / 2023  wkd: 3", "  10 : 20 : 59",
         {0x23, 0x06, 0x15, 0x03, 0x10, 0x20, 0x59}},
        {"0xFF everywhere", 0x40, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, "  31 / 12 / 2099  wkd: 6",
         "  23 : 59 : 59", {0x99, 0x12, 0x31, 0x06, 0x23, 0x59, 0x59}},
        {"second 60", 0x40, with(MID, 6, 0x60), "  15 / 06 / 2023  wkd: 3", "  10 : 20 : 59",
         {0x23, 0x06, 0x15, 0x03, 0x10, 0x20, 0x59}},
        {"minute 0x7A", 0x40, with(MID, 5, 0x7A), "  15 / 06 / 2023  wkd: 3", "  10 : 59 : 30",
         {0x23, 0x06, 0x15, 0x03, 0x10, 0x59, 0x30}},
        {"hour 0x3F", 0x40, with(MID, 4, 0x3F), "  15 / 06 / 2023  wkd: 3", "  23 : 20 : 30",
         {0x23, 0x06, 0x15, 0x03, 0x23, 0x20, 0x30}},
        {"hour 0x24", 0x40, with(MID, 4, 0x24), "  15 / 06 / 2023  wkd: 3", "  23 : 20 : 30",
         {0x23, 0x06, 0x15, 0x03, 0x23, 0x20, 0x30}},
        // 12-hour mode: PM and 15 make 27.
        {"12-hour hour 0x95", 0x00, with(MID, 4, 0x95), "  15 / 06 / 2023  wkd: 3", "  23 : 20 : 30",
         {0x23, 0x06, 0x15, 0x03, 0x23, 0x20, 0x30}},
        {"weekday 0x09", 0x40, with(MID, 3, 0x09), "  15 / 06 / 2023  wkd: 6", "  10 : 20 : 30",
         {0x23, 0x06, 0x15, 0x06, 0x10, 0x20, 0x30}},
        {"weekday 7", 0x40, with(MID, 3, 0x07), "  15 / 06 / 2023  wkd: 6", "  10 : 20 : 30",
         {0x23, 0x06, 0x15, 0x06, 0x10, 0x20, 0x30}},
        {"month 0x13", 0x40, with(MID, 1, 0x13), "  15 / 12 / 2023  wkd: 3", "  10 : 20 : 30",
         {0x23, 0x12, 0x15, 0x03, 0x10, 0x20, 0x30}},
        {"day 0x3A", 0x40, with(MID, 2, 0x3A), "  31 / 06 / 2023  wkd: 3", "  10 : 20 : 30", {}, NO_SUCH_DAY},
        {"day 0x3A in a long month", 0x40, {0x23, 0x07, 0x3A, 0x03, 0x10, 0x20, 0x30}, "  31 / 07 / 2023  wkd: 3",
         "  10 : 20 : 30", {0x23, 0x07, 0x31, 0x03, 0x10, 0x20, 0x30}},
        {"year 0x9A", 0x40, with(MID, 0, 0x9A), "  15 / 06 / 2099  wkd: 3", "  10 : 20 : 30",
         {0x99, 0x06, 0x15, 0x03, 0x10, 0x20, 0x30}},
        // Day 0 is the not-loaded mark: START loads again, and refuses.
        {"day and month 0", 0x40, {0x23, 0x00, 0x00, 0x03, 0x10, 0x20, 0x30}, "  00 / 00 / 2023  wkd: 3",
         "  10 : 20 : 30", {}, NO_SUCH_MONTH},
    };
    for (const Case &c : cases) {
        Cartridge cart;
        Program program;
        cart.answer_status(c.status);
        cart.answer_datetime(c.bcd);
        program.frame();
        program.tap(KEY_SELECT);
        const Screen s = program.screen();
        EXPECT_EQ(line(s, EDIT_DATE), c.date) << c.what;
        EXPECT_EQ(line(s, EDIT_TIME), c.time) << c.what;
        EXPECT_EQ(line(s, EDIT_SAVE_HINT), " Press START to save to RTC.") << c.what;
        EXPECT_EQ(line(s, EDIT_DATE_PROBLEM), c.problem) << c.what;
        program.tap(KEY_START);
        const auto writes = cart.datetime_writes();
        if (c.sent.empty()) {
            EXPECT_TRUE(writes.empty()) << c.what;
            continue;
        }
        ASSERT_FALSE(writes.empty()) << c.what;
        EXPECT_EQ(writes.back(), c.sent) << c.what;
        EXPECT_EQ(out_of_range(writes.back()), "") << c.what;
    }
}

// A chip in test mode (second 0x85, as it reads): a save without a change
// resets it, as the games do, and writes second 59: the chip is out of test
// mode.
TEST_F(EditorSessionTest, SaveTakesAChipOutOfTestMode)
{
    Cartridge cart;
    cart.chip.set_datetime({0x24, 0x03, 0x15, 0x05, 0x08, 0x30, 0x85});
    ASSERT_TRUE(cart.chip.test_mode());
    Program program;
    program.frame(KEY_SELECT);
    EXPECT_EQ(read_edit_screen(program.frame().screen).second, 59);
    program.tap(KEY_START);
    EXPECT_EQ(line(program.screen(), RESULT), " Clock updated.");
    EXPECT_EQ(cart.datetime_writes().back(), (std::vector<u8>{0x24, 0x03, 0x15, 0x05, 0x08, 0x30, 0x59}));
    EXPECT_FALSE(cart.chip.test_mode());
    EXPECT_EQ(cart.chip.datetime()[RTC_SECOND], 0x59);
}

// From a clock full of garbage, one UP a field gives a valid date and time:
// fourteen presses in all, the moves included.
TEST_F(EditorTest, GarbageClockBecomesValidInAFewPresses)
{
    open({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, FIELD_MONTH);
    int presses = 1;  // the RIGHT to the month
    const u16 keys[] = {KEY_UP, KEY_LEFT, KEY_UP, KEY_RIGHT, KEY_RIGHT, KEY_RIGHT, KEY_UP,
                        KEY_RIGHT, KEY_UP, KEY_RIGHT, KEY_UP, KEY_RIGHT, KEY_UP};
    for (u16 k : keys) {
        program.tap(k);
        ++presses;
    }
    const EditView v = view();
    EXPECT_EQ(v.as_bcd(), (std::vector<u8>{0x99, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00}))
        << "after " << presses << " presses";
    program.tap(KEY_START);
    EXPECT_EQ(cart.datetime_writes().back(), v.as_bcd());
}

// A clock reading day 0 and month 0 must not trap the editor in its reload.
TEST_F(EditorTest, DayZeroMonthZeroClockDoesNotTrapTheEditor)
{
    open({0x23, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00});
    program.tap(KEY_UP);
    EXPECT_TRUE(program.frame().gpio.empty()) << "the reloading stopped";
    program.tap(KEY_RIGHT);
    program.tap(KEY_UP);
    const EditView v = view();
    EXPECT_EQ(v.day, 1);
    EXPECT_EQ(v.month, 1);
    program.tap(KEY_START);
    EXPECT_EQ(cart.datetime_writes().back(), (std::vector<u8>{0x23, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00}));
}

// Whatever the clock held and whichever field was pressed last, a save
// sends seven valid BCD bytes, each field at most its top; and START sends
// nothing at all while the date shown is none (by the chip model's
// calendar).
TEST_F(EditorSessionTest, EverySaveWritesValidBcdInRange)
{
    const DateTime clocks[] = {
        {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
        {0x23, 0x06, 0x15, 0x03, 0x10, 0x20, 0x85},
        {0x9A, 0xA9, 0xBF, 0xFA, 0xDF, 0xAA, 0xF0},
        {0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00},
        {0x99, 0x13, 0x3F, 0x07, 0x3F, 0x60, 0x60},
        {0x23, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
    };
    for (const DateTime &clock : clocks) {
        for (int pos = FIELD_DAY; pos <= FIELD_SECOND; ++pos) {
            for (u16 key : {(u16)0, (u16)KEY_UP, (u16)KEY_DOWN}) {
                Cartridge cart;
                Program program;
                cart.answer_datetime(clock);
                program.frame();
                program.tap(KEY_SELECT);
                program.taps(KEY_RIGHT, pos);
                if (key)
                    program.taps(key, 2);
                const EditView shown_before = read_edit_screen(program.screen());
                program.tap(KEY_START);
                const auto writes = cart.datetime_writes();
                const bool calendar_date =
                    shown_before.month >= 1 && shown_before.month <= 12 && shown_before.day >= 1 &&
                    shown_before.day <=
                        calendar::days_in_month(calendar::FIRST_YEAR + shown_before.year, shown_before.month);
                if (!calendar_date) {
                    EXPECT_TRUE(writes.empty()) << ::testing::PrintToString(shown_before.as_bcd());
                    continue;
                }
                ASSERT_FALSE(writes.empty());
                EXPECT_EQ(out_of_range(writes.back()), "")
                    << ::testing::PrintToString(writes.back()) << " field " << FIELD_NAMES[pos];
                EXPECT_EQ(writes.back(), shown_before.as_bcd());
            }
        }
    }
}

// START's frame draws the editor, as every edit frame does, then reads the
// clock afresh and writes it, the games' way: a clock found with the power
// flag, in 12-hour mode or in test mode (bit 7 of the second) gets the
// reset command and exactly the games' status 0x40 (no interrupt bit kept)
// first; any other gets the record alone, its status untouched. Nothing is
// read back in that frame.
TEST_F(EditorSessionTest, SaveResetsTheClockTheGamesResetAndWritesTheRecord)
{
    struct Case {
        const char *what;
        u8 status;      // the chip's at the save
        u8 second;      // the chip's, as set (bit 7: test mode)
        bool reset;
        u8 after;       // the chip's status after the save
    };
    const Case cases[] = {
        {"a 24-hour clock", 0x40, 0x00, false, 0x40},
        {"interrupt bits kept", 0x6A, 0x00, false, 0x6A},
        {"the power flag", 0xC0, 0x00, true, 0x40},
        {"12-hour mode", 0x00, 0x00, true, 0x40},
        {"12-hour mode with interrupt bits", 0x2A, 0x00, true, 0x40},
        {"test mode", 0x40, 0x80, true, 0x40},
        {"after a battery change", 0x82, 0x00, true, 0x40},
    };
    for (const Case &c : cases) {
        Cartridge cart;
        cart.chip.set_datetime({0x24, 0x03, 0x15, 0x05, 0x08, 0x30, c.second});
        cart.chip.set_status((u8)(c.status & ~chip_model::STATUS_POWER));
        Program program;
        program.frame(KEY_SELECT);
        program.frame();
        program.tap(KEY_UP);  // day 16
        // A second in test mode loads as 59.
        const u8 second = (c.second & chip_model::SECOND_TEST) ? 0x59 : c.second;
        const DateTime shown = {0x24, 0x03, 0x16, 0x05, 0x08, 0x30, second};
        const Screen edit = program.screen();
        ASSERT_EQ(read_edit_screen(edit).as_bcd(), std::vector<u8>(shown.begin(), shown.end())) << c.what;
        // The editor's load read the power flag, and so cleared it: it
        // comes back, as when a cartridge that lost power is swapped in.
        cart.chip.set_status(c.status);
        cart.chip.clear_transfers();

        const FrameRecord save = program.frame(KEY_START);
        EXPECT_EQ(text(save.screen), text(edit)) << c.what << ": the save frame draws the editor";
        EXPECT_TRUE(same_accesses(describe(save.gpio), save_accesses(shown, c.reset))) << c.what;
        EXPECT_EQ(cart.chip.status(), c.after) << c.what;
        EXPECT_FALSE(cart.chip.test_mode()) << c.what;
        ASSERT_EQ(cart.datetime_writes().size(), 1u) << c.what;
        EXPECT_EQ(cart.datetime_writes()[0], std::vector<u8>(shown.begin(), shown.end())) << c.what;
        EXPECT_EQ(line(program.frame().screen, RESULT), " Clock updated.") << c.what;
    }
}

// The reset is sent only as the games send it: command 0x60, no data, and
// then the status write, before the record; the chip after the save counts
// from the record, not from the reset's 2000-01-01.
TEST_F(EditorSessionTest, ResetComesBeforeTheStatusAndTheRecord)
{
    Cartridge cart;
    cart.chip.set_datetime({0x24, 0x03, 0x15, 0x05, 0x08, 0x30, 0x85});
    Program program;
    program.frame(KEY_SELECT);
    program.frame();
    cart.chip.clear_transfers();
    program.tap(KEY_START);
    std::vector<u8> commands;
    for (const chip_model::Transfer &t : cart.chip.transfers())
        commands.push_back(t.command);
    EXPECT_EQ(commands, (std::vector<u8>{0x63, 0x65, 0x60, 0x62, 0x64, 0x63, 0x65}));
    EXPECT_TRUE(cart.chip.transfers()[2].received.empty()) << "the reset carries no data";
    EXPECT_EQ(cart.chip.datetime(), (DateTime{0x24, 0x03, 0x15, 0x05, 0x08, 0x30, 0x59}));
}

// START while the date is none: the line below the hint says why, START
// writes nothing, touches nothing and stays in the editor. The line is the
// date's, whatever field the cursor is on; a calendar date has none.
TEST_F(EditorSessionTest, NoImpossibleDateIsSaved)
{
    struct Case {
        const char *what;
        u8 year, month, day;  // as the clock answers
        std::string problem;
    };
    const Case cases[] = {
        {"month 0", 0x23, 0x00, 0x15, NO_SUCH_MONTH},
        {"month 0, day 0", 0x23, 0x00, 0x00, NO_SUCH_MONTH},
        {"month 0x13, loaded as 12", 0x23, 0x13, 0x15, ""},
        {"day 0", 0x23, 0x06, 0x00, NO_SUCH_DAY},
        {"31 April", 0x23, 0x04, 0x31, NO_SUCH_DAY},
        {"30 April", 0x23, 0x04, 0x30, ""},
        {"31 June", 0x23, 0x06, 0x31, NO_SUCH_DAY},
        {"31 December", 0x23, 0x12, 0x31, ""},
        {"29 February 2023", 0x23, 0x02, 0x29, NO_SUCH_DAY},
        {"29 February 2024", 0x24, 0x02, 0x29, ""},
        {"29 February 2000", 0x00, 0x02, 0x29, ""},
        {"30 February 2024", 0x24, 0x02, 0x30, NO_SUCH_DAY},
        {"28 February 2023", 0x23, 0x02, 0x28, ""},
    };
    for (const Case &c : cases) {
        for (int pos : {FIELD_DAY, FIELD_SECOND}) {
            const std::string what = std::string(c.what) + ", cursor on " + FIELD_NAMES[pos];
            Cartridge cart;
            cart.answer_datetime({c.year, c.month, c.day, 0x03, 0x10, 0x20, 0x30});
            Program program;
            program.frame();
            program.tap(KEY_SELECT);
            program.taps(KEY_RIGHT, pos);
            const Screen edit = program.screen();
            EXPECT_EQ(line(edit, EDIT_DATE_PROBLEM), c.problem) << what;
            const size_t transfers = cart.chip.transfers().size();
            const FrameRecord start = program.frame(KEY_START);
            const FrameRecord after = program.frame();
            if (c.problem.empty()) {
                EXPECT_EQ(cart.datetime_writes().size(), 1u) << what;
                continue;
            }
            // The day 0 mark reloads each frame; nothing else is sent.
            const Accesses reloads = c.day == 0 ? refresh_accesses() : Accesses{};
            EXPECT_TRUE(same_accesses(describe(start.gpio), reloads)) << what;
            EXPECT_TRUE(same_accesses(describe(after.gpio), reloads)) << what;
            EXPECT_EQ(cart.chip.transfers().size(), transfers + (c.day == 0 ? 4 : 0)) << what;
            EXPECT_TRUE(cart.datetime_writes().empty()) << what;
            EXPECT_EQ(text(start.screen), text(edit)) << what;
            EXPECT_EQ(text(after.screen), text(edit)) << what << ": still in the editor";
        }
    }
}

// The line goes with the first frame that draws a calendar date, and comes
// with the first that draws none: April's 31 and its way down to 30.
TEST_F(EditorTest, DateLineFollowsTheDateDrawn)
{
    open({0x23, 0x03, 0x31, 0x02, 0x10, 0x00, 0x00}, FIELD_MONTH);
    EXPECT_EQ(line(program.screen(), EDIT_DATE_PROBLEM), "");
    program.frame(KEY_UP);
    const Screen april = program.frame().screen;
    EXPECT_EQ(line(april, EDIT_DATE), "  31 / 04 / 2023  wkd: 2");
    EXPECT_EQ(text(april), text(editor_screen("  31 / 04 / 2023  wkd: 2", "  10 : 00 : 00", FIELD_MONTH,
                                              NO_SUCH_DAY)));
    program.tap(KEY_LEFT);
    EXPECT_EQ(line(program.screen(), EDIT_DATE_PROBLEM), NO_SUCH_DAY) << "moving the cursor keeps it";
    const FrameRecord down = program.frame(KEY_DOWN);
    EXPECT_EQ(line(down.screen, EDIT_DATE_PROBLEM), NO_SUCH_DAY) << "drawn before the key acts";
    const Screen thirtieth = program.frame().screen;
    EXPECT_EQ(text(thirtieth), text(editor_screen("  30 / 04 / 2023  wkd: 2", "  10 : 00 : 00", FIELD_DAY)));
    program.tap(KEY_UP);  // 1 April
    EXPECT_EQ(line(program.screen(), EDIT_DATE_PROBLEM), "");
}

// The result is the next frame's, a state of its own: it reads the clock
// back and tells the truth, "Clock updated." only when the clock reads back
// the record sent (or that one second on), in 24-hour mode, its power flag
// clear. A cartridge pulled after the editor's load and before START gets
// nothing written: the save's frame makes only its fresh reading's
// accesses, and the read-back tells it. One pulled between START and the
// read-back is told as it is too. The frame acts on no key, and the main
// state follows.
TEST_F(EditorSessionTest, SaveResultIsWhatTheClockReadsBackAFrameLater)
{
    const DateTime LOADED = {0x24, 0x12, 0x31, 0x02, 0x23, 0x59, 0x58};
    const DateTime SENT = {0x24, 0x12, 0x30, 0x02, 0x23, 0x59, 0x58};
    enum Pull { KEEP, PULL_BEFORE_START, PULL_AFTER_SAVE };
    enum SaveBus { READING_ONLY, WRITE, RESET_AND_WRITE };  // the save frame's accesses
    struct Case {
        const char *name;
        std::optional<u8> answer_status;          // else the chip's own
        std::optional<DateTime> answer_datetime;  // else the chip's own
        Pull pull;
        SaveBus save_bus;
        size_t writes;  // date-time writes the chip saw
        const char *line1, *line5;
    };
    const Case cases[] = {
        {"the chip keeps the write", {}, {}, KEEP, WRITE, 1, " Clock updated.", ""},
        {"the chip ignores date-time writes", {}, LOADED, KEEP, WRITE, 1, " Clock NOT updated.",
         "   31/12/2024  23:59:58"},
        // 11 pm in 12-hour mode: the hour byte 0x91 is not the 0x23 sent.
        {"the chip stays in 12-hour mode", 0x00, DateTime{0x24, 0x12, 0x30, 0x02, 0x91, 0x59, 0x58}, KEEP,
         RESET_AND_WRITE, 1, " Clock NOT updated.", "   30/12/2024  23:59:58"},
        {"the power flag reads back", 0xC0, {}, KEEP, RESET_AND_WRITE, 1, " Clock NOT updated.",
         "   Power flag raised!"},
        {"pulled before START: nothing written", {}, {}, PULL_BEFORE_START, READING_ONLY, 0,
         " Clock NOT updated.", "   No clock answers."},
        {"pulled before the read-back", {}, {}, PULL_AFTER_SAVE, WRITE, 1, " Clock NOT updated.",
         "   No clock answers."},
    };
    for (const Case &c : cases) {
        Cartridge cart;
        cart.chip.set_datetime(LOADED);
        Program program;
        program.frame(KEY_SELECT);
        program.frame();
        program.tap(KEY_DOWN);  // day 30
        if (c.answer_status)
            cart.answer_status(*c.answer_status);
        if (c.answer_datetime)
            cart.answer_datetime(*c.answer_datetime);
        if (c.pull == PULL_BEFORE_START)
            host::remove_cartridge();
        const FrameRecord save = program.frame(KEY_START);
        EXPECT_EQ(line(save.screen, ROW_HEADING), " Edit Real-Time Clock") << c.name;
        const Accesses save_bus =
            c.save_bus == READING_ONLY ? refresh_accesses() : save_accesses(SENT, c.save_bus == RESET_AND_WRITE);
        EXPECT_TRUE(same_accesses(describe(save.gpio), save_bus)) << c.name;
        if (c.pull == PULL_AFTER_SAVE)
            host::remove_cartridge();
        const FrameRecord result = program.frame(KEY_START | KEY_SELECT);
        EXPECT_TRUE(same_accesses(describe(result.gpio), refresh_accesses())) << c.name;
        const Screen &s = result.screen;
        EXPECT_EQ(line(s, RESULT), c.line1) << c.name;
        EXPECT_EQ(line(s, RESULT_CONTINUE), " Press START to continue.") << c.name;
        EXPECT_EQ(line(s, RESULT_READS_BACK), *c.line5 ? " It reads back:" : "") << c.name;
        EXPECT_EQ(line(s, RESULT_READ_BACK), c.line5) << c.name;
        EXPECT_EQ(cart.datetime_writes().size(), c.writes) << c.name;
        // The keys held since the result frame are no new press.
        EXPECT_TRUE(is_main_state_next(program)) << c.name;
    }
}

// A flash cart's translated clock keeps a write only if chip select stays
// high long enough after its last bit: the save's settle is long enough for
// an EZ-Flash Omega-like cart, reset and status write included. A cart
// that needed more than the program waits would lose them, and the result
// would say so.
TEST_F(EditorSessionTest, SaveOnATranslatedClockIsKept)
{
    struct Case {
        uint64_t settle;  // the cart's
        bool kept;
    };
    const Case cases[] = {{chip_model::TRANSLATED_SETTLE_CYCLES, true}, {RTC_PHASE_CYCLES + RTC_SETTLE_CYCLES + 1, false}};
    for (const Case &c : cases) {
        Cartridge cart;
        cart.chip.set_datetime({0x24, 0x03, 0x15, 0x05, 0x08, 0x30, 0x00});
        cart.chip.set_status(0x02);  // 12-hour mode: a reset and a status write too
        cart.chip.set_translated(c.settle);
        Program program;
        program.frame(KEY_SELECT);
        program.frame();
        program.tap(KEY_UP);  // day 16
        program.tap(KEY_START);
        const std::string what = "settle " + std::to_string(c.settle);
        if (c.kept) {
            EXPECT_EQ(text(program.screen()), text(clock_updated_screen())) << what;
            EXPECT_EQ(cart.chip.lost_writes(), 0) << what;
            EXPECT_EQ(cart.chip.status(), 0x40) << what;
            EXPECT_EQ(cart.chip.datetime(), (DateTime{0x24, 0x03, 0x16, 0x05, 0x08, 0x30, 0x00})) << what;
        } else {
            // The reset took (it is no write), so the clock reads 2000-01-01.
            EXPECT_EQ(text(program.screen()), text(not_updated_screen("   01/01/2000  00:00:00"))) << what;
            EXPECT_EQ(cart.chip.lost_writes(), 2) << what;
        }
    }
}

// The read-back compares day and hour under 0x3F only: a 24-hour clock
// sets the PM flag in the hour byte, a flag in the day is no digit.
TEST_F(EditorSessionTest, SaveComparesDayAndHourWithoutTheirFlags)
{
    struct Case {
        u8 day, hour;  // as the chip answers the read-back
        const char *line1;
    };
    const Case cases[] = {{0x16, 0x14, " Clock updated."}, {0xD6, 0x94, " Clock updated."},
                          {0x16, 0x15, " Clock NOT updated."}, {0x17, 0x14, " Clock NOT updated."}};
    for (const Case &c : cases) {
        Cartridge cart;
        cart.chip.set_datetime({0x24, 0x03, 0x15, 0x05, 0x14, 0x30, 0x00});
        Program program;
        program.frame(KEY_SELECT);
        program.frame();
        program.tap(KEY_UP);  // day 16
        cart.answer_datetime({0x24, 0x03, c.day, 0x05, c.hour, 0x30, 0x00});
        program.frame(KEY_START);
        EXPECT_EQ(line(program.frame().screen, RESULT), c.line1)
            << "day 0x" << std::hex << (int)c.day << " hour 0x" << (int)c.hour;
    }
}

// The read-back may be the record sent one second on, with every carry a
// clock makes (the day by the editor's month lengths, the weekday with the
// day, 99 to 00): a flash cart's own clock may keep its second running
// through the write. Two seconds on, a second back, or a carry the clock
// would not make is "Clock NOT updated.".
TEST_F(EditorSessionTest, SaveAllowsTheClockOneSecond)
{
    struct Case {
        const char *what;
        DateTime sent, back;
        bool kept;
    };
    const Case cases[] = {
        {"as sent", bcd(24, 6, 15, 6, 12, 30, 15), bcd(24, 6, 15, 6, 12, 30, 15), true},
        {"a second on", bcd(24, 6, 15, 6, 12, 30, 15), bcd(24, 6, 15, 6, 12, 30, 16), true},
        {"two seconds on", bcd(24, 6, 15, 6, 12, 30, 15), bcd(24, 6, 15, 6, 12, 30, 17), false},
        {"a second back", bcd(24, 6, 15, 6, 12, 30, 15), bcd(24, 6, 15, 6, 12, 30, 14), false},
        {"into the hour", bcd(24, 6, 15, 6, 10, 59, 59), bcd(24, 6, 15, 6, 11, 0, 0), true},
        {"over midnight, weekday 6 to 0", bcd(24, 6, 15, 6, 23, 59, 59), bcd(24, 6, 16, 0, 0, 0, 0), true},
        {"over midnight, two seconds on", bcd(24, 6, 15, 6, 23, 59, 59), bcd(24, 6, 16, 0, 0, 0, 1), false},
        {"over midnight, the weekday not moved on", bcd(24, 6, 15, 6, 23, 59, 59), bcd(24, 6, 16, 6, 0, 0, 0),
         false},
        {"over midnight, the day not moved on", bcd(24, 6, 15, 6, 23, 59, 59), bcd(24, 6, 15, 0, 0, 0, 0), false},
        {"into March", bcd(23, 2, 28, 2, 23, 59, 59), bcd(23, 3, 1, 3, 0, 0, 0), true},
        {"into a leap day", bcd(24, 2, 28, 3, 23, 59, 59), bcd(24, 2, 29, 4, 0, 0, 0), true},
        {"past a leap day", bcd(24, 2, 29, 4, 23, 59, 59), bcd(24, 3, 1, 5, 0, 0, 0), true},
        {"into May", bcd(23, 4, 30, 0, 23, 59, 59), bcd(23, 5, 1, 1, 0, 0, 0), true},
        {"into 31 April", bcd(23, 4, 30, 0, 23, 59, 59), bcd(23, 4, 31, 1, 0, 0, 0), false},
        {"over a year's end", bcd(24, 12, 31, 2, 23, 59, 59), bcd(25, 1, 1, 3, 0, 0, 0), true},
        {"over a year's end, two seconds on", bcd(24, 12, 31, 2, 23, 59, 59), bcd(25, 1, 1, 3, 0, 0, 1), false},
        {"over a year's end, the year not moved on", bcd(24, 12, 31, 2, 23, 59, 59), bcd(24, 1, 1, 3, 0, 0, 0),
         false},
        {"from 2099 into 2000", bcd(99, 12, 31, 4, 23, 59, 59), bcd(0, 1, 1, 5, 0, 0, 0), true},
        {"from 2099 into 2100", bcd(99, 12, 31, 4, 23, 59, 59), DateTime{0xA0, 0x01, 0x01, 0x05, 0x00, 0x00, 0x00}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Cartridge cart;
        cart.chip.set_datetime(c.sent);
        Program program;
        program.frame(KEY_SELECT);
        program.frame();
        ASSERT_EQ(read_edit_screen(program.screen()).as_bcd(), std::vector<u8>(c.sent.begin(), c.sent.end()));
        program.frame(KEY_START);
        ASSERT_EQ(cart.datetime_writes().size(), 1u);
        cart.answer_datetime(c.back);
        EXPECT_EQ(line(program.frame().screen, RESULT), c.kept ? " Clock updated." : " Clock NOT updated.");
    }
}

// A clock in 12-hour mode at 9 pm: the editor shows 21, and a save without
// a change switches the clock to 24-hour mode and keeps 21:xx.
TEST_F(EditorSessionTest, TwelveHourClockIsEditedAndSavedAsTwentyFourHour)
{
    Cartridge cart;
    cart.chip.set_datetime({0x24, 0x05, 0x17, 0x05, 0x21, 0x30, 0x15});
    cart.chip.set_status(0x08);  // the same moment, now counted in 12-hour mode
    ASSERT_EQ(cart.chip.datetime()[RTC_HOUR], 0x89);
    Program program;
    program.frame();
    const Screen info = program.tap(KEY_START).screen;
    EXPECT_EQ(line(info, INFO_TIME), "   21:30:15");
    EXPECT_EQ(line(info, INFO_FLAGS_1), " Power: 0  12/24: 0  IntAE: 0");
    program.tap(KEY_SELECT);
    const EditView v = read_edit_screen(program.screen());
    EXPECT_EQ(v.hour, 21);
    program.tap(KEY_START);
    EXPECT_EQ(line(program.screen(), RESULT), " Clock updated.");
    EXPECT_EQ(cart.datetime_writes().back(), v.as_bcd());
    EXPECT_EQ(cart.chip.status(), 0x40) << "24-hour mode and nothing else, as the games leave it";
    const Screen after = program.tap(KEY_START).screen;
    EXPECT_EQ(line(after, INFO_TIME), "   21:30:15");
    EXPECT_EQ(line(after, INFO_FLAGS_1), " Power: 0  12/24: 1  IntAE: 0");
}

// Another cartridge inserted between the editor's load and the save: the
// save reads its status afresh, so a 12-hour clock there is switched too
// and takes the write.
TEST_F(EditorSessionTest, CartridgeSwappedBeforeTheSaveGetsTheWrite)
{
    Program program;
    std::optional<Cartridge> first(std::in_place, "POKEMON RUBY");
    first->chip.set_datetime({0x24, 0x05, 0x17, 0x05, 0x10, 0x30, 0x15});
    program.frame(KEY_SELECT);
    program.frame();
    ASSERT_EQ(check_val, 0x40);
    first.reset();
    Cartridge second("POKEMON SAPP", Port::Cold);
    second.chip.power_on_after_battery_change();
    program.tap(KEY_START);
    EXPECT_EQ(line(program.screen(), RESULT), " Clock updated.");
    ASSERT_EQ(second.datetime_writes().size(), 1u);
    EXPECT_EQ(second.datetime_writes()[0], (std::vector<u8>{0x24, 0x05, 0x17, 0x05, 0x10, 0x30, 0x15}));
    EXPECT_EQ(second.chip.status(), 0x40);
}

// With the project's chip (no filtered answers) the next START shows what
// the editor wrote.
TEST_F(EditorSessionTest, SavedValuesComeBackOnTheInformationScreen)
{
    Cartridge real("POKEMON EMER");
    real.chip.set_datetime({0x23, 0x06, 0x15, 0x03, 0x10, 0x20, 0x30});
    Program p;
    p.frame();
    p.tap(KEY_SELECT);
    p.taps(KEY_UP, 2);    // day 17
    p.tap(KEY_RIGHT);
    p.tap(KEY_DOWN);      // month 5
    p.taps(KEY_RIGHT, 3);
    p.taps(KEY_UP, 9);    // hour 19
    p.tap(KEY_START);
    const Screen info = p.tap(KEY_START).screen;
    EXPECT_EQ(line(info, INFO_DATE), "   17/05/2023  wkday:  3");
    EXPECT_EQ(line(info, INFO_TIME), "   19:20:30");
}

TEST_F(EditorTest, CancelWritesNothing)
{
    open(MID, FIELD_YEAR);
    program.tap(KEY_UP);
    const size_t transfers = cart.chip.transfers().size();
    const FrameRecord cancel = program.frame(KEY_SELECT);
    EXPECT_TRUE(cancel.gpio.empty());
    EXPECT_EQ(cart.chip.transfers().size(), transfers);
    EXPECT_TRUE(cart.datetime_writes().empty());
    EXPECT_EQ(cancel.screen[START_STEP_1].substr(0, 21), " 1. Remove Flash Cart");
}

// A cancel leaves for the main state at once, a save after its result's
// frame: the frames after that are the main state's and print nothing.
TEST_F(EditorSessionTest, SaveAndCancelReturnToTheMainState)
{
    for (u16 leave : {(u16)KEY_START, (u16)KEY_SELECT}) {
        Cartridge cart;
        Program program;
        program.frame();
        program.tap(KEY_SELECT);
        Screen left = program.frame(leave).screen;
        if (leave == KEY_START) {
            const FrameRecord result = program.frame();
            EXPECT_FALSE(result.gpio.empty()) << "the read-back";
            left = result.screen;
        }
        for (int i = 0; i < 3; ++i) {
            const FrameRecord f = program.frame();
            EXPECT_EQ(f.screen, left) << "leaving with " << leave;
            EXPECT_TRUE(f.gpio.empty()) << "leaving with " << leave;
        }
    }
}

}  // namespace
}  // namespace kt
