// Code placement. On the console the hot paths (the console's cell grid and
// formatter, the clock driver, the editor's drawing) run from IWRAM as ARM
// code: 32-bit, no wait states. On the DS's ARM9 the same functions run from
// its instruction TCM, since with the caches off every fetch from main RAM
// crosses its 16-bit bus. On the host these mean nothing.
#pragma once

// Which platform this is comes from the platform's own build, never from the
// compiler (__arm__ is true on both consoles).
#if !defined(KESTRIN_PLATFORM_GBA) && !defined(KESTRIN_PLATFORM_HOST) && !defined(KESTRIN_PLATFORM_NDS)
#error "no platform: the platform's build defines KESTRIN_PLATFORM_GBA, KESTRIN_PLATFORM_NDS or KESTRIN_PLATFORM_HOST"
#endif

#if defined(KESTRIN_PLATFORM_GBA)
// Code in EWRAM reaches IWRAM code with a long call: a BL cannot span the two.
#define IWRAM_CODE __attribute__((section(".iwram"), long_call, noinline, target("arm")))
#elif defined(KESTRIN_PLATFORM_NDS)
// The ARM9's instruction TCM sits at 0x00000000, 32 MiB below main RAM: out
// of a BL's reach, as IWRAM is from EWRAM on the GBA.
#define IWRAM_CODE __attribute__((section(".itcm"), long_call, noinline, target("arm")))
#else
#define IWRAM_CODE
#endif

// A helper that must become part of each caller, whatever the optimizer would
// choose: the clock driver's port accesses stay in its IWRAM functions, and
// the console's per-character paths cost no call.
#define ALWAYS_INLINE inline __attribute__((always_inline))
