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
