// The text console on the display: background 0 in mode 0, 16-colour tiles,
// one tile per glyph and the 32x32 map that console_core writes.
#include "platform/console.h"

#include "../common/console_core.h"
#include "registers.h"

// The font, CONSOLE_GLYPHS glyphs of 8 rows, one byte a row, bit 7 the
// leftmost pixel (font.s).
extern "C" const u8 kestrin_font[];

namespace {

enum {
    FONT_CHAR_BLOCK = 0,
    MAP_SCREEN_BLOCK = 31,  // the last 2 KiB of background VRAM, well clear of the glyphs
    MAP_ENTRIES = 32 * 32,
    GLYPH_ROWS = 8,
    PIXEL_BITS = 4,
    PAPER = 0,  // palette entries
    INK = 1,
};

// 15-bit BGR colours.
enum : u16 {
    COLOUR_PAPER = 0x0000,  // black
    COLOUR_INK = 0x7FFF,    // white
};

// One row of a glyph at 4 bits a pixel: the leftmost pixel is the low nibble.
u32 expand_row(unsigned bits)
{
    u32 row = 0;
    for (int x = 0; x < 8; ++x) {
        if (bits & (0x80u >> x))
            row |= (u32)INK << (x * PIXEL_BITS);
    }
    return row;
}

}  // namespace

void consoleDemoInit(void)
{
    // Forced blank while the glyphs go in: VRAM is free to write at any time
    // and nothing half-made is shown.
    REG_DISPCNT = DCNT_BLANK;

    MEM_PALETTE[PAPER] = COLOUR_PAPER;
    MEM_PALETTE[INK] = COLOUR_INK;

    vu32 *const tiles = (vu32 *)(MEM_VRAM + FONT_CHAR_BLOCK * VRAM_CHAR_BLOCK_SIZE);
    for (int i = 0; i < CONSOLE_GLYPHS * GLYPH_ROWS; ++i)
        tiles[i] = expand_row(kestrin_font[i]);

    u16 *const map = (u16 *)(MEM_VRAM + MAP_SCREEN_BLOCK * VRAM_SCREEN_BLOCK_SIZE);
    // Rows 20-31 are off screen, but hold whatever the loader left there.
    vu32 *const map_words = (vu32 *)map;
    for (int i = 0; i < MAP_ENTRIES / 2; ++i)
        map_words[i] = 0;
    console_attach(map);

    REG_BG0HOFS = 0;
    REG_BG0VOFS = 0;
    REG_BG0CNT = (u16)(FONT_CHAR_BLOCK << BG_CBB_SHIFT | BG_4BPP | MAP_SCREEN_BLOCK << BG_SBB_SHIFT |
                       BG_SIZE_32x32);
    REG_DISPCNT = DCNT_MODE0 | DCNT_BG0;
}
