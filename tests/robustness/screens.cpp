/*
 * Builds the screens the program is expected to draw, and reads values back off the ones it did
 * draw. Fixed screens are composed row by row and padded to full width, so that they compare
 * directly. Where a line shows the chip's values, the rows around it are compared as text, and its
 * numbers are parsed and matched with the decoded bytes. read_editor works the other way,
 * recovering the record and the marked field from a screen it knows nothing else about. Checks
 * that take a problem pointer accept null, and otherwise leave one reason there when they fail.
 */
#include "screens.h"

#include <cstdio>
#include <sstream>
#include <vector>

namespace robustness {

namespace {

// 29 characters with its leading blank, the longest a line may be.
const std::string RULE = " " + std::string(28, '-');
// The longest line any screen of the program draws, for a printable title.
constexpr int LONGEST_LINE = 29;

// Fills up but never cuts: a row that is too long stays so and cannot equal a full-width one.
std::string padded(std::string row)
{
    if (row.size() < (size_t)SCREEN_COLUMNS)
        row.append((size_t)SCREEN_COLUMNS - row.size(), ' ');
    return row;
}

std::string trimmed(std::string row)
{
    // For a row of blanks the search gives npos, and npos + 1 wraps to 0, so the whole row is
    // erased.
    row.erase(row.find_last_not_of(' ') + 1);
    return row;
}

template <typename... Args>
std::string format(const char *fmt, Args... args)
{
    // Longer text would be cut at 63 characters; the editor's lines stay well below that.
    char buf[64];
    std::snprintf(buf, sizeof buf, fmt, args...);
    return buf;
}

// Date marker slots (columns of row 6 and 8) and time marker slots (row 12
// and 14), per field in cursor order.
struct Slot {
    // The upper marker row of the pair; the lower one, two rows down, repeats it.
    int row;
    int first;
    int width;
};
// The index is the field number: editor_screen looks widths up by it and read_editor returns it,
// so the order must match the FIELD_ constants.
const Slot SLOTS[FIELDS] = {
    {6, 2, 2}, {6, 7, 2}, {6, 14, 2}, {6, 23, 1}, {12, 2, 2}, {12, 7, 2}, {12, 12, 2},
};

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

// Two digits at `col` of `row`, or -1.
int two_digits(const std::string &row, int col)
{
    // Neither column is checked against the length, so the row must reach past col + 1.
    if (!is_digit(row[(size_t)col]) || !is_digit(row[(size_t)col + 1]))
        return -1;
    return (row[(size_t)col] - '0') * 10 + (row[(size_t)col + 1] - '0');
}

// Returns false so that a check can give its reason and its result in one statement.
bool fail(std::string *problem, const std::string &what)
{
    if (problem)
        *problem = what;
    return false;
}

}  // namespace

Screen screen_of(const std::array<std::string, SCREEN_ROWS> &rows)
{
    Screen s;
    for (int r = 0; r < SCREEN_ROWS; ++r)
        s[(size_t)r] = padded(rows[(size_t)r]);
    return s;
}

// Rows missing from the text become blank and rows beyond the last are dropped. A final newline
// only adds an empty row, so it makes no difference.
Screen screen_from_text(const std::string &text)
{
    std::array<std::string, SCREEN_ROWS> rows;
    size_t r = 0, start = 0;
    while (start <= text.size() && r < rows.size()) {
        const size_t end = text.find('\n', start);
        rows[r++] = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return screen_of(rows);
}

std::string printable(const Screen &screen)
{
    std::string out;
    for (std::string row : screen) {
        for (char &c : row)
            if (c == PLACEHOLDER)
                c = '#';
        out += "|" + trimmed(row) + "\n";
    }
    return out;
}

// Rows are not trimmed, so the two columns line up; a star after the row number marks a
// difference.
std::string side_by_side(const Screen &expected, const Screen &actual)
{
    std::ostringstream out;
    out << "    expected                         actual\n";
    for (int r = 0; r < SCREEN_ROWS; ++r) {
        std::string e = expected[(size_t)r], a = actual[(size_t)r];
        for (char &c : e)
            if (c == PLACEHOLDER)
                c = '#';
        for (char &c : a)
            if (c == PLACEHOLDER)
                c = '#';
        char line[16];
        std::snprintf(line, sizeof line, "%2d %c", r, e == a ? ' ' : '*');
        out << line << "|" << e << "| |" << a << "|\n";
    }
    return out.str();
}

// Turns one BCD byte of the record into the number expected on screen. With status bit 0x40 clear,
// bit 7 of the hour adds 12: 0x89 becomes 9 + 12 = 21, but just 9 when the bit is set. Digits
// above 9 are not refused but carry into the tens, so a minute of 0x2C gives 20 + 12 = 32.
int decoded_field(const std::array<uint8_t, 7> &bcd, int index, uint8_t status)
{
    unsigned b = bcd[(size_t)index];
    // Tested before the mask below strips bit 7 from the hour.
    const bool pm = index == HOUR && !(status & 0x40) && (b & 0x80);
    if (index == DAY || index == HOUR)
        b &= 0x3F;
    return (int)((b >> 4) * 10 + (b & 0x0F)) + (pm ? 12 : 0);
}

namespace {

// Numbers read off a row: `pattern` holds the literal text, '#' for a
// number of at least two digits (zero-padded) and '%' for one of at least one.
bool read_numbers(const std::string &row, const std::string &pattern, std::vector<int> *numbers)
{
    // Padding on the right is not part of the layout, so it goes before matching.
    const std::string text = trimmed(row);
    size_t at = 0;
    for (char p : pattern) {
        const size_t min_digits = p == '#' ? 2 : 1;
        if (p != '#' && p != '%') {
            if (at >= text.size() || text[at] != p)
                return false;
            ++at;
            continue;
        }
        // Takes the whole run of digits. The pattern "   #/#/%" reads "   05/11/2024" as 5, 11 and
        // 2024.
        size_t end = at;
        while (end < text.size() && is_digit(text[end]))
            ++end;
        // Four digits are enough for any year shown, even 2000 + 165 from a byte of 0xFF, and keep
        // std::stoi within range.
        if (end - at < min_digits || end - at > 4)
            return false;
        numbers->push_back(std::stoi(text.substr(at, end - at)));
        at = end;
    }
    // Text left over after the pattern is a mismatch too.
    return at == text.size();
}

// Rows listed in skip are left to the caller, which checks their values. Only the first differing
// row is reported.
bool same_rows(const Screen &actual, const std::array<std::string, SCREEN_ROWS> &rows,
               const std::vector<int> &skip, std::string *problem)
{
    for (int r = 0; r < SCREEN_ROWS; ++r) {
        bool skipped = false;
        for (int k : skip)
            skipped = skipped || k == r;
        if (!skipped && actual[(size_t)r] != padded(rows[(size_t)r]))
            return fail(problem, "row " + std::to_string(r) + " is \"" + trimmed(actual[(size_t)r]) +
                                     "\", not \"" + rows[(size_t)r] + "\"");
    }
    return true;
}

// Layout comes first, so that the reason tells a malformed line from a wrong number.
bool shows_values(const std::string &row, const std::string &pattern, const std::vector<int> &values,
                  std::string *problem)
{
    std::vector<int> numbers;
    if (!read_numbers(row, pattern, &numbers))
        return fail(problem, "\"" + trimmed(row) + "\" is not laid out as \"" + pattern + "\"");
    if (numbers != values)
        return fail(problem, "\"" + trimmed(row) + "\" does not show the record read");
    return true;
}

}  // namespace

Screen start_screen(const std::string &credit1, const std::string &credit2)
{
    std::array<std::string, SCREEN_ROWS> rows;
    rows[1] = " Kestrin";
    rows[2] = RULE;
    rows[4] = " 1. Remove Flash Cart";
    rows[5] = " 2. Insert PKMN R/S/E Cart";
    rows[6] = " 3. Press START";
    rows[17] = credit1;
    rows[18] = credit2;
    return screen_of(rows);
}

// Takes the credit lines from the screen itself, as their text is not known here. Each must start
// with a blank, hold something after it and stay below 29 characters.
std::optional<std::array<std::string, 2>> start_screen_credits(const Screen &screen)
{
    const std::array<std::string, 2> credits{trimmed(screen[17]), trimmed(screen[18])};
    for (const std::string &c : credits)
        if (c.size() < 2 || c[0] != ' ' || c.size() >= (size_t)LONGEST_LINE)
            return std::nullopt;
    // Rebuilding the screen from the two credits checks all the other rows at once.
    if (start_screen(credits[0], credits[1]) != screen)
        return std::nullopt;
    return credits;
}

// True only when all eight bytes are alike, all 0x00 or all 0xFF. One differing byte, such as a
// status of 0xFF before a record of zeros, counts as an answer.
bool no_clock_answered(uint8_t status, const std::array<uint8_t, 7> &bcd)
{
    if (status != 0x00 && status != 0xFF)
        return false;
    for (uint8_t b : bcd)
        if (b != status)
            return false;
    return true;
}

// Expects one of three layouts: no clock, power flag raised, or date and time. The no-clock case
// must be decided first, because a status of 0xFF has the power flag set as well.
bool is_info_screen(const Screen &s, const std::string &title, uint8_t status,
                    const std::array<uint8_t, 7> &bcd, std::string *problem)
{
    std::array<std::string, SCREEN_ROWS> rows;
    rows[1] = " Kestrin";
    rows[2] = RULE;
    rows[4] = " Cart Inserted is:";
    rows[5] = "   " + title;
    if (no_clock_answered(status, bcd)) {
        rows[7] = " No clock answers.";
        rows[9] = " Push the cart in fully, or";
        rows[10] = " insert one with a clock.";
        rows[15] = " Press START to refresh.";
        return same_rows(s, rows, {}, problem);
    }
    const bool power = status & STATUS_POWER;
    if (power) {
        rows[7] = " Power flag raised!";
        rows[9] = " Battery probably dead.";
    } else {
        rows[7] = " Current date is:";
        rows[9] = " Current time is:";
    }
    auto bit = [status](unsigned mask) { return (status & mask) ? "1" : "0"; };
    rows[11] = std::string(" Power: ") + bit(0x80) + "  12/24: " + bit(0x40) + "  IntAE: " + bit(0x20);
    rows[12] = std::string(" IntME: ") + bit(0x08) + "  IntFE: " + bit(0x02);
    rows[15] = " Press START to refresh.";
    if (!power)
        rows[17] = " Press SELECT to edit.";
    // This layout shows no date or time, so every row can be compared whole.
    if (power)
        return same_rows(s, rows, {}, problem);
    auto v = [&](int index) { return decoded_field(bcd, index, status); };
    // The weekday takes a blank before it whatever its width.
    const char *date = "   #/#/%  wkday:  %";
    // Rows 8 and 10 are skipped here and checked by value next. The && stops at the first failure,
    // so problem keeps that reason.
    return same_rows(s, rows, {8, 10}, problem) &&
           shows_values(s[8], date, {v(DAY), v(MONTH), 2000 + v(YEAR), v(WEEKDAY)}, problem) &&
           shows_values(s[10], "   #:#:#", {v(HOUR), v(MINUTE), v(SECOND)}, problem);
}

// Decides between the same three cases, in the same order, as is_info_screen. The record takes a
// single row here and has no weekday, so a wrong weekday cannot show.
bool is_not_updated_screen(const Screen &s, uint8_t status, const std::array<uint8_t, 7> &bcd,
                           std::string *problem)
{
    std::array<std::string, SCREEN_ROWS> rows;
    rows[1] = " Clock NOT updated.";
    rows[2] = " Press START to continue.";
    rows[4] = " It reads back:";
    if (no_clock_answered(status, bcd)) {
        rows[5] = "   No clock answers.";
        return same_rows(s, rows, {}, problem);
    }
    if (status & STATUS_POWER) {
        rows[5] = "   Power flag raised!";
        return same_rows(s, rows, {}, problem);
    }
    auto v = [&](int index) { return decoded_field(bcd, index, status); };
    return same_rows(s, rows, {5}, problem) &&
           shows_values(s[5], "   #/#/%  #:#:#",
                        {v(DAY), v(MONTH), 2000 + v(YEAR), v(HOUR), v(MINUTE), v(SECOND)}, problem);
}

Screen clock_updated_screen()
{
    std::array<std::string, SCREEN_ROWS> rows;
    rows[1] = " Clock updated.";
    rows[2] = " Press START to continue.";
    return screen_of(rows);
}

// Takes plain numbers, not BCD. A field of -1 matches no slot and draws the editor without
// markers.
Screen editor_screen(const Record &v, int field)
{
    auto mark = [field](int f) {
        const int width = SLOTS[f].width;
        return std::string((size_t)width, field == f ? '-' : ' ');
    };
    // The gaps must agree with SLOTS: after the day at column 2, blanks of 3, 5 and 7 put the
    // other marks at columns 7, 14 and 23.
    const std::string date_marks = "  " + mark(FIELD_DAY) + "   " + mark(FIELD_MONTH) + "     " +
                                   mark(FIELD_YEAR) + "       " + mark(FIELD_WEEKDAY);
    const std::string time_marks =
        "  " + mark(FIELD_HOUR) + "   " + mark(FIELD_MINUTE) + "   " + mark(FIELD_SECOND);
    std::array<std::string, SCREEN_ROWS> rows;
    rows[1] = " Edit Real-Time Clock";
    rows[2] = RULE;
    rows[4] = " Date (dd/mm/yyyy)";
    rows[6] = date_marks;
    rows[7] = format("  %02d / %02d / 20%02d  wkd: %d", v[DAY], v[MONTH], v[YEAR], v[WEEKDAY]);
    rows[8] = date_marks;
    rows[10] = " Time (hh:mm:ss) ";
    rows[12] = time_marks;
    rows[13] = format("  %02d : %02d : %02d", v[HOUR], v[MINUTE], v[SECOND]);
    rows[14] = time_marks;
    rows[16] = " Press START to save to RTC.";
    return screen_of(rows);
}

// Accepts only a complete editor screen: fixed rows, both value lines, and matching marker rows
// with exactly one field marked. Values are checked for layout, not range, so a month of 45 is
// still read.
std::optional<EditorReading> read_editor(const Screen &s, std::string *problem)
{
    static const int FIXED_ROWS[] = {0, 1, 2, 3, 4, 5, 9, 10, 11, 15, 16, 17, 18, 19};
    // Its zero values and missing markers do not matter, as only the fixed rows are compared.
    const Screen blank = editor_screen(Record{}, -1);
    for (int r : FIXED_ROWS)
        if (s[(size_t)r] != blank[(size_t)r]) {
            fail(problem, "row " + std::to_string(r) + " is not the editor's");
            return std::nullopt;
        }

    // Row 7: "  dd / mm / 20yy  wkd: w" with one or two weekday digits.
    const std::string &date = s[7];
    EditorReading reading;
    const int day = two_digits(date, 2), month = two_digits(date, 7), year = two_digits(date, 14);
    const bool date_ok = day >= 0 && month >= 0 && year >= 0 && date.compare(4, 3, " / ") == 0 &&
                         date.compare(9, 5, " / 20") == 0 && date.compare(16, 7, "  wkd: ") == 0 &&
                         is_digit(date[23]);
    const bool wide_weekday = date_ok && is_digit(date[24]);
    if (!date_ok || trimmed(date).size() != (wide_weekday ? 25u : 24u)) {
        fail(problem, "the date line is not the editor's layout");
        return std::nullopt;
    }
    reading.values[DAY] = (uint8_t)day;
    reading.values[MONTH] = (uint8_t)month;
    reading.values[YEAR] = (uint8_t)year;
    reading.values[WEEKDAY] = (uint8_t)(wide_weekday ? (date[23] - '0') * 10 + (date[24] - '0')
                                                     : date[23] - '0');

    // Row 13: "  hh : mm : ss".
    const std::string &time = s[13];
    const int hour = two_digits(time, 2), minute = two_digits(time, 7), second = two_digits(time, 12);
    if (hour < 0 || minute < 0 || second < 0 || time.compare(4, 3, " : ") != 0 ||
        time.compare(9, 3, " : ") != 0 || trimmed(time).size() != 14) {
        fail(problem, "the time line is not the editor's layout");
        return std::nullopt;
    }
    reading.values[HOUR] = (uint8_t)hour;
    reading.values[MINUTE] = (uint8_t)minute;
    reading.values[SECOND] = (uint8_t)second;

    // Marker lines: the same above and below; only '-' in whole slots.
    if (s[6] != s[8] || s[12] != s[14]) {
        fail(problem, "the marker lines above and below a value line differ");
        return std::nullopt;
    }
    // Each whole marker found is blanked out in these copies. What remains is then stray text or
    // half a marker, such as one dash in a two-wide slot.
    std::string unmarked_date = s[6], unmarked_time = s[12];
    int marked = 0;
    for (int f = 0; f < FIELDS; ++f) {
        std::string &row = SLOTS[f].row == 6 ? unmarked_date : unmarked_time;
        const std::string slot = row.substr((size_t)SLOTS[f].first, (size_t)SLOTS[f].width);
        if (slot == std::string((size_t)SLOTS[f].width, '-')) {
            ++marked;
            // A later marker overwrites an earlier one, so this holds good only once the count
            // below proves to be 1.
            reading.marked_field = f;
            row.replace((size_t)SLOTS[f].first, (size_t)SLOTS[f].width, (size_t)SLOTS[f].width, ' ');
        }
    }
    if (trimmed(unmarked_date) != "" || trimmed(unmarked_time) != "") {
        fail(problem, "a marker line holds something besides whole markers");
        return std::nullopt;
    }
    if (marked != 1) {
        fail(problem, std::to_string(marked) + " fields are marked");
        return std::nullopt;
    }
    return reading;
}

// Holds for any screen, whatever it shows. The length is tested first, so column 29 is looked at
// only in a full-width row.
bool text_within_layout(const Screen &s, std::string *problem)
{
    for (int r = 0; r < SCREEN_ROWS; ++r)
        if (s[(size_t)r].size() != (size_t)SCREEN_COLUMNS || s[(size_t)r][LONGEST_LINE] != ' ')
            return fail(problem, "text in the last column, row " + std::to_string(r));
    if (trimmed(s[SCREEN_ROWS - 1]) != "")
        return fail(problem, "text on the bottom row");
    return true;
}

}  // namespace robustness
