// The console's half of the cartridge bus: the GPIO port, the header's title
// field, and a wait that holds the bus as it stands.
#pragma once

#include "platform/bus_facts.h"
#include "platform/section.h"
#include "platform/types.h"

// The GPIO port of the cartridge, behind which the clock chip sits. Only
// 16-bit accesses reach it.
#define GPIO_DATA (*(vu16 *)GPIO_DATA_ADDRESS)
#define GPIO_DIR (*(vu16 *)GPIO_DIR_ADDRESS)
#define GPIO_CTRL (*(vu16 *)GPIO_CTRL_ADDRESS)
// The title field of the cartridge header, read one byte at a time.
#define CART_HEADER_TITLE ((const vu8 *)CART_TITLE_ADDRESS)

// A counted loop, for IWRAM ARM code: SUBS 1 cycle, a taken BNE 3, so 4 a
// pass whatever the cartridge bus's wait states.
enum { CART_WAIT_PASS_CYCLES = 4 };

// Leaves the port as it stands for `cycles` console cycles (to the pass
// below; a constant, so the division is the compiler's).
static ALWAYS_INLINE void cart_wait(u32 cycles)
{
    u32 passes = cycles / CART_WAIT_PASS_CYCLES;
    if (passes == 0)
        return;
    __asm__ volatile("1:\n\tsubs %0, %0, #1\n\tbne 1b" : "+r"(passes)::"cc", "memory");
}
