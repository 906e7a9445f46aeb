// Code placement. On the console the hot paths (the console's cell grid and
// formatter, the clock driver, the editor's drawing) run from IWRAM as ARM
// code: 32-bit, no wait states. On the host these mean nothing.
#pragma once

// Which platform this is comes from the platform's own build, never from the
// compiler (__arm__ is true on both consoles).
#if !defined(KESTRIN_PLATFORM_GBA) && !defined(KESTRIN_PLATFORM_HOST)
#error "no platform: the platform's build defines KESTRIN_PLATFORM_GBA or KESTRIN_PLATFORM_HOST"
#endif

#if defined(KESTRIN_PLATFORM_GBA)
// Code in EWRAM reaches IWRAM code with a long call: a BL cannot span the two.
#define IWRAM_CODE __attribute__((section(".iwram"), long_call, noinline, target("arm")))
#else
#define IWRAM_CODE
#endif

// A helper that must become part of each caller, whatever the optimizer would
// choose: the clock driver's port accesses stay in its IWRAM functions, and
// the console's per-character paths cost no call.
#define ALWAYS_INLINE inline __attribute__((always_inline))
