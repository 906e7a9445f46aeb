// Kestrin: reads and sets the clock of the game cartridge in the slot, from
// work RAM so that the cartridge can be swapped while it runs. One pass of
// the loop a frame, in the main state, the editor, or a save's result.
#include "cart_clock.h"
#include "platform/cart.h"
#include "platform/console.h"
#include "platform/input.h"
#include "platform/irq.h"
#ifdef KESTRIN_DS
#include "platform/ds_clock.h"
#endif

enum { STATE_MAIN = 0, STATE_EDIT = 1, STATE_RESULT = 2 };

// Fields of the editor, in cursor order.
enum {
    EDIT_DAY,
    EDIT_MONTH,
    EDIT_YEAR,
    EDIT_WEEKDAY,
    EDIT_HOUR,
    EDIT_MINUTE,
    EDIT_SECOND,
    EDIT_FIELDS,
};

// Screen texts are literals so that they go to iprintf as its format: only a
// format may carry the clear-screen sequence.
#define CLEAR_SCREEN "\x1b[2J"
#ifdef KESTRIN_DS
// On a DS the game sits in slot 2 from power-on (a DS restarts when a
// cartridge goes in while it runs): two steps, and row 6 left empty, so that
// the cursor stands on row 6 as after the GBA's three.
#define START_TEXT                        \
    "\n Kestrin\n ----------------------------\n\n" \
    " 1. PKMN R/S/E Cart in slot 2\n 2. Press START\n"
#else
#define START_TEXT                        \
    "\n Kestrin\n ----------------------------\n\n" \
    " 1. Remove Flash Cart\n 2. Insert PKMN R/S/E Cart\n 3. Press START"
#endif
// From row 6, eleven line feeds put the two credit lines on rows 17 and 18.
#define CREDIT_FOOTER "\n\n\n\n\n\n\n\n\n\n\n Reads & sets a cart's clock\n Runs from work RAM"

void getGameString(u8 *gametitle)
{
    for (int i = 0; i < CART_TITLE_LEN; ++i)
        gametitle[i] = CART_HEADER_TITLE[i];
    gametitle[CART_TITLE_LEN] = 0;
}

// A BCD byte as a number; nibbles above 9 count with their value.
static int bcd_value(unsigned b)
{
    return (int)((b >> 4) * 10 + (b & 0x0F));
}

// A field of a clock-form record as a number; a 12-hour hour (by check_val,
// read with it) as 0..23.
static int clock_field(const u8 *datetime, int index)
{
    const unsigned b = datetime[index];
    if (index == RTC_HOUR && !(check_val & RTC_STATUS_24H))
        return bcd_value(b & RTC_DAY_HOUR_DIGITS) + ((b & RTC_HOUR_PM) ? 12 : 0);
    if (index == RTC_DAY || index == RTC_HOUR)
        return bcd_value(b & RTC_DAY_HOUR_DIGITS);
    return bcd_value(b);
}

static unsigned status_bit(unsigned mask)
{
    return ((unsigned)check_val & mask) ? 1u : 0u;
}

static void print_start_screen(void)
{
    iprintf(START_TEXT);
    iprintf(CREDIT_FOOTER);
}

// Whether a reading came from no clock at all: status and record all 0x00 or
// all 0xFF, which no chip sends (docs/clock-and-port.md, "When no clock answers").
static bool no_clock_answered(const u8 *datetime)
{
    const unsigned status = (unsigned)check_val;
    if (status != 0x00 && status != 0xFF)
        return false;
    for (int i = 0; i < RTC_DATETIME_LEN; ++i)
        if (datetime[i] != status)
            return false;
    return true;
}

// A reading: the status into check_val, then the record; true when no clock
// answered. Inlined into each caller (the editor's load is IWRAM code).
static ALWAYS_INLINE bool read_clock(u8 *datetime)
{
    rtc_enable();
    rtc_get(datetime);
    return no_clock_answered(datetime);
}

// The two screens' layouts of a reading's date and time.
#define DATE_FORMAT "   %02u/%02u/%u  "
#define TIME_FORMAT "%02d:%02d:%02d"
enum { DATETIME_LABELLED, DATETIME_ONE_LINE };

// A reading's date and time: labelled, with the weekday, on the information
// screen; on one line on the result screen. Inlined: no frame pays a call.
static ALWAYS_INLINE void print_datetime(const u8 *datetime, int layout)
{
    const unsigned day = (unsigned)clock_field(datetime, RTC_DAY);
    const unsigned month = (unsigned)clock_field(datetime, RTC_MONTH);
    const unsigned year = 2000u + (unsigned)clock_field(datetime, RTC_YEAR);
    const int hour = clock_field(datetime, RTC_HOUR);
    const int minute = clock_field(datetime, RTC_MINUTE);
    const int second = clock_field(datetime, RTC_SECOND);
    if (layout == DATETIME_LABELLED)
        iprintf(" Current date is:\n" DATE_FORMAT "wkday: % 2d\n Current time is:\n   " TIME_FORMAT "\n",
                day, month, year, clock_field(datetime, RTC_WEEKDAY), hour, minute, second);
    else
        iprintf(DATE_FORMAT TIME_FORMAT, day, month, year, hour, minute, second);
}

// The information screen for the title copied and the reading just made.
static void show_information(const u8 *gamename, const u8 *datetime, bool no_clock)
{
    iprintf(CLEAR_SCREEN);
    iprintf("\n Kestrin\n ----------------------------\n\n Cart Inserted is:\n   %s\n\n",
            (const char *)gamename);
    if (no_clock) {
        // No clock sent a status either: no flags, and nothing to edit.
        iprintf(" No clock answers.\n\n Push the cart in fully, or\n insert one with a clock.\n\n\n");
        iprintf("\n\n Press START to refresh.");
        return;
    }
    if (check_val & RTC_STATUS_POWER) {
        iprintf(" Power flag raised!\n\n Battery probably dead.\n\n");
    } else {
        print_datetime(datetime, DATETIME_LABELLED);
    }
    iprintf(" Power: %u  12/24: %u  IntAE: %u\n IntME: %u  IntFE: %u\n", status_bit(RTC_STATUS_POWER),
            status_bit(RTC_STATUS_24H), status_bit(RTC_STATUS_INTAE), status_bit(RTC_STATUS_INTME),
            status_bit(RTC_STATUS_INTFE));
    iprintf("\n\n Press START to refresh.");
    if (!(check_val & RTC_STATUS_POWER))
        iprintf("\n\n Press SELECT to edit.");
}

static void clear_edit_record(u8 *edit_datetime)
{
    for (int i = 0; i < RTC_DATETIME_LEN; ++i)
        edit_datetime[i] = 0;
}

static void refresh(u8 *gamename, u8 *datetime, u8 *edit_datetime, bool &no_clock)
{
    clear_edit_record(edit_datetime);
    getGameString(gamename);
    no_clock = read_clock(datetime);
    show_information(gamename, datetime, no_clock);
}

// ---- The date-time editor ----

// Where each field of the editor lives in the record.
static const u8 FIELD_INDEX[EDIT_FIELDS] = {RTC_DAY, RTC_MONTH, RTC_YEAR, RTC_WEEKDAY,
                                            RTC_HOUR, RTC_MINUTE, RTC_SECOND};
// Range that UP and DOWN keep each field in (the day's upper bound is the
// month's length instead). A load keeps every field at most its top here.
static const u8 FIELD_MIN[EDIT_FIELDS] = {1, 1, 0, 0, 0, 0, 0};
static const u8 FIELD_MAX[EDIT_FIELDS] = {31, 12, 99, 6, 23, 59, 59};

static const u16 MONTHS_31_DAYS = 0x15AA;  // bit m set for m = 1 3 5 7 8 10 12
static const u16 MONTHS_30_DAYS = 0x0A50;  // 4 6 9 11
static const u16 MONTH_FEBRUARY = 1 << 2;

// Days in the month, or 0 for a month that is none (0, 13 and above).
static int month_length(int month, int year)
{
    if (month > 12)
        return 0;
    const unsigned bit = 1u << month;
    if (bit & MONTHS_31_DAYS)
        return 31;
    if (bit & MONTHS_30_DAYS)
        return 30;
    if (bit & MONTH_FEBRUARY)
        return (year & 3) == 0 ? 29 : 28;  // 2000 is a leap year
    return 0;
}

// UP and DOWN: a value out of its range is one press from a valid one
// (docs/clock-and-port.md, "Values the clock cannot hold").
static void step_field(u8 *edit_datetime, int field, bool up)
{
    u8 &v = edit_datetime[FIELD_INDEX[field]];
    const int lo = FIELD_MIN[field];
    int hi = FIELD_MAX[field];
    if (field == EDIT_DAY) {
        hi = month_length(edit_datetime[RTC_MONTH], edit_datetime[RTC_YEAR]);
        // Day 0 is the mark for "load the clock again"; UP must always clear
        // it, or a clock that reads day 0 and no valid month traps the editor.
        if (hi == 0 && !(up && v == 0))
            return;
    }
    if (up)
        v = (v >= hi) ? (u8)lo : (u8)(v + 1);
    else
        v = (v <= lo) ? (u8)hi : (u8)(v - 1);
}

IWRAM_CODE static void load_edit_record(u8 *edit_datetime, u8 *datetime, bool &no_clock)
{
    no_clock = read_clock(datetime);
    // A value above its field's top loads as the top, so a save never sends
    // one the clock cannot hold; a day or month of 0 stays 0 (not loaded).
    for (int f = 0; f < EDIT_FIELDS; ++f) {
        const int i = FIELD_INDEX[f];
        const int v = clock_field(datetime, i);
        edit_datetime[i] = (u8)(v > FIELD_MAX[f] ? FIELD_MAX[f] : v);
    }
}

// Whether the editor's date is one that a calendar has (the month's length
// by the editor's own rule), and if not, what is wrong with it.
enum { DATE_IN_CALENDAR, DATE_NO_SUCH_MONTH, DATE_NO_SUCH_DAY };
static int date_check(const u8 *edit_datetime)
{
    const int length = month_length(edit_datetime[RTC_MONTH], edit_datetime[RTC_YEAR]);
    if (length == 0)
        return DATE_NO_SUCH_MONTH;
    const int day = edit_datetime[RTC_DAY];
    return (day == 0 || day > length) ? DATE_NO_SUCH_DAY : DATE_IN_CALENDAR;
}

// Whether the games would reset this clock at boot, undoing a save: the power
// flag, 12-hour mode, or test mode (bit 7 of the second).
static bool needs_reset(const u8 *datetime)
{
    return (check_val & RTC_STATUS_POWER) || !(check_val & RTC_STATUS_24H) ||
           (datetime[RTC_SECOND] & RTC_SECOND_TEST);
}

// START with a calendar date: a fresh reading, the games' reset when needed,
// then the write (docs/clock-and-port.md, "The save and its read-back").
static void save(u8 *datetime, const u8 *edit_datetime)
{
    if (read_clock(datetime))
        return;  // nothing to write to
    if (needs_reset(datetime)) {
        rtc_reset();
        rtc_set_status(RTC_STATUS_24H);
    }
    rtc_set(edit_datetime);
}

// Whether a reading holds this binary record's digits (day and hour without
// their flags).
static bool reads_as(const u8 *datetime, const u8 *record)
{
    for (int i = 0; i < RTC_DATETIME_LEN; ++i) {
        const unsigned digits = (i == RTC_DAY || i == RTC_HOUR) ? RTC_DAY_HOUR_DIGITS : 0xFF;
        if ((datetime[i] ^ rtc_bcd(record[i])) & digits)
            return false;
    }
    return true;
}

// The calendar record one second on, with a clock's carries: the day by the
// editor's month lengths, the year from 99 to 00, the weekday moving on with
// the day (6 to 0).
static void one_second_on(const u8 *record, u8 *later)
{
    for (int i = 0; i < RTC_DATETIME_LEN; ++i)
        later[i] = record[i];
    if (++later[RTC_SECOND] < 60)
        return;
    later[RTC_SECOND] = 0;
    if (++later[RTC_MINUTE] < 60)
        return;
    later[RTC_MINUTE] = 0;
    if (++later[RTC_HOUR] < 24)
        return;
    later[RTC_HOUR] = 0;
    later[RTC_WEEKDAY] = later[RTC_WEEKDAY] >= 6 ? 0 : (u8)(later[RTC_WEEKDAY] + 1);
    if (++later[RTC_DAY] <= month_length(later[RTC_MONTH], later[RTC_YEAR]))
        return;
    later[RTC_DAY] = 1;
    if (++later[RTC_MONTH] <= 12)
        return;
    later[RTC_MONTH] = 1;
    later[RTC_YEAR] = later[RTC_YEAR] >= 99 ? 0 : (u8)(later[RTC_YEAR] + 1);
}

// The frame after a save: "Clock updated." only when the clock reads back
// what was sent, or that one second on: a flash cart's own clock may keep
// its second running through the write, and the read-back comes a frame
// and a settle later.
static void show_result(u8 *datetime, const u8 *edit_datetime, bool &no_clock)
{
    no_clock = read_clock(datetime);

    u8 later[RTC_DATETIME_LEN];
    one_second_on(edit_datetime, later);
    const bool kept = (check_val & RTC_STATUS_24H) && !(check_val & RTC_STATUS_POWER) &&
                      (reads_as(datetime, edit_datetime) || reads_as(datetime, later));

    iprintf(CLEAR_SCREEN);
    if (kept) {
        iprintf("\n Clock updated.\n Press START to continue.");
        return;
    }
    iprintf("\n Clock NOT updated.\n Press START to continue.\n\n It reads back:\n");
    if (no_clock)
        iprintf("   No clock answers.");
    else if (check_val & RTC_STATUS_POWER)
        iprintf("   Power flag raised!");
    else
        print_datetime(datetime, DATETIME_ONE_LINE);
}

static const char *marker(int edit_pos, int field, const char *on, const char *off)
{
    return edit_pos == field ? on : off;
}

IWRAM_CODE static void draw_editor(const u8 *edit_datetime, int edit_pos)
{
    const char *day = marker(edit_pos, EDIT_DAY, "--", "  ");
    const char *month = marker(edit_pos, EDIT_MONTH, "--", "  ");
    const char *year = marker(edit_pos, EDIT_YEAR, "--", "  ");
    const char *weekday = marker(edit_pos, EDIT_WEEKDAY, "-", " ");
    const char *hour = marker(edit_pos, EDIT_HOUR, "--", "  ");
    const char *minute = marker(edit_pos, EDIT_MINUTE, "--", "  ");
    const char *second = marker(edit_pos, EDIT_SECOND, "--", "  ");

    iprintf(CLEAR_SCREEN);
    iprintf("\n Edit Real-Time Clock\n ----------------------------\n\n Date (dd/mm/yyyy)\n\n  ");
    iprintf("%s   %s     %s       %s", day, month, year, weekday);
    iprintf("\n  %02d / %02d / 20%02d  wkd: %d\n  ", edit_datetime[RTC_DAY], edit_datetime[RTC_MONTH],
            edit_datetime[RTC_YEAR], edit_datetime[RTC_WEEKDAY]);
    iprintf("%s   %s     %s       %s", day, month, year, weekday);
    iprintf("\n\n Time (hh:mm:ss) \n\n  ");
    iprintf("%s   %s   %s", hour, minute, second);
    iprintf("\n  %02d : %02d : %02d\n  ", edit_datetime[RTC_HOUR], edit_datetime[RTC_MINUTE],
            edit_datetime[RTC_SECOND]);
    iprintf("%s   %s   %s", hour, minute, second);
    iprintf("\n\n Press START to save to RTC.");
    // While the date is none, START does nothing, and this says why.
    const int date = date_check(edit_datetime);
    if (date == DATE_NO_SUCH_MONTH)
        iprintf("\n\n No such month.");
    else if (date == DATE_NO_SUCH_DAY)
        iprintf("\n\n No such day in this month.");
}

#ifdef KESTRIN_DS
// Whether a record is one the editor could hold and save: no field above
// its top and a calendar date (so day and month from 1), so that no byte of
// it fails to become BCD.
static bool editor_can_hold(const u8 *record)
{
    for (int f = 0; f < EDIT_FIELDS; ++f)
        if (record[FIELD_INDEX[f]] > FIELD_MAX[f])
            return false;
    return date_check(record) == DATE_IN_CALENDAR;
}

// A: the DS's own clock, as read in this frame, in place of the seven
// fields; nothing when it could not be read or is no date the editor holds.
static void take_ds_clock(u8 *edit_datetime)
{
    u8 ds_datetime[RTC_DATETIME_LEN];
    if (!dsClockGet(ds_datetime) || !editor_can_hold(ds_datetime))
        return;
    for (int i = 0; i < RTC_DATETIME_LEN; ++i)
        edit_datetime[i] = ds_datetime[i];
}
#endif

// The editor acts on the first of these keys that is newly pressed, and only
// on that one (on the DS, A comes last).
static int acting_key(int keys_pressed)
{
    if (keys_pressed & KEY_UP)
        return KEY_UP;
    if (keys_pressed & KEY_DOWN)
        return KEY_DOWN;
    if (keys_pressed & KEY_RIGHT)
        return KEY_RIGHT;
    if (keys_pressed & KEY_LEFT)
        return KEY_LEFT;
    if (keys_pressed & KEY_START)
        return KEY_START;
#ifdef KESTRIN_DS
    if (keys_pressed & KEY_SELECT)
        return KEY_SELECT;
    return keys_pressed & KEY_A;
#else
    return keys_pressed & KEY_SELECT;
#endif
}

static void edit_frame(u8 *gamename, u8 *datetime, u8 *edit_datetime, u8 &edit_pos, int &gamestate,
                       bool &no_clock)
{
    scanKeys();
    const int key = acting_key(keysDown());

    if (edit_datetime[RTC_DAY] == 0) {
        load_edit_record(edit_datetime, datetime, no_clock);
        if (no_clock || (check_val & RTC_STATUS_POWER)) {
            // Nothing to edit (no clock, or a clock whose date and time mean
            // nothing): the information screen, as a refresh shows it.
            clear_edit_record(edit_datetime);
            getGameString(gamename);
            show_information(gamename, datetime, no_clock);
            gamestate = STATE_MAIN;
            return;
        }
    }

    draw_editor(edit_datetime, edit_pos);

    switch (key) {
    case KEY_UP:
        step_field(edit_datetime, edit_pos, true);
        break;
    case KEY_DOWN:
        step_field(edit_datetime, edit_pos, false);
        break;
    case KEY_RIGHT:
        edit_pos = (edit_pos == EDIT_FIELDS - 1) ? 0 : (u8)(edit_pos + 1);
        break;
    case KEY_LEFT:
        edit_pos = (edit_pos == 0) ? EDIT_FIELDS - 1 : (u8)(edit_pos - 1);
        break;
    case KEY_START:
        if (date_check(edit_datetime) == DATE_IN_CALENDAR) {
            save(datetime, edit_datetime);
            gamestate = STATE_RESULT;
        }
        break;
    case KEY_SELECT:
        iprintf(CLEAR_SCREEN);
        print_start_screen();
        gamestate = STATE_MAIN;
        break;
#ifdef KESTRIN_DS
    case KEY_A:
        take_ds_clock(edit_datetime);
        break;
#endif
    }
}

// The frame after a save: keys pressed now are taken and do nothing.
static void result_frame(u8 *datetime, const u8 *edit_datetime, int &gamestate, bool &no_clock)
{
    scanKeys();
    keysDown();
    show_result(datetime, edit_datetime, no_clock);
    gamestate = STATE_MAIN;
}

static void main_frame(u8 *gamename, u8 *datetime, u8 *edit_datetime, int &gamestate, bool &no_clock)
{
    scanKeys();
    const int keys_pressed = keysDown();

    if (keys_pressed & KEY_START) {
        refresh(gamename, datetime, edit_datetime, no_clock);
    } else if (keys_pressed & KEY_SELECT) {
        // A clock that lost power has no date to edit, and no clock none.
        if (!(check_val & RTC_STATUS_POWER) && !no_clock)
            gamestate = STATE_EDIT;
    }
}

int main(void)
{
    u8 gamename[CART_TITLE_LEN + 1];
    u8 datetime[RTC_DATETIME_LEN];
    u8 edit_datetime[RTC_DATETIME_LEN];

    irqInit();
    irqEnable(IRQ_VBLANK);
    consoleDemoInit();

    print_start_screen();

    for (int i = 0; i < RTC_DATETIME_LEN; ++i)
        edit_datetime[i] = 0;
    u8 edit_pos = 0;
    int gamestate = STATE_MAIN;
    // Whether the last reading of the clock came from no clock at all;
    // before any reading, as the status byte is 0, it is not set.
    bool no_clock = false;

    for (;;) {
        const int currstate = gamestate;
        if (currstate == STATE_EDIT)
            edit_frame(gamename, datetime, edit_datetime, edit_pos, gamestate, no_clock);
        else if (currstate == STATE_RESULT)
            result_frame(datetime, edit_datetime, gamestate, no_clock);
        else
            main_frame(gamename, datetime, edit_datetime, gamestate, no_clock);
        VBlankIntrWait();
    }
}
