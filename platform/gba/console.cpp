// The text console on the display: background 0 in mode 0, 16-colour tiles,
// one tile per glyph and the 32x32 map that console_core writes.
#include "platform/console.h"

#include "../common/console_core.h"
#include "platform/section.h"
#include "registers.h"

// The font, CONSOLE_GLYPHS glyphs of 8 rows, one byte a row, bit 7 the
// leftmost pixel (font.s).
extern "C" const u8 kestrin_font[];

namespace {

enum {
    FONT_CHAR_BLOCK = 0,
    MAP_SCREEN_BLOCK = 31,  // the last 2 KiB of background VRAM, well clear of the glyphs
    GLYPH_ROWS = 8,
    PAPER = 0,  // palette entries
    INK = 1,
};

// 15-bit BGR colours.
enum : u16 {
    COLOUR_PAPER = 0x0000,  // black
    COLOUR_INK = 0x7FFF,    // white
};

// Four pixels of a glyph row at 4 bits a pixel, from 4 bits of the font: the
// leftmost pixel (the highest bit) goes to the lowest nibble.
constexpr u16 nibble_pixels(unsigned bits)
{
    return (u16)(((bits >> 3) & 1) * INK | ((bits >> 2) & 1) * INK << 4 | ((bits >> 1) & 1) * INK << 8 |
                 (bits & 1) * INK << 12);
}

struct NibbleTable {
    u16 pixels[16];
    constexpr NibbleTable() : pixels()
    {
        for (unsigned bits = 0; bits < 16; ++bits)
            pixels[bits] = nibble_pixels(bits);
    }
};
IWRAM_DATA constexpr NibbleTable NIBBLE_TABLE;

// In IWRAM with a table: the same loop in EWRAM, bit by bit, took longer
// than a frame at start-up.
IWRAM_CODE void expand_font(vu32 *tiles, const u8 *rows, int count)
{
    for (int i = 0; i < count; ++i) {
        const unsigned bits = rows[i];
        tiles[i] = (u32)NIBBLE_TABLE.pixels[bits >> 4] | (u32)NIBBLE_TABLE.pixels[bits & 0xF] << 16;
    }
}

}  // namespace

void consoleDemoInit(void)
{
    // Forced blank while the glyphs go in: VRAM is free to write at any time
    // and nothing half-made is shown.
    REG_DISPCNT = DCNT_BLANK;

    MEM_PALETTE[PAPER] = COLOUR_PAPER;
    MEM_PALETTE[INK] = COLOUR_INK;

    expand_font((vu32 *)(MEM_VRAM + FONT_CHAR_BLOCK * VRAM_CHAR_BLOCK_SIZE), kestrin_font,
                CONSOLE_GLYPHS * GLYPH_ROWS);

    // The console blanks its rows; the map's rows below them never reach
    // the screen, which does not scroll.
    console_attach((u16 *)(MEM_VRAM + MAP_SCREEN_BLOCK * VRAM_SCREEN_BLOCK_SIZE));

    REG_BG0HOFS = 0;
    REG_BG0VOFS = 0;
    REG_BG0CNT = (u16)(FONT_CHAR_BLOCK << BG_CBB_SHIFT | BG_4BPP | MAP_SCREEN_BLOCK << BG_SBB_SHIFT |
                       BG_SIZE_32x32);
    REG_DISPCNT = DCNT_MODE0 | DCNT_BG0;
}
