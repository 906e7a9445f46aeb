// What a loader may leave set, put back before anything else runs, and the
// hardware the program needs: both screens' engines powered with engine A on
// the top screen, the two background VRAM banks, timer 0 counting for
// cart_wait, the IPC FIFO, and slot 2 claimed by the ARM9 with the slowest
// access times (GBATEK, the sections named in registers.h; what each loader
// leaves is in platform/nds/README.md).
#include "registers.h"

namespace {

const u32 ENGINES[] = {ENGINE_A, ENGINE_B};
const int VRAM_BANKS[] = {VRAM_BANK_A, VRAM_BANK_B, VRAM_BANK_C, VRAM_BANK_D, VRAM_BANK_E,
                          VRAM_BANK_F, VRAM_BANK_G, VRAM_BANK_H, VRAM_BANK_I};

void reset_engine(u32 engine)
{
    // Nothing shown but the backdrop until the console is set up.
    ENGINE_REG32(engine, DISPCNT_OFFSET) = DISPCNT_MODE0 | DISPCNT_DISPLAY_GRAPHICS;
    for (int bg = 0; bg < BG_COUNT; ++bg) {
        ENGINE_REG16(engine, BG0CNT_OFFSET + 2 * bg) = 0;
        ENGINE_REG16(engine, BG0HOFS_OFFSET + 4 * bg) = 0;
        ENGINE_REG16(engine, BG0HOFS_OFFSET + 4 * bg + 2) = 0;
    }
    ENGINE_REG16(engine, WIN0H_OFFSET) = 0;
    ENGINE_REG16(engine, WIN0V_OFFSET) = 0;
    ENGINE_REG16(engine, WININ_OFFSET) = 0;
    ENGINE_REG16(engine, WINOUT_OFFSET) = 0;
    ENGINE_REG16(engine, MOSAIC_OFFSET) = 0;
    ENGINE_REG16(engine, BLDCNT_OFFSET) = 0;
    ENGINE_REG16(engine, BLDALPHA_OFFSET) = 0;
    ENGINE_REG16(engine, BLDY_OFFSET) = 0;
    // A loader's fade to black or white would hide the whole screen.
    ENGINE_REG16(engine, MASTER_BRIGHT_OFFSET) = 0;
}

}  // namespace

// Called by crt0.s once the stacks, the TCM code and .bss are in place.
extern "C" void ds_hardware_setup(void)
{
    // An engine that is off ignores writes to its registers: power first.
    REG_POWCNT1 = POWCNT1_LCDS | POWCNT1_ENGINE_A | POWCNT1_ENGINE_B | POWCNT1_A_ON_TOP;

    for (int channel = 0; channel < DMA_CHANNELS; ++channel)
        REG_DMA_CNT_H(channel) = 0;
    REG_TM0CNT_H = 0;
    REG_TM1CNT_H = 0;
    REG_TM2CNT_H = 0;
    REG_TM3CNT_H = 0;
    // Timer 0 runs free from here on: cart_wait reads it.
    REG_TM0CNT_L = 0;
    REG_TM0CNT_H = TIMER_PRESCALE_1 | TIMER_START;

    // Every bank off but the two backgrounds', so none overlaps them.
    for (int bank : VRAM_BANKS)
        REG_VRAMCNT(bank) = 0;
    REG_VRAMCNT(VRAM_BANK_A) = VRAMCNT_A_BG_A;
    REG_VRAMCNT(VRAM_BANK_C) = VRAMCNT_C_BG_B;
    for (u32 engine : ENGINES)
        reset_engine(engine);

    // Slot 2 to the ARM9, slowest: the low byte is this CPU's, the high
    // byte (slot 1, main RAM) stays the loader's.
    REG_EXMEMCNT = (u16)((REG_EXMEMCNT & EXMEMCNT_KEEP) | EXMEMCNT_SLOT2_TIMING);

    // The FIFO on, with the error acknowledged and the send side emptied;
    // what a loader left in the receive side is dropped by the clock's
    // reader, which takes only whole tagged readings.
    REG_IPCFIFOCNT = IPCFIFOCNT_RESET;
}
