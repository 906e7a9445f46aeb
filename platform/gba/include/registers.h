// The console's memory-mapped registers, named as in the hardware manual.
// Every access through these is one bus access of the register's width.
#pragma once

#include "platform/bus_facts.h"
#include "platform/types.h"

// The cartridge bus (the GPIO port, the header's title) is cart_bus.h's.

// ---- Video ----

#define REG_DISPCNT (*(vu16 *)0x04000000)
#define REG_DISPSTAT (*(vu16 *)0x04000004)
#define REG_VCOUNT (*(vu16 *)0x04000006)
#define REG_BG0CNT (*(vu16 *)0x04000008)
#define REG_BG0HOFS (*(vu16 *)0x04000010)
#define REG_BG0VOFS (*(vu16 *)0x04000012)

// DISPCNT
enum {
    DCNT_MODE0 = 0,  // four tiled backgrounds
    DCNT_BLANK = 1 << 7,
    DCNT_BG0 = 1 << 8,
};

// DISPSTAT
enum { DSTAT_VBL_IRQ = 1 << 3 };

// BGxCNT: character base block (16 KiB units), screen base block (2 KiB
// units), 16-colour tiles, 256x256-pixel map.
enum {
    BG_CBB_SHIFT = 2,
    BG_4BPP = 0,
    BG_SBB_SHIFT = 8,
    BG_SIZE_32x32 = 0,
};

#define MEM_PALETTE_ADDRESS 0x05000000u
#define MEM_VRAM 0x06000000u
enum {
    VRAM_CHAR_BLOCK_SIZE = 0x4000,
    VRAM_SCREEN_BLOCK_SIZE = 0x800,
};

// ---- DMA ----

// Channel 3: source, destination, then the word count (low half) and the
// control bits (high half) in one 32-bit register. Writing the control
// starts an immediate transfer; the CPU waits until it is done.
#define REG_DMA3SAD (*(vu32 *)0x040000D4)
#define REG_DMA3DAD (*(vu32 *)0x040000D8)
#define REG_DMA3CNT (*(vu32 *)0x040000DC)

enum : u32 {
    DMA_32BIT = 1u << 26,
    DMA_ENABLE = 1u << 31,
};

// ---- Keypad ----

// Bits 0-9 in KEY_ order, 0 while the key is pressed.
#define REG_KEYINPUT (*(vu16 *)0x04000130)

// ---- Interrupts ----

#define REG_IE (*(vu16 *)0x04000200)
#define REG_IF (*(vu16 *)0x04000202)
#define REG_IME (*(vu16 *)0x04000208)

enum { IME_ENABLE = 1 };

// Kept by the BIOS at the top of IWRAM: the flags its interrupt waits test,
// and the address of the handler its interrupt vector calls (in ARM state).
#define BIOS_IRQ_FLAGS (*(vu16 *)0x03007FF8)
#define BIOS_IRQ_HANDLER (*(void (*volatile *)(void))0x03007FFC)

// ---- What a loader may leave set ----

// Wait states of the cartridge bus (region 0, so the GPIO port too) and of
// the save memory. 0 at power-on: a 16-bit access to the port takes 5 cycles.
#define REG_WAITCNT (*(vu16 *)WAITCNT_ADDRESS)

// Display effects: windows, mosaic, blending and fades.
#define REG_WININ (*(vu16 *)0x04000048)
#define REG_WINOUT (*(vu16 *)0x0400004A)
#define REG_MOSAIC (*(vu16 *)0x0400004C)
#define REG_BLDCNT (*(vu16 *)0x04000050)
#define REG_BLDALPHA (*(vu16 *)0x04000052)
#define REG_BLDY (*(vu16 *)0x04000054)
// Control halves of the DMA channels and of the timers: 0 stops each.
#define REG_DMA0CNT_H (*(vu16 *)0x040000BA)
#define REG_DMA1CNT_H (*(vu16 *)0x040000C6)
#define REG_DMA2CNT_H (*(vu16 *)0x040000D2)
#define REG_DMA3CNT_H (*(vu16 *)0x040000DE)
#define REG_TM0CNT_H (*(vu16 *)0x04000102)
#define REG_TM1CNT_H (*(vu16 *)0x04000106)
#define REG_TM2CNT_H (*(vu16 *)0x0400010A)
#define REG_TM3CNT_H (*(vu16 *)0x0400010E)
// Sound: bit 7 of SOUNDCNT_X is the master enable; 0 silences every channel
// (and, by the hardware documentation, resets the sound registers).
#define REG_SOUNDCNT_X (*(vu16 *)0x04000084)
