// The date-time editor on the real image: its screen, the keys, the write on
// the bus, and the round trip through the project's chip.
#include "e2e_support.h"

#include "bus_decoder.h"

#include <set>

namespace e2e {
namespace {

const chip_model::DateTime RECORD = bcd(24, 12, 31, 2, 23, 59, 58);

const Screen EDIT_SCREEN = editor_screen("  31 / 12 / 2024  wkd: 2", "  23 : 59 : 58", FIELD_DAY);

// The record (binary, clock order) that the edit screen shows.
chip_model::DateTime shown_record(const Screen &s)
{
    std::string problem;
    const std::optional<EditorReading> reading = read_editor(s, &problem);
    EXPECT_TRUE(reading) << problem << "\n" << printable(s);
    return reading ? reading->values : chip_model::DateTime{};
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
    // The information screen, then SELECT.
    Screen open_editor(Kestrin &k)
    {
        k.refresh();
        k.take_accesses();
        return k.press(KEY_SELECT);
    }
};

TEST_P(Editor, SelectLoadsTheClockAndDrawsTheEditScreen)
{
    Kestrin k(cartridge(GetParam(), "POKEMON EMER", RECORD));
    EXPECT_EQ(text(EDIT_SCREEN), text(open_editor(k)));
    // The load is a status read and a date-time read, exactly.
    EXPECT_EQ(refresh_accesses(), tokens(k.take_accesses()));
    // Later frames redraw without touching the clock.
    k.session().run_frames(5);
    EXPECT_EQ(text(EDIT_SCREEN), text(k.screen()));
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
        // day month year weekday
        {EDIT_DATE, {2, 3}}, {EDIT_DATE, {7, 8}}, {EDIT_DATE, {14, 15}}, {EDIT_DATE, {23}},
        // hour minute second
        {EDIT_TIME, {2, 3}}, {EDIT_TIME, {7, 8}}, {EDIT_TIME, {12, 13}},
    };
    struct ValueLine {
        int value_row, marks_above, marks_below;
    };
    const ValueLine lines[] = {{EDIT_DATE, EDIT_DATE_MARKS_ABOVE, EDIT_DATE_MARKS_BELOW},
                               {EDIT_TIME, EDIT_TIME_MARKS_ABOVE, EDIT_TIME_MARKS_BELOW}};
    Kestrin k(cartridge(GetParam(), "POKEMON EMER", RECORD));
    Screen s = open_editor(k);
    auto check = [&](int pos) {
        SCOPED_TRACE("field " + std::to_string(pos));
        for (const ValueLine &l : lines) {
            const std::set<int> expected =
                fields[pos].value_row == l.value_row ? fields[pos].columns : std::set<int>{};
            EXPECT_EQ(expected, marked(s, l.marks_above));
            EXPECT_EQ(expected, marked(s, l.marks_below));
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
    EXPECT_EQ(text(editor_screen("  01 / 11 / 2025  wkd: 3", "  00 : 58 : 58", FIELD_MINUTE)), text(s));
    const chip_model::DateTime on_screen = to_bcd(shown_record(s));
    k.take_accesses();

    // mGBA's model ignores the date-time write: its clock reads back the
    // record it had.
    const Screen saved = k.press(KEY_START);
    if (GetParam() == Chip::Project)
        EXPECT_EQ(text(clock_updated_screen()), text(saved));
    else
        EXPECT_EQ(text(not_updated_screen("   31/12/2024  23:59:58")), text(saved));
    // The save's frame, a 24-hour clock's: a fresh reading, the write; the
    // next frame's read-back.
    const std::vector<bus::BusAccess> seen = k.take_accesses();
    const Accesses expected = save_accesses(on_screen, false) + refresh_accesses();
    EXPECT_EQ((88 + 376) * 2 + 263, count(expected, true));
    EXPECT_EQ((8 + 56) * 2, count(expected, false));
    EXPECT_EQ(expected, tokens(seen));

    const std::vector<bus::BusTransfer> wire = bus::decode_transfers(seen);
    ASSERT_EQ(5u, wire.size());
    EXPECT_EQ(0x63, wire[0].command);
    EXPECT_EQ(0x65, wire[1].command);
    EXPECT_EQ(0x64, wire[2].command);
    EXPECT_EQ(std::vector<uint8_t>(on_screen.begin(), on_screen.end()), wire[2].data);
    EXPECT_EQ(0x63, wire[3].command);
    EXPECT_EQ(0x65, wire[4].command);
}

// SELECT leaves the editor for the start screen and writes nothing; SELECT
// again reopens it with the values and the field kept, without a load.
TEST_P(Editor, SelectCancelsWithoutTouchingTheClock)
{
    Kestrin k(cartridge(GetParam(), "POKEMON EMER", RECORD));
    open_editor(k);
    k.press(KEY_RIGHT);
    const Screen changed = k.press(KEY_UP);  // month 12 -> 1
    EXPECT_EQ("  31 / 01 / 2024  wkd: 2", line(changed, EDIT_DATE));
    k.take_accesses();

    const Screen start = k.press(KEY_SELECT);
    EXPECT_EQ(" Kestrin", line(start, ROW_HEADING));
    EXPECT_EQ(" 3. Press START", line(start, START_STEP_3));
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
    k.refresh();
    k.press(KEY_SELECT);
    for (uint16_t key : {KEY_DOWN, KEY_RIGHT, KEY_RIGHT, KEY_DOWN, KEY_RIGHT, KEY_RIGHT, KEY_UP})
        k.press(key);  // day 30, year 23, hour 0
    EXPECT_EQ(text(clock_updated_screen()), text(k.press(KEY_START)));

    // The write, then the read-back's status and date-time reads.
    const auto &transfers = k.session().project_chip()->transfers();
    ASSERT_GE(transfers.size(), 3u);
    const chip_model::Transfer &write = transfers[transfers.size() - 3];
    EXPECT_EQ(chip_model::CMD_DATETIME_WRITE, write.command);
    EXPECT_EQ((std::vector<uint8_t>{0x23, 0x12, 0x30, 0x02, 0x00, 0x59, 0x58}), write.received);
    EXPECT_EQ((std::vector<uint8_t>{0x23, 0x12, 0x30, 0x02, 0x00, 0x59, 0x58}), transfers.back().sent);

    const Screen info = k.press(KEY_START);
    EXPECT_EQ("   30/12/2023  wkday:  2", line(info, INFO_DATE));
    EXPECT_EQ("   00:59:58", line(info, INFO_TIME));
}

// The editor loads the clock of the moment it opens, not what the
// information screen showed.
TEST(EditorRoundTrip, LoadReadsTheClockAfresh)
{
    Kestrin k(cartridge(Chip::Project, "POKEMON EMER", RECORD));
    k.refresh();
    k.session().project_chip()->set_datetime(bcd(30, 6, 15, 6, 8, 7, 6));
    const Screen s = k.press(KEY_SELECT);
    EXPECT_EQ("  15 / 06 / 2030  wkd: 6", line(s, EDIT_DATE));
    EXPECT_EQ("  08 : 07 : 06", line(s, EDIT_TIME));
}

// mGBA 0.10.1 parses a date-time write and then ignores it: its clock keeps
// its own time, the read-back shows it, and the screen says the clock was
// not updated.
TEST(EditorRoundTrip, MgbaClockIgnoresTheWrite)
{
    Kestrin k(cartridge(Chip::Mgba, "POKEMON EMER", RECORD));
    k.refresh();
    k.press(KEY_SELECT);
    k.press(KEY_DOWN);
    EXPECT_EQ(text(not_updated_screen("   31/12/2024  23:59:58")), text(k.press(KEY_START)));
    EXPECT_EQ("   31/12/2024  wkday:  2", line(k.press(KEY_START), INFO_DATE));
}

// A cartridge without a clock, SELECT before any refresh: the status byte
// is still 0, so the main state lets the editor open, and its load finds
// that no clock answers (every byte 0x00). That frame shows the
// information screen as a refresh would, and nothing is written; SELECT
// is then refused, as after any reading from no clock.
TEST(EditorRoundTrip, NoClockSelectBeforeAnyRefreshShowsTheInformationScreen)
{
    Kestrin k(cartridge(Chip::None, "ADVANCE WARS", RECORD));
    EXPECT_EQ(text(no_clock_screen("   ADVANCE WARS")), text(k.press(KEY_SELECT)));
    EXPECT_EQ(refresh_accesses(), tokens(k.take_accesses()));
    k.press(KEY_SELECT);
    k.press(KEY_START | KEY_UP);
    k.session().run_frames(2);
    EXPECT_EQ(text(no_clock_screen("   ADVANCE WARS")), text(k.screen()));
    EXPECT_EQ(refresh_accesses(), tokens(k.take_accesses())) << "START refreshes; nothing else";
}

// After a battery change the chip reads 0x82: the power flag, 12-hour mode.
// The first START shows the flag and clears it; the second shows the clock
// in 12-hour mode; the save resets it as the games do, switches it to
// 24-hour mode with exactly the games' status 0x40 (IntFE cleared) and
// writes the record, and the next START shows both.
TEST(EditorRoundTrip, ClockAfterABatteryChange)
{
    Kestrin k(cartridge(Chip::Project, "POKEMON RUBY", bcd(0, 1, 1, 6, 0, 0, 0),
                        chip_model::STATUS_BATTERY_CHANGED));
    const Screen first = k.refresh();
    EXPECT_EQ(" Power flag raised!", line(first, INFO_POWER_WARNING));
    EXPECT_EQ(" Power: 1  12/24: 0  IntAE: 0", line(first, INFO_FLAGS_1));
    EXPECT_EQ(" IntME: 0  IntFE: 1", line(first, INFO_FLAGS_2));
    const Screen second = k.refresh();
    EXPECT_EQ("   01/01/2000  wkday:  6", line(second, INFO_DATE));
    EXPECT_EQ(" Power: 0  12/24: 0  IntAE: 0", line(second, INFO_FLAGS_1));
    EXPECT_EQ(" Press SELECT to edit.", line(second, INFO_EDIT_HINT));

    k.press(KEY_SELECT);
    for (uint16_t key : {KEY_UP, KEY_RIGHT, KEY_RIGHT, KEY_RIGHT, KEY_RIGHT})
        k.press(key);  // day 2, cursor on the hour
    for (int i = 0; i < 15; ++i)
        k.press(KEY_UP);  // hour 15
    const Screen edited = k.screen();
    EXPECT_EQ("  02 / 01 / 2000  wkd: 6", line(edited, EDIT_DATE));
    EXPECT_EQ("  15 : 00 : 00", line(edited, EDIT_TIME));
    k.take_accesses();

    EXPECT_EQ(text(clock_updated_screen()), text(k.press(KEY_START)));
    const chip_model::DateTime sent = bcd(0, 1, 2, 6, 15, 0, 0);
    EXPECT_EQ(save_accesses(sent, true) + refresh_accesses(), tokens(k.take_accesses()));
    EXPECT_EQ(0x40, k.session().project_chip()->status());

    const Screen after = k.refresh();
    EXPECT_EQ("   02/01/2000  wkday:  6", line(after, INFO_DATE));
    EXPECT_EQ("   15:00:00", line(after, INFO_TIME));
    EXPECT_EQ(" Power: 0  12/24: 1  IntAE: 0", line(after, INFO_FLAGS_1));
    EXPECT_EQ(" IntME: 0  IntFE: 0", line(after, INFO_FLAGS_2));
}

// A chip in 12-hour mode at 9 pm: the information screen and the editor
// show 21, and a save without a change keeps 21:xx.
TEST(EditorRoundTrip, TwelveHourClockAtNinePm)
{
    Kestrin k(cartridge(Chip::Project, "POKEMON EMER", bcd(24, 6, 15, 6, 21, 30, 0), 0x00));
    EXPECT_EQ(0x89, k.session().project_chip()->datetime()[4]) << "9 pm in 12-hour mode";
    EXPECT_EQ("   21:30:00", line(k.refresh(), INFO_TIME));
    EXPECT_EQ("  21 : 30 : 00", line(k.press(KEY_SELECT), EDIT_TIME));
    EXPECT_EQ(" Clock updated.", line(k.press(KEY_START), RESULT));
    EXPECT_EQ(0x40, k.session().project_chip()->status());
    const Screen after = k.refresh();
    EXPECT_EQ("   15/06/2024  wkday:  6", line(after, INFO_DATE));
    EXPECT_EQ("   21:30:00", line(after, INFO_TIME));
}

// The cartridge changes between the editor's load and the save (here the
// chip behind the port is put into a battery-change state, as a swap to
// such a cartridge would leave it): the save reads the status afresh,
// resets the new clock and switches it to 24-hour mode, and it takes the
// write.
TEST(EditorRoundTrip, CartridgeChangedBeforeTheSave)
{
    Kestrin k(cartridge(Chip::Project, "POKEMON EMER", RECORD));
    k.press(KEY_SELECT);
    k.session().project_chip()->power_on_after_battery_change();
    k.take_accesses();
    EXPECT_EQ(text(clock_updated_screen()), text(k.press(KEY_START)));
    EXPECT_EQ(save_accesses(RECORD, true) + refresh_accesses(), tokens(k.take_accesses()));
    EXPECT_EQ("   31/12/2024  wkday:  2", line(k.refresh(), INFO_DATE));
}

}  // namespace
}  // namespace e2e
