// The console's colours, the same on every screen that shows the grid: white
// ink on black paper, in the palette banks the glyph entries name
// (console_core.h).
#pragma once

#include "platform/types.h"

enum {
    CONSOLE_PALETTE_BANK_COLOURS = 16,
    CONSOLE_PALETTE_BANKS = 4,  // bank 0 (blank cells) and the banks of the three planes
};

// 15-bit BGR colours.
enum : u16 {
    CONSOLE_PAPER = 0x0000,  // black
    CONSOLE_INK = 0x7FFF,    // white
};

// Bank b (1 to 3) inks the pixels whose colour has bit b - 1 set, so it shows
// one plane of every tile; bank 0 inks nothing, so entry 0 is a blank cell.
// Colour 0 of every bank is the backdrop, palette entry 0: paper.
struct ConsolePalette {
    alignas(4) u16 colours[CONSOLE_PALETTE_BANKS * CONSOLE_PALETTE_BANK_COLOURS];
    constexpr ConsolePalette() : colours()
    {
        for (int bank = 1; bank < CONSOLE_PALETTE_BANKS; ++bank) {
            for (int i = 0; i < CONSOLE_PALETTE_BANK_COLOURS; ++i)
                colours[bank * CONSOLE_PALETTE_BANK_COLOURS + i] =
                    (i >> (bank - 1)) & 1 ? CONSOLE_INK : CONSOLE_PAPER;
        }
    }
};
constexpr ConsolePalette CONSOLE_PALETTE;
