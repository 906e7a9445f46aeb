// The screens of Kestrin as the user sees them, 30 x 20 cells, and checks on
// them that hold whatever the clock answered.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace robustness {

constexpr int SCREEN_COLUMNS = 30;
constexpr int SCREEN_ROWS = 20;
// A cell drawn with the placeholder glyph (a byte that is not printable).
constexpr char PLACEHOLDER = '\x7f';

// Every row exactly SCREEN_COLUMNS characters, blanks included.
using Screen = std::array<std::string, SCREEN_ROWS>;

// Rows given as text, each padded with blanks to the full width; missing rows
// are blank. Rows longer than the screen are kept, so they cannot match.
Screen screen_of(const std::array<std::string, SCREEN_ROWS> &rows);
// From text with one row a line; trailing blanks and trailing lines may be
// left out.
Screen screen_from_text(const std::string &text);
// The rows joined by line feeds, trailing blanks cut; the placeholder shown
// as '#', for messages.
std::string printable(const Screen &screen);
// Both screens side by side, with the rows that differ marked.
std::string side_by_side(const Screen &expected, const Screen &actual);

// ---- the screens, from the values they show ----

constexpr uint8_t STATUS_POWER = 0x80;

// The start screen, with the two credit lines as the program draws them.
Screen start_screen(const std::string &credit1, const std::string &credit2);
// The credit lines of a start screen, if the rest of it is the start screen
// and they follow the footer's layout (one blank first, under 29 characters).
std::optional<std::array<std::string, 2>> start_screen_credits(const Screen &screen);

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

Screen clock_updated_screen();

// Values of the editor in binary, in the clock's record order (year, month,
// day, weekday, hour, minute, second).
using Record = std::array<uint8_t, 7>;
enum { YEAR = 0, MONTH = 1, DAY = 2, WEEKDAY = 3, HOUR = 4, MINUTE = 5, SECOND = 6 };
// Editor fields in cursor order.
enum { FIELD_DAY, FIELD_MONTH, FIELD_YEAR, FIELD_WEEKDAY, FIELD_HOUR, FIELD_MINUTE, FIELD_SECOND,
       FIELDS };

Screen editor_screen(const Record &values, int field);

// What an edit screen shows, read back from the cells alone.
struct EditorReading {
    Record values{};
    int marked_field = -1;
};
// The reading, or the first way in which the screen is not the editor's
// layout (fixed rows, digit positions, identical marker lines above and
// below, exactly one field's slot marked) in `problem`.
std::optional<EditorReading> read_editor(const Screen &screen, std::string *problem);

// Nothing beyond the last column that a line of the program may use (the
// console's column 29) nor on the bottom row: true if the text keeps in.
bool text_within_layout(const Screen &screen, std::string *problem);

// The value of a clock-form byte, as the hardware documentation defines the
// record: tens in the high nibble (a nibble above 9 counts with its value);
// day and hour without their flag bits 7-6; in 12-hour mode (status bit 6
// clear) the hour holds 0..11 and bit 7 adds 12.
int decoded_field(const std::array<uint8_t, 7> &bcd, int index, uint8_t status);

}  // namespace robustness
