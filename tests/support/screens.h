// The screens of Kestrin as the user sees them, 30 x 20 cells: each screen
// and its rows defined once here, for the host, emulator and robustness
// tests, with a compact grid for the screens a test writes out, and checks
// that hold whatever the clock answered.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace screens {

constexpr int SCREEN_COLUMNS = 30;
constexpr int SCREEN_ROWS = 20;
// A cell drawn with the placeholder glyph (a byte that is not printable).
constexpr char PLACEHOLDER = '\x7f';

// Every row exactly SCREEN_COLUMNS characters, blanks included.
using Screen = std::array<std::string, SCREEN_ROWS>;

// ---- grids ----

// Rows given as text, each padded with blanks to the full width; missing rows
// are blank. Rows longer than the screen are kept, so they cannot match.
Screen screen_of(const std::array<std::string, SCREEN_ROWS> &rows);
// A grid from text, one line per row from row 0 (so a raw literal that
// opens with a line feed has a blank row 0, as every screen of Kestrin
// has), each padded with blanks to 30 columns, blank rows below to row 19.
Screen grid(const std::string &text);
// The screen as text, one line per row with trailing blanks cut, for
// comparisons whose failure shows the two screens line by line.
std::string text(const Screen &screen);
// One row, trailing blanks cut.
std::string line(const Screen &screen, int row);
// The rows joined by line feeds, trailing blanks cut; the placeholder shown
// as '#', for messages.
std::string printable(const Screen &screen);
// Both screens side by side, with the rows that differ marked.
std::string side_by_side(const Screen &expected, const Screen &actual);

// ---- the rows of each screen ----

// The heading and its rule, on the start, information and editor screens.
constexpr int ROW_HEADING = 1, ROW_RULE = 2;

constexpr int START_STEP_1 = 4, START_STEP_2 = 5, START_STEP_3 = 6;
// The credit footer: the program's own words, in a fixed layout (one blank
// first, under 29 characters).
constexpr int START_CREDIT_1 = 17, START_CREDIT_2 = 18;

// The information screen, for a title that takes one row (every line feed
// in the title moves the rows below it down one).
constexpr int INFO_CART_LABEL = 4, INFO_TITLE = 5;
constexpr int INFO_DATE_LABEL = 7, INFO_DATE = 8, INFO_TIME_LABEL = 9, INFO_TIME = 10;
// With the power flag raised, the warning stands in place of the date and
// time lines.
constexpr int INFO_POWER_WARNING = 7, INFO_BATTERY_DEAD = 9;
// When no clock answers, its message stands there instead, and neither the
// flags nor the SELECT line show.
constexpr int INFO_NO_CLOCK = 7, INFO_NO_CLOCK_HINT_1 = 9, INFO_NO_CLOCK_HINT_2 = 10;
constexpr int INFO_FLAGS_1 = 11, INFO_FLAGS_2 = 12;
constexpr int INFO_REFRESH_HINT = 15, INFO_EDIT_HINT = 17;

// The editor: a marker line above and below each value line.
constexpr int EDIT_DATE_LABEL = 4, EDIT_DATE_MARKS_ABOVE = 6, EDIT_DATE = 7, EDIT_DATE_MARKS_BELOW = 8;
constexpr int EDIT_TIME_LABEL = 10, EDIT_TIME_MARKS_ABOVE = 12, EDIT_TIME = 13, EDIT_TIME_MARKS_BELOW = 14;
constexpr int EDIT_SAVE_HINT = 16;
// Below the hint, while the date is no calendar date (START then does
// nothing): why.
constexpr int EDIT_DATE_PROBLEM = 18;
inline const std::string NO_SUCH_MONTH = " No such month.";
inline const std::string NO_SUCH_DAY = " No such day in this month.";

// A save's result: "Clock updated." or "Clock NOT updated." with what the
// clock reads back.
constexpr int RESULT = 1, RESULT_CONTINUE = 2, RESULT_READS_BACK = 4, RESULT_READ_BACK = 5;

// ---- the screens ----

// The start screen, with the two credit lines; by default the program's.
// (Inline, so that they are set up before a test's own constant screens.)
inline const std::array<std::string, 2> CREDITS = {" Reads & sets a cart's clock", " Runs from work RAM"};
Screen start_screen(const std::string &credit1 = CREDITS[0], const std::string &credit2 = CREDITS[1]);
// The DS build's start screen: the GBA's but for its steps, two on rows 4
// and 5 (the game stays in slot 2 from power-on), row 6 empty.
Screen ds_start_screen(const std::string &credit1 = CREDITS[0], const std::string &credit2 = CREDITS[1]);
// The credit lines of a start screen, if the rest of it is the start screen
// and they follow the footer's layout.
std::optional<std::array<std::string, 2>> start_screen_credits(const Screen &screen);

// The two lines of status flags as the information screen shows them.
struct Flags {
    std::string line1, line2;
};
inline const Flags FLAGS_24H{" Power: 0  12/24: 1  IntAE: 0", " IntME: 0  IntFE: 0"};   // status 0x40
inline const Flags FLAGS_NONE{" Power: 0  12/24: 0  IntAE: 0", " IntME: 0  IntFE: 0"};  // status 0x00
Flags flags_of(uint8_t status);  // the bits, as the hardware documentation names them

// The information screen with these rows as shown. `title` is the title's
// rows ("   POKEMON EMER"), one line feed between rows where the title holds
// line feeds: the rows below move down, and the console scrolls the top off
// when the last row goes past the bottom.
Screen information_screen(const std::string &title, const std::string &date, const std::string &time,
                          const Flags &flags = FLAGS_24H);
// The same with the power flag raised.
Screen power_warning_screen(const std::string &title, const Flags &flags);
// The same when no clock answers.
Screen no_clock_screen(const std::string &title);

// The editor with these value lines, the markers on this field, and the
// line that says why the date is none ("" for a calendar date).
Screen editor_screen(const std::string &date, const std::string &time, int field,
                     const std::string &date_problem = "");

Screen clock_updated_screen();
// A save that the clock did not keep, with the line that shows what it
// reads back ("   31/12/2024  23:59:58", "   Power flag raised!" or
// "   No clock answers.").
Screen not_updated_screen(const std::string &read_back);

// ---- checks that hold whatever the clock answered ----

constexpr uint8_t STATUS_POWER = 0x80;

// Whether a reading (the status byte and the record) came from no clock at
// all: every byte 0x00, or every byte 0xFF. No real chip sends either (it
// never holds month 00; 0xFF is not BCD).
bool no_clock_answered(uint8_t status, const std::array<uint8_t, 7> &bcd);

// Whether the screen is the information screen for a title of printable
// characters (up to its first 0 byte), the status byte and the clock-form
// record: its fixed lines as they stand, the date and time lines read back
// as numbers and compared with the record's values; for a reading from no
// clock, the message that says so. Otherwise the first difference goes to
// `problem`.
bool is_info_screen(const Screen &screen, const std::string &title, uint8_t status,
                    const std::array<uint8_t, 7> &bcd, std::string *problem);
// Whether the screen is the one of a save that the clock did not keep, with
// the status and the record that the save read back.
bool is_not_updated_screen(const Screen &screen, uint8_t status, const std::array<uint8_t, 7> &bcd,
                           std::string *problem);

// Values of the editor in binary, in the clock's record order (year, month,
// day, weekday, hour, minute, second).
using Record = std::array<uint8_t, 7>;
enum { YEAR = 0, MONTH = 1, DAY = 2, WEEKDAY = 3, HOUR = 4, MINUTE = 5, SECOND = 6 };
// Editor fields in cursor order (the program's edit_pos).
enum { FIELD_DAY, FIELD_MONTH, FIELD_YEAR, FIELD_WEEKDAY, FIELD_HOUR, FIELD_MINUTE, FIELD_SECOND,
       FIELDS };

// The line the editor shows below its hint for these values: NO_SUCH_MONTH
// for a month 0 or above 12, else NO_SUCH_DAY for a day 0 or past the
// month's length (February by year & 3), else "".
std::string date_problem_of(const Record &values);
// The editor with these values, the markers on this field, and that line.
Screen editor_screen(const Record &values, int field);

// What an edit screen shows, read back from the cells alone.
struct EditorReading {
    Record values{};
    int marked_field = -1;
    std::string date_problem;  // the line below the hint, "" if none
};
// The reading, or the first way in which the screen is not the editor's
// layout (fixed rows, digit positions, identical marker lines above and
// below, exactly one field's slot marked, no line or one of the two below
// the hint) in `problem`.
std::optional<EditorReading> read_editor(const Screen &screen, std::string *problem);

// Nothing beyond the last column that a line of the program may use (the
// console's column 29) nor on the bottom row: true if the text keeps in.
bool text_within_layout(const Screen &screen, std::string *problem);

// The value of a clock-form byte, as the hardware documentation defines the
// record: tens in the high nibble (a nibble above 9 counts with its value);
// day and hour without their flag bits 7-6; in 12-hour mode (status bit 6
// clear) the hour holds 0..11 and bit 7 adds 12.
int decoded_field(const std::array<uint8_t, 7> &bcd, int index, uint8_t status);

}  // namespace screens
