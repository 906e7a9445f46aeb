// The DS platform layer's own pieces, as its files call each other.
#pragma once

#include "platform/section.h"
#include "platform/types.h"

// Where the grid sits on both screens: its top-left cell at pixel (8, 16) of
// the 256 x 192 screen, so 30 x 20 cells of 8 x 8 fill pixels 8..247 and
// 16..175, centred.
enum {
    DS_GRID_LEFT_PIXELS = 8,
    DS_GRID_TOP_PIXELS = 16,
    DS_GRID_CELL_PIXELS = 8,
};

// The screens' shared set-up: the palette and the font's tiles for both
// engines, the bottom screen's map (console.cpp).
u16 *ds_bottom_screen_map(void);

// The bottom screen: its fixed rows (at start-up), and its clock row for
// this frame's reading of the DS's clock, or null for none (bottom_screen.cpp).
void ds_bottom_screen_init(void);
IWRAM_CODE void ds_bottom_screen_clock(const u8 *datetime);

// Takes this frame's words from the ARM7 off the IPC FIFO and decodes the
// reading they carry, once a frame at the start of the vertical blank
// (clock_feed.cpp). Returns the reading (binary, as dsClockGet gives it) or
// null when there is none fit to show.
IWRAM_CODE const u8 *ds_clock_feed(void);
