// The DS's half of the cartridge bus: slot 2 as the ARM9 sees it once it
// owns the slot (hw_setup.cpp), with the GPIO port and the header at the
// GBA's addresses, and a wait timed by a hardware timer.
#pragma once

#include "platform/bus_facts.h"
#include "platform/section.h"
#include "platform/types.h"
#include "registers.h"
#include "timer_wait.h"

// The GPIO port of the cartridge in slot 2. Only 16-bit accesses reach it
// (a 32-bit one is two, and the slot drops byte stores).
#define GPIO_DATA (*(vu16 *)GPIO_DATA_ADDRESS)
#define GPIO_DIR (*(vu16 *)GPIO_DIR_ADDRESS)
#define GPIO_CTRL (*(vu16 *)GPIO_CTRL_ADDRESS)
// The title field of the cartridge header, read one byte at a time.
#define CART_HEADER_TITLE ((const vu8 *)CART_TITLE_ADDRESS)

// Bus-clock ticks that last at least `cycles` GBA console cycles, rounded up.
static ALWAYS_INLINE u32 cart_wait_ticks(u32 cycles)
{
    return (u32)(((unsigned long long)cycles * DS_BUS_CLOCK_HZ + GBA_CLOCK_HZ - 1) / GBA_CLOCK_HZ);
}

// Leaves the port as it stands for at least `cycles` GBA console cycles, by
// timer 0 (timer_wait.h; hw_setup.cpp starts it): the settle's 45,000 cycles
// are 89,892 ticks, over the timer's 16-bit wrap, and count whole.
static ALWAYS_INLINE void cart_wait(u32 cycles)
{
    ds_wait_ticks(cart_wait_ticks(cycles));
}
