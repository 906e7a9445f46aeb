// The cartridge bus: the header's title field and the GPIO port.
//
// The register names come from the platform's registers.h: fixed addresses on
// the console, recording stand-ins on the host. Their addresses and values
// (CART_TITLE_LEN, GPIO_CTRL_READABLE) are platform/bus_facts.h's. The clock
// driver runs from IWRAM (IWRAM_CODE, section.h), so that a port write costs
// its bus access and little more.
#pragma once

#include "platform/section.h"
#include "registers.h"

// Two spare CPU cycles between two port accesses (each ARM no-op from IWRAM
// takes one), for the clock driver's timing; the host has no timing.
#if defined(__arm__)
#define CART_CLOCK_PHASE_PAD() __asm__ volatile("nop\n\tnop" ::: "memory")
#else
#define CART_CLOCK_PHASE_PAD() ((void)0)
#endif

// The settle after a write's last bit: chip select and the clock held high
// this many console cycles before the closing, for flash carts that pass
// each write on to a clock of their own (agbabi found about 39,000 cycles
// enough for the EZ-Flash Omega). Kept between 40,000 and 50,000.
enum { CART_CLOCK_SETTLE_CYCLES = 45000 };
#if defined(__arm__)
// A counted loop from IWRAM: SUBS 1 cycle, a taken BNE 3, so 4 a pass,
// whatever the cartridge bus's wait states.
enum { CART_CLOCK_SETTLE_PASS_CYCLES = 4 };
#define CART_CLOCK_SETTLE()                                                                    \
    do {                                                                                       \
        unsigned passes_ = CART_CLOCK_SETTLE_CYCLES / CART_CLOCK_SETTLE_PASS_CYCLES;           \
        __asm__ volatile("1:\n\tsubs %0, %0, #1\n\tbne 1b" : "+r"(passes_)::"cc", "memory"); \
    } while (0)
#else
// The host counts the time for whatever is on the bus (host_hooks.h).
#define CART_CLOCK_SETTLE() host::cart_wait(CART_CLOCK_SETTLE_CYCLES)
#endif
