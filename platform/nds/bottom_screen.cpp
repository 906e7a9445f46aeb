// The bottom screen: the DS build's own lines and the DS's clock, in the
// grid's cells (the top screen's font, colours and placement), drawn by the
// platform at each vertical blank and by nothing else.
#include "../common/console_core.h"
#include "../common/ds_clock.h"
#include "ds_platform.h"

namespace {

enum {
    ROW_TITLE = 1,
    ROW_CLOCK_LABEL = 4,
    ROW_CLOCK = 5,
    ROW_HINT = 7,
    // The grid's cell (0, 0) is the map's entry at row 2, column 1.
    MAP_ROW_OF_GRID_ROW_0 = DS_GRID_TOP_PIXELS / DS_GRID_CELL_PIXELS,
    MAP_COL_OF_GRID_COL_0 = DS_GRID_LEFT_PIXELS / DS_GRID_CELL_PIXELS,
};

enum { YEAR, MONTH, DAY, WEEKDAY, HOUR, MINUTE, SECOND };

// "   dd/mm/yyyy  hh:mm:ss": where each field's two digits go.
const char CLOCK_PATTERN[] = "   00/00/2000  00:00:00";
// In the record's order: year, month, day, weekday (not shown), hour,
// minute, second.
const u8 CLOCK_FIELD_COLUMN[DS_CLOCK_DATETIME_LEN] = {11, 6, 3, 0, 15, 18, 21};
const char NOT_READABLE[] = "   not readable";

u16 *grid_row(int row)
{
    return ds_bottom_screen_map() + (MAP_ROW_OF_GRID_ROW_0 + row) * CONSOLE_MAP_STRIDE + MAP_COL_OF_GRID_COL_0;
}

// A whole row of the grid: the text, then blank cells to the row's end. Map
// entries are 16-bit stores, as VRAM needs.
void put_row(int row, const char *text)
{
    vu16 *cell = grid_row(row);
    int col = 0;
    for (; text[col] && col < CONSOLE_WIDTH; ++col)
        cell[col] = console_glyph_entry((unsigned char)text[col]);
    for (; col < CONSOLE_WIDTH; ++col)
        cell[col] = 0;
}

}  // namespace

void ds_bottom_screen_init(void)
{
    put_row(ROW_TITLE, " Kestrin for DS");
    put_row(ROW_CLOCK_LABEL, " DS clock:");
    put_row(ROW_CLOCK, NOT_READABLE);
    put_row(ROW_HINT, " In the editor, A takes it.");
}

IWRAM_CODE void ds_bottom_screen_clock(const u8 *datetime)
{
    if (!datetime) {
        put_row(ROW_CLOCK, NOT_READABLE);
        return;
    }
    char line[sizeof CLOCK_PATTERN];
    for (unsigned i = 0; i < sizeof line; ++i)
        line[i] = CLOCK_PATTERN[i];
    for (int f = 0; f < DS_CLOCK_DATETIME_LEN; ++f) {
        if (f == WEEKDAY)
            continue;
        const unsigned v = datetime[f];  // 0..99: ds_clock_decode checked it
        const unsigned tens = (v * 103) >> 10;
        line[CLOCK_FIELD_COLUMN[f]] = (char)('0' + tens);
        line[CLOCK_FIELD_COLUMN[f] + 1] = (char)('0' + (v - tens * 10));
    }
    put_row(ROW_CLOCK, line);
}
