/*
 * Builds the text screens the program should show and checks or reads back the ones it did show.
 * The builders fill rows by number and pad them to full width; those of the information screen
 * pass through with_title() first, which may move rows. The is_... checks compare fixed rows with
 * a built screen and parse the value rows into numbers, while read_editor() recovers the editor's
 * values from the cells alone. A failed check puts its first reason in `problem`. No state is
 * shared beyond constant tables.
 */
#include "screens.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <vector>

namespace screens {

namespace {

// A constant, not a string built at start-up: tests build their screens at
// start-up too.
const char RULE[] = " ----------------------------";
// The longest line any screen of the program draws, for a printable title.
constexpr int LONGEST_LINE = 29;

std::string padded(std::string row)
{
    if (row.size() < (size_t)SCREEN_COLUMNS)
        row.append((size_t)SCREEN_COLUMNS - row.size(), ' ');
    return row;
}

// For a row of blanks find_last_not_of gives npos, and npos + 1 is 0, so the whole row is erased.
std::string trimmed(std::string row)
{
    row.erase(row.find_last_not_of(' ') + 1);
    return row;
}

template <typename... Args>
std::string format(const char *fmt, Args... args)
{
    // snprintf would cut the text at 63 characters. The two editor lines formatted here stay under
    // 30 even if a byte takes three digits.
    char buf[64];
    std::snprintf(buf, sizeof buf, fmt, args...);
    return buf;
}

// The marker slots per field in cursor order: the columns of the value
// (for the year its last two digits), on the marker line above it (and the
// same below).
struct Slot {
    int row;
    int first;
    int width;
};
// Indexed by the FIELD_ values, so the order must follow that enum. In "  15 / 06 / 2024  wkd: 6"
// the day stands at columns 2-3, the month at 7-8, the year's last digits at 14-15 and the weekday
// at 23. read_editor() uses the same columns for the digits, so the two have to change together.
const Slot SLOTS[FIELDS] = {
    {EDIT_DATE_MARKS_ABOVE, 2, 2},  {EDIT_DATE_MARKS_ABOVE, 7, 2},  {EDIT_DATE_MARKS_ABOVE, 14, 2},
    {EDIT_DATE_MARKS_ABOVE, 23, 1}, {EDIT_TIME_MARKS_ABOVE, 2, 2},  {EDIT_TIME_MARKS_ABOVE, 7, 2},
    {EDIT_TIME_MARKS_ABOVE, 12, 2},
};

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

// Two digits at `col` of `row`, or -1.
int two_digits(const std::string &row, int col)
{
    // The row must be longer than `col`. Column col + 1 may equal its size, where a const
    // std::string gives a null character, which is no digit.
    if (!is_digit(row[(size_t)col]) || !is_digit(row[(size_t)col + 1]))
        return -1;
    return (row[(size_t)col] - '0') * 10 + (row[(size_t)col + 1] - '0');
}

// Returning false lets a check give its reason and fail in one statement. A null `problem` means
// that the caller wants only the verdict.
bool fail(std::string *problem, const std::string &what)
{
    if (problem)
        *problem = what;
    return false;
}

}  // namespace

Screen screen_of(const std::array<std::string, SCREEN_ROWS> &rows)
{
    // Rows a builder never sets are empty strings and come out as full blank rows, so the builders
    // below name only the rows that carry text.
    Screen s;
    for (int r = 0; r < SCREEN_ROWS; ++r)
        s[(size_t)r] = padded(rows[(size_t)r]);
    return s;
}

Screen grid(const std::string &text)
{
    Screen screen;
    // Starting from blanks lets the text leave out trailing blanks and rows and still give
    // full-width rows.
    screen.fill(std::string(SCREEN_COLUMNS, ' '));
    size_t start = 0;
    for (int row = 0; start < text.size(); ++row) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(start, end - start);
        EXPECT_LT(row, SCREEN_ROWS) << "grid has more than 20 rows";
        EXPECT_LE(line.size(), (size_t)SCREEN_COLUMNS) << "grid row " << row << " is too long";
        // The expectations above record a failure without leaving the function, so this test still
        // has to keep the index inside the array. A line that is too long replaces the whole row
        // and leaves it too long, so it cannot equal a full-width row.
        if (row < SCREEN_ROWS)
            screen[(size_t)row].replace(0, std::min(line.size(), (size_t)SCREEN_COLUMNS), line);
        // Steps over the line feed. Text that ends in one leaves start at the size, and the loop
        // ends without counting another row.
        start = end + 1;
    }
    return screen;
}

std::string line(const Screen &screen, int row)
{
    return trimmed(screen[(size_t)row]);
}

std::string text(const Screen &screen)
{
    // Blank rows keep their line feed, so the result has one for each of the 20 rows and grid()
    // can turn it back into the same screen.
    std::string out;
    for (int row = 0; row < SCREEN_ROWS; ++row)
        out += line(screen, row) + "\n";
    return out;
}

std::string printable(const Screen &screen)
{
    std::string out;
    // Each row is a copy, so replacing the placeholder does not touch the screen. The '|' put
    // before it marks column 0 and makes leading blanks visible in a message.
    for (std::string row : screen) {
        for (char &c : row)
            if (c == PLACEHOLDER)
                c = '#';
        out += "|" + trimmed(row) + "\n";
    }
    return out;
}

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
        // A row that differs is marked with a star after its number, as in " 3 *" for row 3.
        std::snprintf(line, sizeof line, "%2d %c", r, e == a ? ' ' : '*');
        out << line << "|" << e << "| |" << a << "|\n";
    }
    return out.str();
}

int decoded_field(const std::array<uint8_t, 7> &bcd, int index, uint8_t status)
{
    unsigned b = bcd[(size_t)index];
    // The afternoon flag is taken from the raw byte, before the mask below drops bits 7 and 6.
    // With status 0x00 an hour of 0x91 becomes 0x11, so 11 + 12 = 23; with status 0x40 the same
    // byte is 11. Nibbles above 9 are not refused: a minute of 0xFF gives 15 * 10 + 15 = 165.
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
    const std::string text = trimmed(row);
    // `at` moves through the row as the pattern is read. "   15/06/2024  wkday:  6" against "
    // #/#/%  wkday:  %" yields 15, 6, 2024 and 6.
    size_t at = 0;
    for (char p : pattern) {
        const size_t min_digits = p == '#' ? 2 : 1;
        if (p != '#' && p != '%') {
            if (at >= text.size() || text[at] != p)
                return false;
            ++at;
            continue;
        }
        // Takes the whole run of digits, not just two, because a garbage byte can decode to a
        // three-digit number such as 165.
        size_t end = at;
        while (end < text.size() && is_digit(text[end]))
            ++end;
        // Four digits are enough for a year, and the limit also keeps std::stoi within the range
        // of int.
        if (end - at < min_digits || end - at > 4)
            return false;
        numbers->push_back(std::stoi(text.substr(at, end - at)));
        at = end;
    }
    // Text left over after the pattern's end is a layout error too.
    return at == text.size();
}

bool same_rows(const Screen &actual, const Screen &expected, const std::vector<int> &skip,
               std::string *problem)
{
    // Compares full padded rows but quotes them trimmed. The rows in `skip` hold values, and the
    // callers pass those to shows_values().
    for (int r = 0; r < SCREEN_ROWS; ++r) {
        bool skipped = false;
        for (int k : skip)
            skipped = skipped || k == r;
        if (!skipped && actual[(size_t)r] != expected[(size_t)r])
            return fail(problem, "row " + std::to_string(r) + " is \"" + trimmed(actual[(size_t)r]) +
                                     "\", not \"" + trimmed(expected[(size_t)r]) + "\"");
    }
    return true;
}

bool shows_values(const std::string &row, const std::string &pattern, const std::vector<int> &values,
                  std::string *problem)
{
    // `values` needs one entry for each '#' or '%' of the pattern, in the same order, because the
    // two vectors are compared whole, length included.
    std::vector<int> numbers;
    if (!read_numbers(row, pattern, &numbers))
        return fail(problem, "\"" + trimmed(row) + "\" is not laid out as \"" + pattern + "\"");
    if (numbers != values)
        return fail(problem, "\"" + trimmed(row) + "\" does not show the record read");
    return true;
}

// The rows of the information screen for a title of one row, with the
// title's rows put in: every further row moves the rows below it down, and
// the console scrolls the top off when the text goes past its bottom row.
Screen with_title(std::vector<std::string> rows, const std::string &title)
{
    // Splits the title at its line feeds. There is at least one part, even for an empty title, so
    // title_rows[0] below exists.
    std::vector<std::string> title_rows;
    size_t start = 0;
    for (;;) {
        const size_t end = title.find('\n', start);
        title_rows.push_back(title.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    // The first part takes the title's own row and only the further parts are inserted: "
    // AB\nCD" puts "CD" on the next row and moves everything below down by one.
    rows[INFO_TITLE] = title_rows[0];
    rows.insert(rows.begin() + INFO_TITLE + 1, title_rows.begin() + 1, title_rows.end());
    // Blank rows at the end must go before the length is checked. The frame starts with 20 rows,
    // so a second title row would otherwise push the heading off the top although blank rows were
    // left at the bottom.
    while (!rows.empty() && rows.back().empty())
        rows.pop_back();
    // Drops the surplus from the top: of 22 rows the first two go.
    if (rows.size() > (size_t)SCREEN_ROWS)
        rows.erase(rows.begin(), rows.begin() + (long)(rows.size() - SCREEN_ROWS));
    std::array<std::string, SCREEN_ROWS> out;
    for (size_t r = 0; r < rows.size(); ++r)
        out[r] = rows[r];
    return screen_of(out);
}

// What the information screen shows above and below the clock's lines.
std::vector<std::string> info_frame(const Flags &flags)
{
    // A vector and not an array, because with_title() inserts and removes rows. The title and the
    // clock's own rows stay empty here for the callers to fill.
    std::vector<std::string> rows(SCREEN_ROWS);
    rows[ROW_HEADING] = " Kestrin";
    rows[ROW_RULE] = RULE;
    rows[INFO_CART_LABEL] = " Cart Inserted is:";
    rows[INFO_FLAGS_1] = flags.line1;
    rows[INFO_FLAGS_2] = flags.line2;
    rows[INFO_REFRESH_HINT] = " Press START to refresh.";
    return rows;
}

// A marker line: '-' on the slot of `field` if it stands on this row.
std::string marker_line(int row, int field)
{
    std::string marks;
    // A field of -1 gives an empty line, which read_editor() uses for its unmarked screen; the
    // range test also keeps SLOTS from being read outside its bounds. FIELD_MONTH on the date's
    // marker row gives seven blanks and "--".
    if (field >= 0 && field < FIELDS && SLOTS[field].row == row)
        marks = std::string((size_t)SLOTS[field].first, ' ') + std::string((size_t)SLOTS[field].width, '-');
    return marks;
}

}  // namespace

Flags flags_of(uint8_t status)
{
    auto bit = [status](unsigned mask) { return (status & mask) ? "1" : "0"; };
    // A status of 0x62 shows 12/24, IntAE and IntFE as 1, Power and IntME as 0. Each sum has to
    // begin with a std::string, since bit() returns a character pointer and two pointers cannot be
    // added.
    return {std::string(" Power: ") + bit(0x80) + "  12/24: " + bit(0x40) + "  IntAE: " + bit(0x20),
            std::string(" IntME: ") + bit(0x08) + "  IntFE: " + bit(0x02)};
}

Screen start_screen(const std::string &credit1, const std::string &credit2)
{
    std::array<std::string, SCREEN_ROWS> rows;
    rows[ROW_HEADING] = " Kestrin";
    rows[ROW_RULE] = RULE;
    rows[START_STEP_1] = " 1. Remove Flash Cart";
    rows[START_STEP_2] = " 2. Insert PKMN R/S/E Cart";
    rows[START_STEP_3] = " 3. Press START";
    rows[START_CREDIT_1] = credit1;
    rows[START_CREDIT_2] = credit2;
    return screen_of(rows);
}

Screen ds_start_screen(const std::string &credit1, const std::string &credit2)
{
    // Heading, rule and credits come from start_screen(). Its rows are already padded, so each row
    // replaced here must be padded as well, the emptied third step included.
    Screen s = start_screen(credit1, credit2);
    s[START_STEP_1] = padded(" 1. PKMN R/S/E Cart in slot 2");
    s[START_STEP_2] = padded(" 2. Press START");
    s[START_STEP_3] = padded("");
    return s;
}

std::optional<std::array<std::string, 2>> start_screen_credits(const Screen &screen)
{
    const std::array<std::string, 2> credits{line(screen, START_CREDIT_1), line(screen, START_CREDIT_2)};
    // A credit needs its leading blank and at least one character after it, so a missing line,
    // which trims to nothing, is refused.
    for (const std::string &c : credits)
        if (c.size() < 2 || c[0] != ' ' || c.size() >= (size_t)LONGEST_LINE)
            return std::nullopt;
    // Rebuilding the screen from the two credits and comparing it whole checks all the other rows
    // at once.
    if (start_screen(credits[0], credits[1]) != screen)
        return std::nullopt;
    return credits;
}

Screen information_screen(const std::string &title, const std::string &date, const std::string &time,
                          const Flags &flags)
{
    // Date and time are taken as finished text, so a test can ask for exact lines;
    // is_info_screen() passes empty ones and skips those two rows.
    std::vector<std::string> rows = info_frame(flags);
    rows[INFO_DATE_LABEL] = " Current date is:";
    rows[INFO_DATE] = date;
    rows[INFO_TIME_LABEL] = " Current time is:";
    rows[INFO_TIME] = time;
    rows[INFO_EDIT_HINT] = " Press SELECT to edit.";
    return with_title(rows, title);
}

Screen power_warning_screen(const std::string &title, const Flags &flags)
{
    // The flag lines and the refresh hint stay, but the date, the time and the hint to edit are
    // left out.
    std::vector<std::string> rows = info_frame(flags);
    rows[INFO_POWER_WARNING] = " Power flag raised!";
    rows[INFO_BATTERY_DEAD] = " Battery probably dead.";
    return with_title(rows, title);
}

Screen no_clock_screen(const std::string &title)
{
    // Both flag lines are blank here, as there is no status to show.
    std::vector<std::string> rows = info_frame({"", ""});
    rows[INFO_NO_CLOCK] = " No clock answers.";
    rows[INFO_NO_CLOCK_HINT_1] = " Push the cart in fully, or";
    rows[INFO_NO_CLOCK_HINT_2] = " insert one with a clock.";
    return with_title(rows, title);
}

bool no_clock_answered(uint8_t status, const std::array<uint8_t, 7> &bcd)
{
    // The record is compared with the status byte itself, so a status of 0x00 with a record full
    // of 0xFF still counts as an answer.
    if (status != 0x00 && status != 0xFF)
        return false;
    for (uint8_t b : bcd)
        if (b != status)
            return false;
    return true;
}

bool is_info_screen(const Screen &s, const std::string &title, uint8_t status,
                    const std::array<uint8_t, 7> &bcd, std::string *problem)
{
    // This test has to come before the one for the power flag: a status of 0xFF has that bit set
    // too, and an absent clock would be expected to show the power warning.
    if (no_clock_answered(status, bcd))
        return same_rows(s, no_clock_screen("   " + title), {}, problem);
    if (status & STATUS_POWER)
        return same_rows(s, power_warning_screen("   " + title, flags_of(status)), {}, problem);
    auto v = [&](int index) { return decoded_field(bcd, index, status); };
    // The weekday takes a blank before it whatever its width.
    const char *date = "   #/#/%  wkday:  %";
    // The && chain stops at the first failure, so `problem` keeps the first difference. The fixed
    // row numbers hold only for a title of one row, since a line feed in it would move the date
    // and time down. The record 24 06 15 06 12 34 56 with status 0x40 must read 15, 6, 2024, 6 and
    // 12, 34, 56.
    return same_rows(s, information_screen("   " + title, "", "", flags_of(status)), {INFO_DATE, INFO_TIME},
                     problem) &&
           shows_values(s[INFO_DATE], date, {v(DAY), v(MONTH), 2000 + v(YEAR), v(WEEKDAY)}, problem) &&
           shows_values(s[INFO_TIME], "   #:#:#", {v(HOUR), v(MINUTE), v(SECOND)}, problem);
}

Screen clock_updated_screen()
{
    std::array<std::string, SCREEN_ROWS> rows;
    rows[RESULT] = " Clock updated.";
    rows[RESULT_CONTINUE] = " Press START to continue.";
    return screen_of(rows);
}

Screen not_updated_screen(const std::string &read_back)
{
    std::array<std::string, SCREEN_ROWS> rows;
    rows[RESULT] = " Clock NOT updated.";
    rows[RESULT_CONTINUE] = " Press START to continue.";
    rows[RESULT_READS_BACK] = " It reads back:";
    rows[RESULT_READ_BACK] = read_back;
    return screen_of(rows);
}

bool is_not_updated_screen(const Screen &s, uint8_t status, const std::array<uint8_t, 7> &bcd,
                           std::string *problem)
{
    // The order is that of is_info_screen(), for the same reason: 0xFF would also pass as a raised
    // power flag.
    if (no_clock_answered(status, bcd))
        return same_rows(s, not_updated_screen("   No clock answers."), {}, problem);
    if (status & STATUS_POWER)
        return same_rows(s, not_updated_screen("   Power flag raised!"), {}, problem);
    auto v = [&](int index) { return decoded_field(bcd, index, status); };
    // This line shows no weekday, so six numbers are compared and a wrong weekday goes unnoticed
    // here.
    return same_rows(s, not_updated_screen(""), {RESULT_READ_BACK}, problem) &&
           shows_values(s[RESULT_READ_BACK], "   #/#/%  #:#:#",
                        {v(DAY), v(MONTH), 2000 + v(YEAR), v(HOUR), v(MINUTE), v(SECOND)}, problem);
}

Screen editor_screen(const std::string &date, const std::string &time, int field,
                     const std::string &date_problem)
{
    std::array<std::string, SCREEN_ROWS> rows;
    rows[ROW_HEADING] = " Edit Real-Time Clock";
    rows[ROW_RULE] = RULE;
    rows[EDIT_DATE_LABEL] = " Date (dd/mm/yyyy)";
    // SLOTS knows only the marker row above a value, so that row is asked for on both sides;
    // asking for the row below would give an empty line.
    rows[EDIT_DATE_MARKS_ABOVE] = rows[EDIT_DATE_MARKS_BELOW] = marker_line(EDIT_DATE_MARKS_ABOVE, field);
    rows[EDIT_DATE] = date;
    rows[EDIT_TIME_LABEL] = " Time (hh:mm:ss) ";
    rows[EDIT_TIME_MARKS_ABOVE] = rows[EDIT_TIME_MARKS_BELOW] = marker_line(EDIT_TIME_MARKS_ABOVE, field);
    rows[EDIT_TIME] = time;
    rows[EDIT_SAVE_HINT] = " Press START to save to RTC.";
    rows[EDIT_DATE_PROBLEM] = date_problem;
    return screen_of(rows);
}

std::string date_problem_of(const Record &v)
{
    static const int LENGTHS[13] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const int month = v[MONTH];
    // Must return before LENGTHS is indexed. It also means that a bad month is reported even when
    // the day is wrong as well.
    if (month < 1 || month > 12)
        return NO_SUCH_MONTH;
    // The year counts from 2000, and from 2000 to 2099 every fourth year is a leap year, so the
    // low two bits decide: 24 gives February 29 days, 23 gives it 28.
    const int length = month == 2 && (v[YEAR] & 3) == 0 ? 29 : LENGTHS[month];
    return v[DAY] < 1 || v[DAY] > length ? NO_SUCH_DAY : "";
}

Screen editor_screen(const Record &v, int field)
{
    // The record 24, 6, 15, 6, 12, 34, 56 gives "  15 / 06 / 2024  wkd: 6" and "  12 : 34 : 56".
    return editor_screen(format("  %02d / %02d / 20%02d  wkd: %d", v[DAY], v[MONTH], v[YEAR], v[WEEKDAY]),
                         format("  %02d : %02d : %02d", v[HOUR], v[MINUTE], v[SECOND]), field,
                         date_problem_of(v));
}

// Undoes editor_screen() and leaves at the first failure. Only the layout is judged: a day of 99
// is returned as read, and the message about the date is not compared with date_problem_of(),
// which is left to the caller.
std::optional<EditorReading> read_editor(const Screen &s, std::string *problem)
{
    // Every row but the value lines, their marker lines and the line below
    // the hint is fixed.
    const Screen blank = editor_screen("", "", -1);
    for (int r = 0; r < SCREEN_ROWS; ++r) {
        // The ranges take in each value row together with its marker rows, so the value rows must
        // stay between them.
        const bool varies = (r >= EDIT_DATE_MARKS_ABOVE && r <= EDIT_DATE_MARKS_BELOW) ||
                            (r >= EDIT_TIME_MARKS_ABOVE && r <= EDIT_TIME_MARKS_BELOW) ||
                            r == EDIT_DATE_PROBLEM;
        if (!varies && s[(size_t)r] != blank[(size_t)r]) {
            fail(problem, "row " + std::to_string(r) + " is not the editor's");
            return std::nullopt;
        }
    }
    EditorReading reading;
    reading.date_problem = trimmed(s[EDIT_DATE_PROBLEM]);
    // The row may be blank or hold one of the two known messages; other text means that this is
    // not the editor.
    if (reading.date_problem != "" && reading.date_problem != NO_SUCH_MONTH &&
        reading.date_problem != NO_SUCH_DAY) {
        fail(problem, "row " + std::to_string(EDIT_DATE_PROBLEM) + " is not the editor's");
        return std::nullopt;
    }

    // "  dd / mm / 20yy  wkd: w" with one or two weekday digits.
    const std::string &date = s[EDIT_DATE];
    // A field that is not two digits comes back as -1 and makes date_ok false before any value is
    // stored.
    const int day = two_digits(date, 2), month = two_digits(date, 7), year = two_digits(date, 14);
    const bool date_ok = day >= 0 && month >= 0 && year >= 0 && date.compare(4, 3, " / ") == 0 &&
                         date.compare(9, 5, " / 20") == 0 && date.compare(16, 7, "  wkd: ") == 0 &&
                         is_digit(date[23]);
    const bool wide_weekday = date_ok && is_digit(date[24]);
    // The line must end with the weekday: one digit at column 23 makes 24 characters, a second at
    // column 24 makes 25. Text further right is refused.
    if (!date_ok || trimmed(date).size() != (wide_weekday ? 25u : 24u)) {
        fail(problem, "the date line is not the editor's layout");
        return std::nullopt;
    }
    reading.values[DAY] = (uint8_t)day;
    reading.values[MONTH] = (uint8_t)month;
    reading.values[YEAR] = (uint8_t)year;
    reading.values[WEEKDAY] = (uint8_t)(wide_weekday ? (date[23] - '0') * 10 + (date[24] - '0')
                                                     : date[23] - '0');

    // "  hh : mm : ss".
    const std::string &time = s[EDIT_TIME];
    const int hour = two_digits(time, 2), minute = two_digits(time, 7), second = two_digits(time, 12);
    // The length of 14 is two blanks, three values of two digits and two separators of three
    // characters.
    if (hour < 0 || minute < 0 || second < 0 || time.compare(4, 3, " : ") != 0 ||
        time.compare(9, 3, " : ") != 0 || trimmed(time).size() != 14) {
        fail(problem, "the time line is not the editor's layout");
        return std::nullopt;
    }
    reading.values[HOUR] = (uint8_t)hour;
    reading.values[MINUTE] = (uint8_t)minute;
    reading.values[SECOND] = (uint8_t)second;

    // Marker lines: the same above and below; only '-' in whole slots.
    if (s[EDIT_DATE_MARKS_ABOVE] != s[EDIT_DATE_MARKS_BELOW] ||
        s[EDIT_TIME_MARKS_ABOVE] != s[EDIT_TIME_MARKS_BELOW]) {
        fail(problem, "the marker lines above and below a value line differ");
        return std::nullopt;
    }
    // Works on copies, in which each whole marker found is blanked out, so that whatever is left
    // must be stray. A single '-' in a slot two columns wide is not a marker and stays behind.
    std::string unmarked_date = s[EDIT_DATE_MARKS_ABOVE], unmarked_time = s[EDIT_TIME_MARKS_ABOVE];
    int marked = 0;
    for (int f = 0; f < FIELDS; ++f) {
        std::string &row = SLOTS[f].row == EDIT_DATE_MARKS_ABOVE ? unmarked_date : unmarked_time;
        const std::string slot = row.substr((size_t)SLOTS[f].first, (size_t)SLOTS[f].width);
        if (slot == std::string((size_t)SLOTS[f].width, '-')) {
            ++marked;
            reading.marked_field = f;
            row.replace((size_t)SLOTS[f].first, (size_t)SLOTS[f].width, (size_t)SLOTS[f].width, ' ');
        }
    }
    if (trimmed(unmarked_date) != "" || trimmed(unmarked_time) != "") {
        fail(problem, "a marker line holds something besides whole markers");
        return std::nullopt;
    }
    // With several marks marked_field would hold just the last one, and with none it would still
    // be -1, so the reading is good only for a count of one.
    if (marked != 1) {
        fail(problem, std::to_string(marked) + " fields are marked");
        return std::nullopt;
    }
    return reading;
}

bool text_within_layout(const Screen &s, std::string *problem)
{
    // As an index, LONGEST_LINE is the column just past the longest line, column 29 of 0 to 29.
    // The size is tested first, so that a short row is reported and not read past its end.
    for (int r = 0; r < SCREEN_ROWS; ++r)
        if (s[(size_t)r].size() != (size_t)SCREEN_COLUMNS || s[(size_t)r][LONGEST_LINE] != ' ')
            return fail(problem, "text in the last column, row " + std::to_string(r));
    if (trimmed(s[SCREEN_ROWS - 1]) != "")
        return fail(problem, "text on the bottom row");
    return true;
}

}  // namespace screens
