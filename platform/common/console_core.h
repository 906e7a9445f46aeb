// The text console's cell grid, shared by the console and the host: a
// cursor over CONSOLE_HEIGHT rows of CONSOLE_WIDTH cells, with wrap, line
// feeds, scroll and clear, and iprintf, which walks a format over it and asks
// the formatter (format.h) for each conversion's field. The formatter never
// calls back.
//
// A cell is one 16-bit entry of a tile map 32 entries wide. A byte's glyph
// is tile (byte & 31) in palette bank (byte >> 5): each of the banks 1 to 3
// shows one bit plane of the 4-bit tiles, so the 96 glyphs (0x20..0x7E and
// the placeholder in the place of 0x7F) fit in 32 tiles. Entry 0 is a blank
// cell (bank 0 has no ink). The screen shows CONSOLE_HEIGHT of the map's
// CONSOLE_MAP_ROWS rows, which wrap; a scroll moves that window down a row.
//
// Nothing is buffered: each write is in the map when it returns.
#pragma once

#include "platform/console.h"
#include "platform/section.h"
#include "platform/types.h"

enum {
    CONSOLE_MAP_STRIDE = 32,  // map entries a row (a 256-pixel-wide map)
    CONSOLE_MAP_ROWS = 32,    // a 256-pixel-high map, which the screen scrolls over
    CONSOLE_FIRST_CHAR = 0x20,
    CONSOLE_LAST_CHAR = 0x7E,
    // The byte whose glyph is the placeholder, shown for every byte that is
    // neither printable nor a line feed.
    CONSOLE_PLACEHOLDER_CHAR = 0x7F,
    CONSOLE_GLYPH_TILES = 32,
    CONSOLE_BANK_SHIFT = 12,  // palette bank field of a map entry
};

// The map entry that shows byte c's glyph, for c from CONSOLE_FIRST_CHAR to
// CONSOLE_PLACEHOLDER_CHAR: tile c & 31 in palette bank c >> 5.
static ALWAYS_INLINE u16 console_glyph_entry(unsigned c)
{
    return (u16)((c & (CONSOLE_GLYPH_TILES - 1)) | (c >> 5) << CONSOLE_BANK_SHIFT);
}

// Points the console at its map (CONSOLE_MAP_ROWS rows of CONSOLE_MAP_STRIDE
// entries, 4-byte aligned) and at the vertical scroll register (pixels) that
// picks the map row shown at the top; blanks the screen and homes the cursor.
// scroll_origin is the register's value that shows map row 0 on the grid's
// top row: 0 where the grid's top row is the screen's, minus the pixels
// between them where the grid sits lower (the DS's, 16 pixels down).
IWRAM_CODE void console_attach(u16 *map, vu16 *scroll_register, int scroll_origin = 0);

// Blanks the screen and homes the cursor.
IWRAM_CODE void console_clear(void);

// The cells as they stand: the byte a cell shows (0x20..0x7E, or
// CONSOLE_PLACEHOLDER_CHAR), or -1 for a map entry that is no glyph.
int console_glyph_at(int row, int col);
// Cursor position.
int console_row(void);
int console_col(void);
