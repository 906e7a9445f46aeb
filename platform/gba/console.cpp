// The text console on the display: background 0 in mode 0, 16-colour tiles,
// the font's 32 tiles and the 32x32 map that console_core writes.
#include "platform/console.h"

#include "../common/console_core.h"
#include "registers.h"

// The font as 4-bit tiles, three glyphs a tile in bit planes 0 to 2 (font.s).
extern "C" const u32 kestrin_font_tiles[];

namespace {

enum {
    FONT_CHAR_BLOCK = 0,
    MAP_SCREEN_BLOCK = 31,  // the last 2 KiB of background VRAM, well clear of the glyphs
    TILE_WORDS = 8,         // 32 bytes a 4-bit tile
    PALETTE_BANK_COLOURS = 16,
    GLYPH_BANKS = 4,  // bank 0 (blank cells) and the banks of the three planes
};

// 15-bit BGR colours.
enum : u16 {
    COLOUR_PAPER = 0x0000,  // black
    COLOUR_INK = 0x7FFF,    // white
};

// Bank b (1 to 3) inks the pixels whose colour has bit b - 1 set, so it shows
// one plane of every tile; bank 0 inks nothing, so entry 0 is a blank cell.
// Colour 0 of every bank is the backdrop, palette entry 0: paper.
struct Palette {
    alignas(4) u16 colours[GLYPH_BANKS * PALETTE_BANK_COLOURS];
    constexpr Palette() : colours()
    {
        for (int bank = 1; bank < GLYPH_BANKS; ++bank) {
            for (int i = 0; i < PALETTE_BANK_COLOURS; ++i)
                colours[bank * PALETTE_BANK_COLOURS + i] = (i >> (bank - 1)) & 1 ? COLOUR_INK : COLOUR_PAPER;
        }
    }
};
constexpr Palette PALETTE;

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
    dma_copy_words(MEM_PALETTE_ADDRESS, PALETTE.colours, sizeof PALETTE.colours / 4);
    dma_copy_words(MEM_VRAM + FONT_CHAR_BLOCK * VRAM_CHAR_BLOCK_SIZE, kestrin_font_tiles,
                   CONSOLE_GLYPH_TILES * TILE_WORDS);

    // The console blanks the screen's rows and scrolls with BG0VOFS.
    console_attach((u16 *)(MEM_VRAM + MAP_SCREEN_BLOCK * VRAM_SCREEN_BLOCK_SIZE), &REG_BG0VOFS);

    REG_BG0HOFS = 0;
    REG_BG0CNT = (u16)(FONT_CHAR_BLOCK << BG_CBB_SHIFT | BG_4BPP | MAP_SCREEN_BLOCK << BG_SBB_SHIFT |
                       BG_SIZE_32x32);
    REG_DISPCNT = DCNT_MODE0 | DCNT_BG0;
}
