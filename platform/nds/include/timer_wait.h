// A wait on timer 0, which each of the DS's CPUs runs free at the bus clock
// (33,513,982 Hz) from start-up on: the ARM9's cart_wait (cart_bus.h) and the
// ARM7's clock phases (arm7/main.cpp). Neither the CPU's speed, nor where the
// code runs, nor a cache changes it. (A host test puts a timer of its own in
// DS_WAIT_TIMER.)
#pragma once

#include "platform/types.h"
#include "registers.h"

#ifndef DS_WAIT_TIMER
#define DS_WAIT_TIMER REG_TM0CNT_L
#endif

// Returns once at least `ticks` bus-clock ticks have passed since the call
// read the timer. The counter moves in whole ticks, and its first reading may
// come just before a step: a count that has moved on n spans only more than
// n - 1 ticks, so the wait counts one step more than it must last. The steps
// add up poll by poll, so a span longer than the 16-bit wrap (1.96 ms) counts
// whole; two polls are far closer than a wrap. Inlined into every caller:
// the wait stays in the caller's memory (the ARM9's instruction TCM).
static inline __attribute__((always_inline)) void ds_wait_ticks(u32 ticks)
{
    u32 elapsed = 0;
    u16 last = DS_WAIT_TIMER;
    while (elapsed <= ticks) {
        const u16 now = DS_WAIT_TIMER;
        elapsed += (u16)(now - last);
        last = now;
    }
}
