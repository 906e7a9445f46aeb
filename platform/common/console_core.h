// The text console's cell logic, shared by the console and the host: cursor,
// wrap, scroll, clear. A cell is one 16-bit entry of a 32-wide tile map whose
// tile number is the glyph: printable ASCII from tile 0 (the blank), then one
// placeholder glyph for every other byte.
#pragma once

#include "platform/console.h"
#include "platform/types.h"

enum {
    CONSOLE_MAP_STRIDE = 32,  // map entries a row (a 256-pixel-wide map)
    CONSOLE_FIRST_CHAR = 0x20,
    CONSOLE_LAST_CHAR = 0x7E,
    CONSOLE_GLYPHS = CONSOLE_LAST_CHAR - CONSOLE_FIRST_CHAR + 2,
    CONSOLE_TILE_BLANK = 0,
    CONSOLE_TILE_PLACEHOLDER = CONSOLE_GLYPHS - 1,
};

// Points the console at its map (CONSOLE_HEIGHT rows of CONSOLE_MAP_STRIDE
// entries), blanks it and homes the cursor.
void console_attach(u16 *map);

// Output from a format: "\x1b[2J" clears the screen.
void console_write(const char *s, int n);
// Output from an argument: an ESC is drawn, never interpreted.
void console_write_text(const char *s, int n);

// Cursor position, for tests and tools.
int console_row(void);
int console_col(void);
