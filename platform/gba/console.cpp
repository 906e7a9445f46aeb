// The text console on the display: background 0 in mode 0, 16-colour tiles,
// the font's 32 tiles and the 32x32 map that console_core writes.
#include "platform/console.h"

#include "../common/console_core.h"
#include "../common/console_palette.h"
#include "registers.h"

// The font as 4-bit tiles, three glyphs a tile in bit planes 0 to 2 (font.s).
extern "C" const u32 kestrin_font_tiles[];

namespace {

enum {
    FONT_CHAR_BLOCK = 0,
    MAP_SCREEN_BLOCK = 31,  // the last 2 KiB of background VRAM, well clear of the glyphs
    TILE_WORDS = 8,         // 32 bytes a 4-bit tile
};

void dma_copy_words(u32 destination, const void *source, unsigned words)
{
    REG_DMA3SAD = (u32)source;
    REG_DMA3DAD = destination;
    REG_DMA3CNT = words | DMA_32BIT | DMA_ENABLE;
}

}  // namespace

void consoleDemoInit(void)
{
    // Forced blank while the glyphs go in: VRAM is free to write at any time
    // and nothing half-made is shown.
    REG_DISPCNT = DCNT_BLANK;

    // Copied as they are: the font is built in the console's tile format, so
    // start-up converts nothing.
    dma_copy_words(MEM_PALETTE_ADDRESS, CONSOLE_PALETTE.colours, sizeof CONSOLE_PALETTE.colours / 4);
    dma_copy_words(MEM_VRAM + FONT_CHAR_BLOCK * VRAM_CHAR_BLOCK_SIZE, kestrin_font_tiles,
                   CONSOLE_GLYPH_TILES * TILE_WORDS);

    // The console blanks the screen's rows and scrolls with BG0VOFS.
    console_attach((u16 *)(MEM_VRAM + MAP_SCREEN_BLOCK * VRAM_SCREEN_BLOCK_SIZE), &REG_BG0VOFS);

    REG_BG0HOFS = 0;
    REG_BG0CNT = (u16)(FONT_CHAR_BLOCK << BG_CBB_SHIFT | BG_4BPP | MAP_SCREEN_BLOCK << BG_SBB_SHIFT |
                       BG_SIZE_32x32);
    REG_DISPCNT = DCNT_MODE0 | DCNT_BG0;
}
