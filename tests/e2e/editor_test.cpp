// The date-time editor on the real image: its screen, the keys, the write on
// the bus, and the round trip through the project's chip.
#include "e2e_support.h"

#include <set>

namespace e2e {
namespace {

const chip_model::DateTime RECORD = bcd(24, 12, 31, 2, 23, 59, 58);

const char EDIT_SCREEN[] = R"(
 Edit Real-Time Clock
 ----------------------------

 Date (dd/mm/yyyy)

  --
  31 / 12 / 2024  wkd: 2
  --

 Time (hh:mm:ss)


  23 : 59 : 58


 Press START to save to RTC.
)";

const char CLOCK_UPDATED[] = R"(
 Clock updated.
 Press START to continue.
)";

// The record (binary, clock order) that the edit screen shows, read off the
// columns where the editor puts each field.
chip_model::DateTime shown_record(const Screen &s)
{
    auto number = [&](int row, int column, int digits) {
        int v = 0;
        for (int i = 0; i < digits; ++i) {
            const char c = s[row][column + i];
            EXPECT_TRUE(c >= '0' && c <= '9') << "row " << row << " column " << column + i;
            v = v * 10 + (c - '0');
        }
        return (uint8_t)v;
    };
    EXPECT_EQ("20", s[7].substr(12, 2));
    return chip_model::DateTime{number(7, 14, 2), number(7, 7, 2),  number(7, 2, 2), number(7, 23, 1),
                                number(13, 2, 2), number(13, 7, 2), number(13, 12, 2)};
}

chip_model::DateTime to_bcd(const chip_model::DateTime &binary)
{
    chip_model::DateTime out;
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = chip_model::to_bcd(binary[i]);
    return out;
}

// The columns of a marker row that hold '-'.
std::set<int> marked(const Screen &s, int row)
{
    std::set<int> columns;
    for (int c = 0; c < emu::TEXT_COLUMNS; ++c)
        if (s[row][c] == '-')
            columns.insert(c);
    return columns;
}

class Editor : public ::testing::TestWithParam<Chip> {
protected:
    // The information screen after the first-transfer effect, then SELECT.
    Screen open_editor(Kestrin &k)
    {
        k.refresh_twice();
        k.take_accesses();
        return k.press(KEY_SELECT);
    }
};

TEST_P(Editor, SelectLoadsTheClockAndDrawsTheEditScreen)
{
    Kestrin k(cartridge(GetParam(), "POKEMON EMER", RECORD));
    EXPECT_EQ(text(grid(EDIT_SCREEN)), text(open_editor(k)));
    // The load is a status read and a date-time read, exactly.
    EXPECT_EQ(rtc_enable_accesses() + rtc_get_accesses(), tokens(k.take_accesses()));
    // Later frames redraw without touching the clock.
    k.session().run_frames(5);
    EXPECT_EQ(text(grid(EDIT_SCREEN)), text(k.screen()));
    EXPECT_TRUE(k.take_accesses().empty());
}

// The markers bracket the selected field from above and below, on exactly
// its columns; the cursor wraps at both ends.
TEST_P(Editor, MarkersStandOnTheSelectedFieldsColumns)
{
    struct Field {
        int value_row;
        std::set<int> columns;
    };
    const Field fields[7] = {
        {7, {2, 3}}, {7, {7, 8}}, {7, {14, 15}}, {7, {23}},  // day month year weekday
        {13, {2, 3}}, {13, {7, 8}}, {13, {12, 13}},          // hour minute second
    };
    Kestrin k(cartridge(GetParam(), "POKEMON EMER", RECORD));
    Screen s = open_editor(k);
    auto check = [&](int pos) {
        SCOPED_TRACE("field " + std::to_string(pos));
        for (int value_row : {7, 13}) {
            const std::set<int> expected =
                fields[pos].value_row == value_row ? fields[pos].columns : std::set<int>{};
            EXPECT_EQ(expected, marked(s, value_row - 1));
            EXPECT_EQ(expected, marked(s, value_row + 1));
        }
    };
    for (int pos = 0; pos < 7; ++pos) {
        check(pos);
        s = k.press(KEY_RIGHT);
    }
    check(0);  // RIGHT from the second selects the day
    s = k.press(KEY_LEFT);
    check(6);  // LEFT from the day selects the second
}

// Several fields changed, saved with START: the write on the bus is command
// 0x64 and the BCD of the values on the screen, in clock order.
TEST_P(Editor, StartWritesTheValuesOnTheScreen)
{
    Kestrin k(cartridge(GetParam(), "POKEMON EMER", RECORD));
    open_editor(k);
    const uint16_t keys[] = {KEY_UP,    KEY_RIGHT, KEY_DOWN,  KEY_RIGHT, KEY_UP, KEY_RIGHT,
                             KEY_UP,    KEY_RIGHT, KEY_UP,    KEY_RIGHT, KEY_DOWN};
    Screen s;
    for (uint16_t key : keys)
        s = k.press(key);
    EXPECT_EQ(text(grid(R"(
 Edit Real-Time Clock
 ----------------------------

 Date (dd/mm/yyyy)


  01 / 11 / 2025  wkd: 3


 Time (hh:mm:ss)

       --
  00 : 58 : 58
       --

 Press START to save to RTC.
)")),
              text(s));
    const chip_model::DateTime on_screen = to_bcd(shown_record(s));
    k.take_accesses();

    EXPECT_EQ(text(grid(CLOCK_UPDATED)), text(k.press(KEY_START)));
    const std::vector<emu::BusAccess> seen = k.take_accesses();
    const Accesses expected = rtc_set_accesses(on_screen);
    EXPECT_EQ(260, count(expected, true));
    EXPECT_EQ(0, count(expected, false));
    EXPECT_EQ(expected, tokens(seen));

    const std::vector<emu::BusTransfer> wire = emu::decode_transfers(seen);
    ASSERT_EQ(1u, wire.size());
    EXPECT_EQ(0x64, wire[0].command);
    EXPECT_EQ(std::vector<uint8_t>(on_screen.begin(), on_screen.end()), wire[0].data);
}

// SELECT leaves the editor for the start screen and writes nothing; SELECT
// again reopens it with the values and the field kept, without a load.
TEST_P(Editor, SelectCancelsWithoutTouchingTheClock)
{
    Kestrin k(cartridge(GetParam(), "POKEMON EMER", RECORD));
    open_editor(k);
    k.press(KEY_RIGHT);
    const Screen changed = k.press(KEY_UP);  // month 12 -> 1
    EXPECT_EQ("  31 / 01 / 2024  wkd: 2", line(changed, 7));
    k.take_accesses();

    const Screen start = k.press(KEY_SELECT);
    EXPECT_EQ(" Kestrin", line(start, 1));
    EXPECT_EQ(" 3. Press START", line(start, 6));
    k.session().run_frames(3);
    EXPECT_TRUE(k.take_accesses().empty());

    EXPECT_EQ(text(changed), text(k.press(KEY_SELECT)));
    EXPECT_TRUE(k.take_accesses().empty());
}

INSTANTIATE_TEST_SUITE_P(BothChips, Editor, ::testing::ValuesIn(BOTH_CHIPS), chip_name);

// With the project's chip on the bus the clock keeps what was written: the
// next START shows it.
TEST(EditorRoundTrip, ProjectChipShowsTheWrittenClock)
{
    Kestrin k(cartridge(Chip::Project, "POKEMON EMER", RECORD));
    k.refresh_twice();
    k.press(KEY_SELECT);
    for (uint16_t key : {KEY_DOWN, KEY_RIGHT, KEY_RIGHT, KEY_DOWN, KEY_RIGHT, KEY_RIGHT, KEY_UP})
        k.press(key);  // day 30, year 23, hour 0
    EXPECT_EQ(text(grid(CLOCK_UPDATED)), text(k.press(KEY_START)));

    const auto &transfers = k.session().project_chip()->transfers();
    ASSERT_FALSE(transfers.empty());
    EXPECT_EQ(chip_model::CMD_DATETIME_WRITE, transfers.back().command);
    EXPECT_EQ((std::vector<uint8_t>{0x23, 0x12, 0x30, 0x02, 0x00, 0x59, 0x58}), transfers.back().received);

    const Screen info = k.press(KEY_START);
    EXPECT_EQ("   30/12/2023  wkday:  2", line(info, 8));
    EXPECT_EQ("   00:59:58", line(info, 10));
}

// The editor loads the clock of the moment it opens, not what the
// information screen showed.
TEST(EditorRoundTrip, LoadReadsTheClockAfresh)
{
    Kestrin k(cartridge(Chip::Project, "POKEMON EMER", RECORD));
    k.refresh_twice();
    k.session().project_chip()->set_datetime(bcd(30, 6, 15, 6, 8, 7, 6));
    const Screen s = k.press(KEY_SELECT);
    EXPECT_EQ("  15 / 06 / 2030  wkd: 6", line(s, 7));
    EXPECT_EQ("  08 : 07 : 06", line(s, 13));
}

// mGBA 0.10.1 parses a date-time write and then ignores it: its clock keeps
// its own time, so the round trip needs the project's chip.
TEST(EditorRoundTrip, MgbaClockIgnoresTheWrite)
{
    Kestrin k(cartridge(Chip::Mgba, "POKEMON EMER", RECORD));
    k.refresh_twice();
    k.press(KEY_SELECT);
    k.press(KEY_DOWN);
    EXPECT_EQ(text(grid(CLOCK_UPDATED)), text(k.press(KEY_START)));
    EXPECT_EQ("   31/12/2024  wkday:  2", line(k.press(KEY_START), 8));
}

}  // namespace
}  // namespace e2e
