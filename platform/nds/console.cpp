// The text console on the DS's two screens: on each, background 0 in mode 0,
// 16-colour tiles, the GBA build's font tiles and palette. The top screen
// (engine A) is the program's grid, which console_core writes; the bottom
// screen (engine B) is the platform's own (bottom_screen.cpp). On both the
// grid's top-left cell is at pixel (8, 16).
#include "platform/console.h"

#include "../common/console_core.h"
#include "../common/console_palette.h"
#include "ds_platform.h"
#include "registers.h"

// The font as 4-bit tiles, three glyphs a tile in bit planes 0 to 2 (font.s).
extern "C" const u32 kestrin_font_tiles[];

namespace {

enum {
    FONT_CHAR_BLOCK = 0,
    MAP_SCREEN_BLOCK = 31,  // as on the GBA: the last 2 KiB of the first 64 KiB
    TILE_WORDS = 8,         // 32 bytes a 4-bit tile
    MAP_WORDS = CONSOLE_MAP_ROWS * CONSOLE_MAP_STRIDE / 2,
    GRID_RIGHT_PIXELS = DS_GRID_LEFT_PIXELS + CONSOLE_WIDTH * DS_GRID_CELL_PIXELS,
    GRID_BOTTOM_PIXELS = DS_GRID_TOP_PIXELS + CONSOLE_HEIGHT * DS_GRID_CELL_PIXELS,
};

const u16 BG0_SETTINGS =
    (u16)(FONT_CHAR_BLOCK << BG_CBB_SHIFT | BG_4BPP | MAP_SCREEN_BLOCK << BG_SBB_SHIFT | BG_SIZE_32x32);

u32 map_address(u32 vram)
{
    return vram + MAP_SCREEN_BLOCK * VRAM_SCREEN_BLOCK_SIZE;
}

// VRAM and palettes ignore byte stores: word copies only, never a memcpy.
void copy_words(u32 destination, const u32 *source, unsigned words)
{
    vu32 *d = (vu32 *)destination;
    for (unsigned i = 0; i < words; ++i)
        d[i] = source[i];
}

void fill_words(u32 destination, unsigned words)
{
    vu32 *d = (vu32 *)destination;
    for (unsigned i = 0; i < words; ++i)
        d[i] = 0;
}

void load_font_and_palette(u32 vram, u32 palette)
{
    copy_words(palette, (const u32 *)CONSOLE_PALETTE.colours, sizeof CONSOLE_PALETTE.colours / 4);
    copy_words(vram + FONT_CHAR_BLOCK * VRAM_CHAR_BLOCK_SIZE, kestrin_font_tiles,
               CONSOLE_GLYPH_TILES * TILE_WORDS);
}

}  // namespace

u16 *ds_bottom_screen_map(void)
{
    return (u16 *)map_address(VRAM_BG_B);
}

void consoleDemoInit(void)
{
    load_font_and_palette(VRAM_BG_A, PALETTE_BG_A);
    load_font_and_palette(VRAM_BG_B, PALETTE_BG_B);

    // Top: the console blanks the grid's rows and scrolls them with BG0VOFS,
    // 16 pixels up from the register's plain value so that its top row
    // shows at line 16; 8 pixels to the right by the horizontal scroll. The
    // map rows above and below the grid may hold rows that scrolled off: a
    // window shows the grid's cells alone, the backdrop around them.
    console_attach((u16 *)map_address(VRAM_BG_A), &ENGINE_REG16(ENGINE_A, BG0HOFS_OFFSET + 2),
                   -DS_GRID_TOP_PIXELS);
    ENGINE_REG16(ENGINE_A, BG0HOFS_OFFSET) = (u16)-DS_GRID_LEFT_PIXELS;
    ENGINE_REG16(ENGINE_A, WIN0H_OFFSET) = (u16)(DS_GRID_LEFT_PIXELS << 8 | GRID_RIGHT_PIXELS);
    ENGINE_REG16(ENGINE_A, WIN0V_OFFSET) = (u16)(DS_GRID_TOP_PIXELS << 8 | GRID_BOTTOM_PIXELS);
    ENGINE_REG16(ENGINE_A, WININ_OFFSET) = WIN_BG0;
    ENGINE_REG16(ENGINE_A, WINOUT_OFFSET) = 0;
    ENGINE_REG16(ENGINE_A, BG0CNT_OFFSET) = BG0_SETTINGS;
    ENGINE_REG32(ENGINE_A, DISPCNT_OFFSET) = DISPCNT_MODE0 | DISPCNT_BG0 | DISPCNT_WIN0 | DISPCNT_DISPLAY_GRAPHICS;

    // Bottom: a fixed map, no scroll; its cells are placed where the grid's
    // would be.
    fill_words(map_address(VRAM_BG_B), MAP_WORDS);
    ds_bottom_screen_init();
    ENGINE_REG16(ENGINE_B, BG0CNT_OFFSET) = BG0_SETTINGS;
    ENGINE_REG32(ENGINE_B, DISPCNT_OFFSET) = DISPCNT_MODE0 | DISPCNT_BG0 | DISPCNT_DISPLAY_GRAPHICS;
}
