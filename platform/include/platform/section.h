// Code placement. On the console the hot paths (the console's write path, the
// formatter) run from IWRAM: 32-bit, no wait states. On the host it means
// nothing.
#pragma once

#if defined(__arm__)
#define IWRAM_CODE __attribute__((section(".iwram"), long_call, noinline, target("arm")))
#define IWRAM_DATA __attribute__((section(".iwram.data")))
#else
#define IWRAM_CODE
#define IWRAM_DATA
#endif
