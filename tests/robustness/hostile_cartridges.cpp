#include "hostile_cartridges.h"

#include "cart_title.h"

namespace robustness {

namespace {

using chip_model::ClockChipModel;
using chip_model::DateTime;

// ---- what the chip answers ----

// Every status read gets `status`, every date-time read `bcd`, whatever the
// chip's own registers hold.
ClockChipModel::ReplyFilter answer(uint8_t status, const DateTime &bcd)
{
    return [status, bcd](uint8_t command, std::vector<uint8_t> &reply) {
        if (command == CMD_STATUS_READ)
            reply = {status};
        else if (command == CMD_DATETIME_READ)
            reply.assign(bcd.begin(), bcd.end());
    };
}

// Every byte of every reply is `byte`.
ClockChipModel::ReplyFilter answer_all(uint8_t byte)
{
    return [byte](uint8_t, std::vector<uint8_t> &reply) {
        for (uint8_t &b : reply)
            b = byte;
    };
}

CartSpec cart(const std::string &title, ClockChipModel::ReplyFilter filter = nullptr)
{
    CartSpec c;
    c.title = chip_model::make_title(title);
    c.filter = std::move(filter);
    return c;
}

CartSpec cart_bytes(const chip_model::CartTitle &title)
{
    CartSpec c;
    c.title = title;
    return c;
}

CartSpec empty_slot()
{
    CartSpec c;
    c.slot = chip_model::SlotKind::Empty;
    return c;
}

// A cartridge without a clock whose ROM holds this halfword under the port.
CartSpec without_clock(const std::string &title, uint16_t rom_at_port)
{
    CartSpec c = cart(title);
    c.slot = chip_model::SlotKind::NoClock;
    c.rom_at_port = rom_at_port;
    return c;
}

// ---- the screens, their changing lines given as text ----

Expect info(const std::string &title_row, const char *date, const char *time, const Flags &flags = FLAGS_24H)
{
    return {Expect::Exactly, information_screen(title_row, date, time, flags)};
}

// A reading from no clock: no date, no flags, no SELECT line.
Expect no_clock(const std::string &title_row)
{
    return {Expect::Exactly, no_clock_screen(title_row)};
}

Expect info_power(const std::string &title_row, const Flags &flags)
{
    return {Expect::Exactly, power_warning_screen(title_row, flags)};
}

// The editor; `problem`: the line that says why its date is none.
Expect edit(const char *date, const char *time, int field, const std::string &problem = "")
{
    return {Expect::Exactly, editor_screen(date, time, field, problem)};
}

Expect start_screen()
{
    return {Expect::StartScreen, {}};
}

Expect clock_updated()
{
    return {Expect::Exactly, clock_updated_screen()};
}

// A save that the clock did not keep, with the line that shows what it read
// back.
Expect not_updated(const char *read_back)
{
    return {Expect::Exactly, not_updated_screen(read_back)};
}

// The chip's own answer at power-on in the title cases (see CartSpec).
const char *const DATE = "   15/06/2024  wkday:  6";
const char *const TIME = "   12:34:56";

}  // namespace

std::vector<HostileCase> hostile_cases()
{
    const uint16_t START = KEY_START, SELECT = KEY_SELECT, UP = KEY_UP, DOWN = KEY_DOWN,
                   LEFT = KEY_LEFT, RIGHT = KEY_RIGHT;
    std::vector<HostileCase> cases;

    // An empty slot reads open bus: the title field gives 'P' then 0, and the
    // data line reads high at every sample (status and record all 0xFF): no
    // clock answers, and SELECT is refused.
    cases.push_back({"no_cartridge",
                     empty_slot(),
                     {{START, no_clock("   P")}, {START, no_clock("   P")}, {SELECT, no_clock("   P")}},
                     State::Main,
                     {}});
    // Before any START nothing has been read, so SELECT opens the editor:
    // its load finds seven 0xFF bytes, no clock, and shows the information
    // screen instead. Nothing is written, and SELECT is refused from then on.
    cases.push_back({"no_cartridge_editor_first",
                     empty_slot(),
                     {{SELECT, no_clock("   P")}, {SELECT, no_clock("   P")}, {START, no_clock("   P")}},
                     State::Main,
                     {}});

    // A cartridge without a clock: every read gives the ROM's halfword under
    // the port, so every bit is its bit 1: all 0x00, or all 0xFF.
    cases.push_back({"no_clock_rom_bit_1_clear",
                     without_clock("ADVANCE WARS", 0xE59D),
                     {{START, no_clock("   ADVANCE WARS")},
                      {SELECT, no_clock("   ADVANCE WARS")},
                      {START, no_clock("   ADVANCE WARS")}},
                     State::Main,
                     {}});
    cases.push_back({"no_clock_rom_bit_1_set",
                     without_clock("ADVANCE WARS", 0x0002),
                     {{START, no_clock("   ADVANCE WARS")}, {SELECT, no_clock("   ADVANCE WARS")}},
                     State::Main,
                     {}});
    // SELECT before any refresh opens the editor, whose load finds the ROM's
    // zeros: no clock, so the information screen, and no key of that frame
    // or after writes anything.
    cases.push_back({"no_clock_editor_first",
                     without_clock("ADVANCE WARS", 0x0000),
                     {{SELECT, no_clock("   ADVANCE WARS")},
                      {UP, no_clock("   ADVANCE WARS")},
                      {START, no_clock("   ADVANCE WARS")},
                      {SELECT, no_clock("   ADVANCE WARS")}},
                     State::Main,
                     {}});

    cases.push_back({"chip_answers_all_ones",
                     cart("POKEMON EMER", answer_all(0xFF)),
                     {{START, no_clock("   POKEMON EMER")},
                      {START, no_clock("   POKEMON EMER")},
                      {SELECT, no_clock("   POKEMON EMER")}},
                     State::Main,
                     {}});
    // The editor's load is a reading too, and finds no clock: the
    // information screen says so, and SELECT no longer opens the editor.
    cases.push_back({"chip_answers_all_ones_editor_first",
                     cart("POKEMON EMER", answer_all(0xFF)),
                     {{SELECT, no_clock("   POKEMON EMER")},
                      {SELECT, no_clock("   POKEMON EMER")},
                      {START, no_clock("   POKEMON EMER")}},
                     State::Main,
                     {}});
    // The power flag with a record of all ones is a clock that lost power.
    cases.push_back({"power_flag_and_a_record_of_all_ones",
                     cart("POKEMON EMER", answer(0xC0, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF})),
                     {{START, info_power("   POKEMON EMER", {" Power: 1  12/24: 1  IntAE: 0", " IntME: 0  IntFE: 0"})},
                      {SELECT, info_power("   POKEMON EMER", {" Power: 1  12/24: 1  IntAE: 0", " IntME: 0  IntFE: 0"})}},
                     State::Main,
                     {}});
    // Before any refresh SELECT opens the editor, whose load finds the power
    // flag: the warning as a refresh shows it, and nothing is written; the
    // chip answers the flag still, so SELECT stays refused.
    cases.push_back({"power_flag_editor_first",
                     cart("POKEMON EMER", answer(0xC0, {0x24, 0x06, 0x15, 0x06, 0x12, 0x34, 0x56})),
                     {{SELECT, info_power("   POKEMON EMER", {" Power: 1  12/24: 1  IntAE: 0", " IntME: 0  IntFE: 0"})},
                      {UP, info_power("   POKEMON EMER", {" Power: 1  12/24: 1  IntAE: 0", " IntME: 0  IntFE: 0"})},
                      {SELECT, info_power("   POKEMON EMER", {" Power: 1  12/24: 1  IntAE: 0", " IntME: 0  IntFE: 0"})},
                      {START, info_power("   POKEMON EMER", {" Power: 1  12/24: 1  IntAE: 0", " IntME: 0  IntFE: 0"})}},
                     State::Main,
                     {}});
    // All zeros is no clock.
    cases.push_back({"chip_answers_all_zeros",
                     cart("POKEMON EMER", answer_all(0x00)),
                     {{START, no_clock("   POKEMON EMER")},
                      {SELECT, no_clock("   POKEMON EMER")}},
                     State::Main,
                     {}});
    // Status 0x00 with a record of zeros but for the second is a clock (in
    // 12-hour mode): shown as read, and the editor opens, on month 0.
    cases.push_back({"status_0_and_zeros_but_the_second",
                     cart("POKEMON EMER", answer(0x00, {0, 0, 0, 0, 0, 0, 0x01})),
                     {{START, info("   POKEMON EMER", "   00/00/2000  wkday:  0", "   00:00:01", FLAGS_NONE)},
                      {SELECT, edit("  00 / 00 / 2000  wkd: 0", "  00 : 00 : 01", FIELD_DAY, NO_SUCH_MONTH)},
                      {START, edit("  00 / 00 / 2000  wkd: 0", "  00 : 00 : 01", FIELD_DAY, NO_SUCH_MONTH)},
                      {SELECT, start_screen()}},
                     State::Main,
                     {}});
    // Opened before any reading, the editor's load finds the zeros: no clock.
    cases.push_back({"chip_answers_all_zeros_editor_first",
                     cart("POKEMON EMER", answer_all(0x00)),
                     {{SELECT, no_clock("   POKEMON EMER")},
                      {RIGHT, no_clock("   POKEMON EMER")},
                      {SELECT, no_clock("   POKEMON EMER")}},
                     State::Main,
                     {}});

    // Digits above 9 count with their value on the information screen; the
    // editor loads a value above its field's top as the top.
    cases.push_back({"bad_low_digit_in_every_field",
                     cart("POKEMON EMER", answer(0x40, {0x9A, 0x1B, 0x2C, 0x0D, 0x1E, 0x5F, 0x4A})),
                     {{START, info("   POKEMON EMER", "   32/21/2100  wkday:  13", "   24:65:50")},
                      {SELECT, edit("  31 / 12 / 2099  wkd: 6", "  23 : 59 : 50", FIELD_DAY)},
                      {UP, edit("  01 / 12 / 2099  wkd: 6", "  23 : 59 : 50", FIELD_DAY)},
                      {RIGHT, edit("  01 / 12 / 2099  wkd: 6", "  23 : 59 : 50", FIELD_MONTH)},
                      {DOWN, edit("  01 / 11 / 2099  wkd: 6", "  23 : 59 : 50", FIELD_MONTH)},
                      {UP, edit("  01 / 12 / 2099  wkd: 6", "  23 : 59 : 50", FIELD_MONTH)},
                      {LEFT, edit("  01 / 12 / 2099  wkd: 6", "  23 : 59 : 50", FIELD_DAY)},
                      {DOWN, edit("  31 / 12 / 2099  wkd: 6", "  23 : 59 : 50", FIELD_DAY)},
                      {SELECT, start_screen()}},
                     State::Main,
                     {}});
    // The day and hour lose their flag bits before their high digit counts,
    // so only the other five can show three digits.
    cases.push_back({"bad_high_digit_in_every_field_then_save",
                     cart("POKEMON EMER", answer(0x40, {0xA5, 0xC1, 0xF9, 0xE0, 0xF9, 0xB2, 0xF0})),
                     {{START, info("   POKEMON EMER", "   39/121/2105  wkday:  140", "   39:112:150")},
                      {SELECT, edit("  31 / 12 / 2099  wkd: 6", "  23 : 59 : 59", FIELD_DAY)},
                      {RIGHT, edit("  31 / 12 / 2099  wkd: 6", "  23 : 59 : 59", FIELD_MONTH)},
                      {RIGHT, edit("  31 / 12 / 2099  wkd: 6", "  23 : 59 : 59", FIELD_YEAR)},
                      {RIGHT, edit("  31 / 12 / 2099  wkd: 6", "  23 : 59 : 59", FIELD_WEEKDAY)},
                      {UP, edit("  31 / 12 / 2099  wkd: 0", "  23 : 59 : 59", FIELD_WEEKDAY)},
                      {START, not_updated("   39/121/2105  39:112:150")}},
                     State::Main,
                     {{0x99, 0x12, 0x31, 0x00, 0x23, 0x59, 0x59}}});

    // Flag bits 7-6 of day and hour are not digits, and a save does not
    // write them back.
    cases.push_back({"day_and_hour_with_bits_7_6_set_then_save",
                     cart("POKEMON EMER", answer(0x40, {0x24, 0x12, 0xF1, 0x06, 0xE3, 0x59, 0x58})),
                     {{START, info("   POKEMON EMER", "   31/12/2024  wkday:  6", "   23:59:58")},
                      {SELECT, edit("  31 / 12 / 2024  wkd: 6", "  23 : 59 : 58", FIELD_DAY)},
                      {UP, edit("  01 / 12 / 2024  wkd: 6", "  23 : 59 : 58", FIELD_DAY)},
                      {START, not_updated("   31/12/2024  23:59:58")}},
                     State::Main,
                     {{0x24, 0x12, 0x01, 0x06, 0x23, 0x59, 0x58}}});
    cases.push_back({"day_with_bit_6_hour_with_bit_7",
                     cart("POKEMON EMER", answer(0x40, {0x23, 0x02, 0x45, 0x03, 0x92, 0x00, 0x09})),
                     {{START, info("   POKEMON EMER", "   05/02/2023  wkday:  3", "   12:00:09")},
                      {SELECT, edit("  05 / 02 / 2023  wkd: 3", "  12 : 00 : 09", FIELD_DAY)},
                      {SELECT, start_screen()}},
                     State::Main,
                     {}});

    // Month 0: no calendar has it, so START does nothing; the day keys do
    // nothing either; DOWN on the month gives 12. After a refresh the editor
    // loads month 0 again, at the field it was left on, and UP gives 1.
    cases.push_back({"month_0",
                     cart("POKEMON EMER", answer(0x40, {0x24, 0x00, 0x15, 0x03, 0x10, 0x20, 0x30})),
                     {{SELECT, edit("  15 / 00 / 2024  wkd: 3", "  10 : 20 : 30", FIELD_DAY, NO_SUCH_MONTH)},
                      {UP, edit("  15 / 00 / 2024  wkd: 3", "  10 : 20 : 30", FIELD_DAY, NO_SUCH_MONTH)},
                      {DOWN, edit("  15 / 00 / 2024  wkd: 3", "  10 : 20 : 30", FIELD_DAY, NO_SUCH_MONTH)},
                      {START, edit("  15 / 00 / 2024  wkd: 3", "  10 : 20 : 30", FIELD_DAY, NO_SUCH_MONTH)},
                      {RIGHT, edit("  15 / 00 / 2024  wkd: 3", "  10 : 20 : 30", FIELD_MONTH, NO_SUCH_MONTH)},
                      {DOWN, edit("  15 / 12 / 2024  wkd: 3", "  10 : 20 : 30", FIELD_MONTH)},
                      {SELECT, start_screen()},
                      {START, info("   POKEMON EMER", "   15/00/2024  wkday:  3", "   10:20:30")},
                      {SELECT, edit("  15 / 00 / 2024  wkd: 3", "  10 : 20 : 30", FIELD_MONTH, NO_SUCH_MONTH)},
                      {UP, edit("  15 / 01 / 2024  wkd: 3", "  10 : 20 : 30", FIELD_MONTH)},
                      {SELECT, start_screen()}},
                     State::Main,
                     {}});
    // Months 13 to 15 are loaded as 12, so the day has December's length.
    cases.push_back({"month_13",
                     cart("POKEMON EMER", answer(0x40, {0x24, 0x13, 0x31, 0x01, 0x08, 0x00, 0x00})),
                     {{SELECT, edit("  31 / 12 / 2024  wkd: 1", "  08 : 00 : 00", FIELD_DAY)},
                      {DOWN, edit("  30 / 12 / 2024  wkd: 1", "  08 : 00 : 00", FIELD_DAY)},
                      {RIGHT, edit("  30 / 12 / 2024  wkd: 1", "  08 : 00 : 00", FIELD_MONTH)},
                      {UP, edit("  30 / 01 / 2024  wkd: 1", "  08 : 00 : 00", FIELD_MONTH)},
                      {LEFT, edit("  30 / 01 / 2024  wkd: 1", "  08 : 00 : 00", FIELD_DAY)},
                      {DOWN, edit("  29 / 01 / 2024  wkd: 1", "  08 : 00 : 00", FIELD_DAY)},
                      {SELECT, start_screen()}},
                     State::Main,
                     {}});
    cases.push_back({"month_14",
                     cart("POKEMON EMER", answer(0x40, {0x24, 0x14, 0x10, 0x01, 0x08, 0x00, 0x00})),
                     {{SELECT, edit("  10 / 12 / 2024  wkd: 1", "  08 : 00 : 00", FIELD_DAY)},
                      {UP, edit("  11 / 12 / 2024  wkd: 1", "  08 : 00 : 00", FIELD_DAY)},
                      {RIGHT, edit("  11 / 12 / 2024  wkd: 1", "  08 : 00 : 00", FIELD_MONTH)},
                      {DOWN, edit("  11 / 11 / 2024  wkd: 1", "  08 : 00 : 00", FIELD_MONTH)},
                      {DOWN, edit("  11 / 10 / 2024  wkd: 1", "  08 : 00 : 00", FIELD_MONTH)},
                      {SELECT, start_screen()}},
                     State::Main,
                     {}});
    cases.push_back({"month_15",
                     cart("POKEMON EMER", answer(0x40, {0x24, 0x15, 0x10, 0x01, 0x08, 0x00, 0x00})),
                     {{START, info("   POKEMON EMER", "   10/15/2024  wkday:  1", "   08:00:00")},
                      {SELECT, edit("  10 / 12 / 2024  wkd: 1", "  08 : 00 : 00", FIELD_DAY)},
                      {UP, edit("  11 / 12 / 2024  wkd: 1", "  08 : 00 : 00", FIELD_DAY)},
                      {RIGHT, edit("  11 / 12 / 2024  wkd: 1", "  08 : 00 : 00", FIELD_MONTH)},
                      {UP, edit("  11 / 01 / 2024  wkd: 1", "  08 : 00 : 00", FIELD_MONTH)},
                      {SELECT, start_screen()}},
                     State::Main,
                     {}});
    // 0x0F is 15 with a digit that is not BCD.
    cases.push_back({"month_0x0F",
                     cart("POKEMON EMER", answer(0x40, {0x24, 0x0F, 0x10, 0x01, 0x08, 0x00, 0x00})),
                     {{START, info("   POKEMON EMER", "   10/15/2024  wkday:  1", "   08:00:00")},
                      {SELECT, edit("  10 / 12 / 2024  wkd: 1", "  08 : 00 : 00", FIELD_DAY)},
                      {RIGHT, edit("  10 / 12 / 2024  wkd: 1", "  08 : 00 : 00", FIELD_MONTH)},
                      {DOWN, edit("  10 / 11 / 2024  wkd: 1", "  08 : 00 : 00", FIELD_MONTH)},
                      {SELECT, start_screen()}},
                     State::Main,
                     {}});

    // Day 0: every editor frame loads again, so a change to another field is
    // undone at once; DOWN on the day gives the month's length (April: 30)
    // and ends the loading. After a refresh it loads day 0 again (START does
    // nothing then), and UP gives 1; that record is saved.
    cases.push_back({"day_0_reloads_until_the_day_is_set",
                     cart("POKEMON EMER", answer(0x40, {0x24, 0x04, 0x00, 0x02, 0x08, 0x30, 0x00})),
                     {{START, info("   POKEMON EMER", "   00/04/2024  wkday:  2", "   08:30:00")},
                      {SELECT, edit("  00 / 04 / 2024  wkd: 2", "  08 : 30 : 00", FIELD_DAY, NO_SUCH_DAY)},
                      {RIGHT, edit("  00 / 04 / 2024  wkd: 2", "  08 : 30 : 00", FIELD_MONTH, NO_SUCH_DAY)},
                      {UP, edit("  00 / 04 / 2024  wkd: 2", "  08 : 30 : 00", FIELD_MONTH, NO_SUCH_DAY)},
                      {LEFT, edit("  00 / 04 / 2024  wkd: 2", "  08 : 30 : 00", FIELD_DAY, NO_SUCH_DAY)},
                      {DOWN, edit("  30 / 04 / 2024  wkd: 2", "  08 : 30 : 00", FIELD_DAY)},
                      {RIGHT, edit("  30 / 04 / 2024  wkd: 2", "  08 : 30 : 00", FIELD_MONTH)},
                      {UP, edit("  30 / 05 / 2024  wkd: 2", "  08 : 30 : 00", FIELD_MONTH)},
                      {SELECT, start_screen()},
                      {START, info("   POKEMON EMER", "   00/04/2024  wkday:  2", "   08:30:00")},
                      {SELECT, edit("  00 / 04 / 2024  wkd: 2", "  08 : 30 : 00", FIELD_MONTH, NO_SUCH_DAY)},
                      {LEFT, edit("  00 / 04 / 2024  wkd: 2", "  08 : 30 : 00", FIELD_DAY, NO_SUCH_DAY)},
                      {START, edit("  00 / 04 / 2024  wkd: 2", "  08 : 30 : 00", FIELD_DAY, NO_SUCH_DAY)},
                      {UP, edit("  01 / 04 / 2024  wkd: 2", "  08 : 30 : 00", FIELD_DAY)},
                      {START, not_updated("   00/04/2024  08:30:00")}},
                     State::Main,
                     {{0x24, 0x04, 0x01, 0x02, 0x08, 0x30, 0x00}}});
    // Only the flag bits set: still day 0 once they are cleared.
    cases.push_back({"day_0xC0_is_day_0",
                     cart("POKEMON EMER", answer(0x40, {0x99, 0x12, 0xC0, 0x06, 0x23, 0x59, 0x59})),
                     {{START, info("   POKEMON EMER", "   00/12/2099  wkday:  6", "   23:59:59")},
                      {SELECT, edit("  00 / 12 / 2099  wkd: 6", "  23 : 59 : 59", FIELD_DAY, NO_SUCH_DAY)},
                      {UP, edit("  01 / 12 / 2099  wkd: 6", "  23 : 59 : 59", FIELD_DAY)},
                      {SELECT, start_screen()}},
                     State::Main,
                     {}});

    // ---- saves that the chip keeps (its own answers) ----
    cases.push_back({"save_kept_by_the_chip",
                     cart("POKEMON EMER"),
                     {{START, info("   POKEMON EMER", DATE, TIME)},
                      {SELECT, edit("  15 / 06 / 2024  wkd: 6", "  12 : 34 : 56", FIELD_DAY)},
                      {UP, edit("  16 / 06 / 2024  wkd: 6", "  12 : 34 : 56", FIELD_DAY)},
                      {START, clock_updated()},
                      {START, info("   POKEMON EMER", "   16/06/2024  wkday:  6", TIME)}},
                     State::Main,
                     {{0x24, 0x06, 0x16, 0x06, 0x12, 0x34, 0x56}}});
    // A clock in 12-hour mode is reset by the save, as the games reset it,
    // and switched to 24-hour mode with exactly the games' status 0x40: its
    // interrupt bit is cleared (9 am reads the same in both modes).
    CartSpec twelve_hour = cart("POKEMON RUBY");
    twelve_hour.status = 0x02;
    twelve_hour.datetime[4] = 0x09;
    cases.push_back({"save_switches_a_12_hour_clock",
                     twelve_hour,
                     {{START, info("   POKEMON RUBY", DATE, "   09:34:56",
                                   {" Power: 0  12/24: 0  IntAE: 0", " IntME: 0  IntFE: 1"})},
                      {SELECT, edit("  15 / 06 / 2024  wkd: 6", "  09 : 34 : 56", FIELD_DAY)},
                      {START, clock_updated()},
                      {START, info("   POKEMON RUBY", DATE, "   09:34:56",
                                   {" Power: 0  12/24: 1  IntAE: 0", " IntME: 0  IntFE: 0"})}},
                     State::Main,
                     {{0x24, 0x06, 0x15, 0x06, 0x09, 0x34, 0x56}}});

    // A chip in test mode: bit 7 of its second set (0x85 reads as 85 on the
    // information screen). The editor loads 59, and the save resets the
    // chip and clears the flag.
    CartSpec test_mode = cart("POKEMON EMER");
    test_mode.datetime[6] = 0x85;
    cases.push_back({"second_in_test_mode_then_save",
                     test_mode,
                     {{START, info("   POKEMON EMER", DATE, "   12:34:85")},
                      {SELECT, edit("  15 / 06 / 2024  wkd: 6", "  12 : 34 : 59", FIELD_DAY)},
                      {START, clock_updated()},
                      {START, info("   POKEMON EMER", DATE, "   12:34:59")}},
                     State::Main,
                     {{0x24, 0x06, 0x15, 0x06, 0x12, 0x34, 0x59}}});

    // ---- titles (the chip answers its own, valid date and time) ----
    cases.push_back({"title_of_12_printable_characters",
                     cart("POKEMON EMER"),
                     {{START, info("   POKEMON EMER", DATE, TIME)}},
                     State::Main,
                     {}});
    // A 0 byte ends the title, wherever it stands.
    cases.push_back({"title_with_0_bytes",
                     cart_bytes({'P', 'O', 'K', 0, 'E', 'M', 'O', 'N', 0, 0, 'R', 'S'}),
                     {{START, info("   POK", DATE, TIME)}},
                     State::Main,
                     {}});
    cases.push_back({"title_starting_with_a_0_byte",
                     cart_bytes({0, 'P', 'O', 'K', 'E', 'M', 'O', 'N', ' ', 'R', 'U', 'B'}),
                     {{START, info("   ", DATE, TIME)}},
                     State::Main,
                     {}});
    // Bytes 10 to 13 each start a new line: the lines below move down four
    // rows; the date and time make the screen scroll up by two. The editor
    // clears it all.
    cases.push_back({"title_with_line_feed_bytes_10_to_13",
                     cart_bytes({'A', 'B', 10, 'C', 'D', 11, 'E', 'F', 12, 'G', 'H', 13}),
                     {{START, info("   AB\nCD\nEF\nGH\n", DATE, TIME)},
                      {SELECT, edit("  15 / 06 / 2024  wkd: 6", "  12 : 34 : 56", FIELD_DAY)}},
                     State::Edit,
                     {},
                     false});
    // ESC from the title is drawn, never taken for the start of a clear.
    cases.push_back({"title_with_escape_and_clear_sequence",
                     cart_bytes({0x1B, '[', '2', 'J', 'P', 'O', 'K', 'E', 'M', 'O', 'N', 0x1B}),
                     {{START, info("   \x7f[2JPOKEMON\x7f", DATE, TIME)}},
                     State::Main,
                     {}});
    // Bytes 0x80 and above, DEL and control bytes other than 10 to 13: one
    // placeholder cell each.
    cases.push_back({"title_with_bytes_0x80_and_above",
                     cart_bytes({0x80, 0xFF, 'P', 0xE9, 0x7F, 0x01, 0x09, 0x1F, 'A', 0xA0, 0xC3, 0x9B}),
                     {{START, info("   \x7f\x7fP\x7f\x7f\x7f\x7f\x7f" "A\x7f\x7f\x7f", DATE, TIME)}},
                     State::Main,
                     {}});
    return cases;
}

void PrintTo(const HostileCase &c, std::ostream *out)
{
    *out << c.name;
}

}  // namespace robustness
