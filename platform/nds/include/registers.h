// The DS's memory-mapped registers, named as in GBATEK, for both of its
// CPUs: the ones at the same address on each, then the ARM9's, then the
// ARM7's. Every access through these is one bus access of the register's
// width. The addresses and bits are GBATEK's ("DS I/O Map" and the sections
// named beside each); what the project found in DeSmuME is in
// platform/nds/README.md.
#pragma once

#include "platform/bus_facts.h"
#include "platform/types.h"

// The cartridge bus in slot 2 (the GPIO port, the header's title) is
// cart_bus.h's.

// ---- On both CPUs, each its own ----

// The bus clock that the timers count, 33.513982 MHz ("DS Timers"), and the
// GBA console's, which the program's cycle counts are in.
#define DS_BUS_CLOCK_HZ 33513982u
#define GBA_CLOCK_HZ ((u32)CYCLES_PER_SECOND)

// Display status and the current line: 263 lines, 0-191 shown; VCOUNT is
// writable on the DS, and is never written here.
#define REG_DISPSTAT (*(vu16 *)0x04000004)
#define REG_VCOUNT (*(vu16 *)0x04000006)
enum {
    DS_SCREEN_WIDTH = 256,
    DS_SCREEN_HEIGHT = 192,  // the first line of the vertical blank
    DS_LINES_PER_FRAME = 263,
};

// Timers 0-3: the counter (read) and reload (write), then the control.
#define REG_TM0CNT_L (*(vu16 *)0x04000100)
#define REG_TM0CNT_H (*(vu16 *)0x04000102)
#define REG_TM1CNT_H (*(vu16 *)0x04000106)
#define REG_TM2CNT_H (*(vu16 *)0x0400010A)
#define REG_TM3CNT_H (*(vu16 *)0x0400010E)
enum {
    TIMER_PRESCALE_1 = 0,  // counts every bus cycle
    TIMER_START = 1 << 7,
};

// Bits 0-9 in KEY_ order, 0 while the key is pressed; the same on both CPUs.
#define REG_KEYINPUT (*(vu16 *)0x04000130)

// The inter-processor FIFO ("DS Inter Process Communication (IPC)"): 16
// words each way. A read of an empty FIFO repeats the last word and raises
// the error bit, so the receive-empty bit is tested first.
#define REG_IPCSYNC (*(vu16 *)0x04000180)
#define REG_IPCFIFOCNT (*(vu16 *)0x04000184)
#define REG_IPCFIFOSEND (*(vu32 *)0x04000188)
#define REG_IPCFIFORECV (*(vu32 *)0x04100000)
enum {
    IPCFIFOCNT_SEND_EMPTY = 1 << 0,
    IPCFIFOCNT_SEND_FULL = 1 << 1,
    IPCFIFOCNT_SEND_CLEAR = 1 << 3,
    IPCFIFOCNT_RECV_EMPTY = 1 << 8,
    IPCFIFOCNT_ERROR = 1 << 14,  // write 1 to acknowledge
    IPCFIFOCNT_ENABLE = 1 << 15,
    // Enabled, the error acknowledged and this CPU's send FIFO emptied.
    IPCFIFOCNT_RESET = IPCFIFOCNT_ENABLE | IPCFIFOCNT_ERROR | IPCFIFOCNT_SEND_CLEAR,
};

// Interrupts: IE and IF are 32 bits wide on the DS, at 0x210 and 0x214.
#define REG_IME (*(vu32 *)0x04000208)
#define REG_IE (*(vu32 *)0x04000210)
#define REG_IF (*(vu32 *)0x04000214)
enum : u32 { IRQ_FLAGS_ALL = 0xFFFFFFFFu };

// ---- ARM9 only ----

// Engine A (the program's grid) and engine B (the DS's own lines), each a
// display control, BG0's control and scroll, windows and effects, at the
// same offsets 0x1000 apart ("DS Video BG Modes / Control").
enum : u32 { ENGINE_A = 0x04000000, ENGINE_B = 0x04001000 };
#define ENGINE_REG32(engine, offset) (*(vu32 *)((engine) + (offset)))
#define ENGINE_REG16(engine, offset) (*(vu16 *)((engine) + (offset)))
enum {
    DISPCNT_OFFSET = 0x00,   // 32-bit
    BG0CNT_OFFSET = 0x08,    // BG1-3 follow, 2 bytes apart
    BG0HOFS_OFFSET = 0x10,   // BG0VOFS at +2; BG1-3 follow, 4 bytes apart
    WIN0H_OFFSET = 0x40,     // right edge in bits 0-7, left in 8-15
    WIN0V_OFFSET = 0x44,     // bottom line in bits 0-7, top in 8-15
    WININ_OFFSET = 0x48,     // inside window 0: bits 0-5
    WINOUT_OFFSET = 0x4A,    // outside every window
    MOSAIC_OFFSET = 0x4C,
    BLDCNT_OFFSET = 0x50,
    BLDALPHA_OFFSET = 0x52,
    BLDY_OFFSET = 0x54,
    MASTER_BRIGHT_OFFSET = 0x6C,
    BG_COUNT = 4,
};
// DISPCNT
enum : u32 {
    DISPCNT_MODE0 = 0,  // four text backgrounds
    DISPCNT_FORCED_BLANK = 1u << 7,
    DISPCNT_BG0 = 1u << 8,
    DISPCNT_WIN0 = 1u << 13,
    DISPCNT_DISPLAY_GRAPHICS = 1u << 16,  // display mode 1; 0 shows white
};
// BGxCNT: char base block (16 KiB units) in bits 2-5, screen base block (2 KiB
// units) in bits 8-12, 16-colour tiles, a 256x256-pixel map.
enum {
    BG_CBB_SHIFT = 2,
    BG_4BPP = 0,
    BG_SBB_SHIFT = 8,
    BG_SIZE_32x32 = 0,
};
// WININ / WINOUT: the layers shown.
enum { WIN_BG0 = 1 << 0 };

// Palettes (BGR555, entry 0 the backdrop) and the background VRAM each engine
// reads, as the VRAM banks below map it.
enum : u32 {
    PALETTE_BG_A = 0x05000000,
    PALETTE_BG_B = 0x05000400,
    PALETTE_OBJ_A = 0x05000200,
    PALETTE_OBJ_B = 0x05000600,
    PALETTE_BYTES = 0x200,
    VRAM_BG_A = 0x06000000,
    VRAM_BG_B = 0x06200000,
    VRAM_CHAR_BLOCK_SIZE = 0x4000,
    VRAM_SCREEN_BLOCK_SIZE = 0x800,
};

// VRAM bank control, 8-bit and write-only ("DS Memory Control - VRAM"):
// A-G at 0x04000240..246, H and I at 248 and 249 (247 is WRAMCNT, which is
// never written here). Bit 7 enables a bank, bits 0-2 say what it is.
#define REG_VRAMCNT(bank) (*(vu8 *)(0x04000240u + (bank)))
enum {
    VRAM_BANK_A = 0, VRAM_BANK_B, VRAM_BANK_C, VRAM_BANK_D, VRAM_BANK_E, VRAM_BANK_F, VRAM_BANK_G,
    VRAM_BANK_H = 8, VRAM_BANK_I,
    VRAMCNT_ENABLE = 1 << 7,
    VRAMCNT_A_BG_A = VRAMCNT_ENABLE | 1,  // 128 KiB at 0x06000000, engine A's BG
    VRAMCNT_C_BG_B = VRAMCNT_ENABLE | 4,  // 128 KiB at 0x06200000, engine B's BG
};

// Power to the screens and engines ("DS Power Control"). Bit 0 stays set
// (clearing it is marked prohibited); bit 15 sends engine A to the top screen.
#define REG_POWCNT1 (*(vu16 *)0x04000304)
enum {
    POWCNT1_LCDS = 1 << 0,
    POWCNT1_ENGINE_A = 1 << 1,
    POWCNT1_ENGINE_B = 1 << 9,
    POWCNT1_A_ON_TOP = 1 << 15,
};

// The ARM9's DMA channels: 0-3, 12 bytes apart, control in the high half of
// the third word; 0 stops a channel.
#define REG_DMA_CNT_H(channel) (*(vu16 *)(0x040000BAu + 12u * (channel)))
enum { DMA_CHANNELS = 4 };

// Slot 2 ("DS Memory Control - Cartridges and Main RAM"): bits 0-6 are the
// access times and PHI, per CPU; bit 7 gives the slot to the ARM7 (0: the
// ARM9); bits 8-15 are the slot-1 and main-RAM settings, which stay as they
// are (changed only by read-modify-write of the low byte).
#define REG_EXMEMCNT (*(vu16 *)0x04000204)
enum {
    EXMEMCNT_KEEP = 0xFF00,
    EXMEMCNT_SRAM_18 = 3 << 0,       // the slowest SRAM access, 18 bus cycles
    EXMEMCNT_ROM_FIRST_18 = 3 << 2,  // the slowest first ROM access
    EXMEMCNT_ROM_SECOND_6 = 0 << 4,  // the slower sequential access
    EXMEMCNT_PHI_LOW = 0 << 5,       // no clock on the PHI pin
    EXMEMCNT_SLOT2_ARM9 = 0 << 7,
    // The slowest timing there is: every access to the port takes longest.
    EXMEMCNT_SLOT2_TIMING =
        EXMEMCNT_SRAM_18 | EXMEMCNT_ROM_FIRST_18 | EXMEMCNT_ROM_SECOND_6 | EXMEMCNT_PHI_LOW | EXMEMCNT_SLOT2_ARM9,
};

// ---- ARM7 only ----

// RCNT: 0x8000 frees the lines the RTC and EXTKEYIN sit behind ("DS Absent
// Link Port").
#define REG_RCNT (*(vu16 *)0x04000134)
enum { RCNT_GENERAL_PURPOSE = 0x8000 };

// The DS's clock chip on three lines ("DS Real-Time Clock (RTC)"). Its pins
// are not the cartridge port's: data is bit 0 and the clock bit 1. Each
// write sets the directions too (1 = driven by the ARM7).
#define REG_RTC (*(vu16 *)0x04000138)
enum {
    RTC_PIN_SIO = 1 << 0,
    RTC_PIN_SCK = 1 << 1,
    RTC_PIN_CS = 1 << 2,
    RTC_DIR_SIO_OUT = 1 << 4,
    RTC_DIR_SCK_OUT = 1 << 5,
    RTC_DIR_CS_OUT = 1 << 6,
};
