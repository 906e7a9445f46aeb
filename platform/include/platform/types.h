// Fixed-size integer types, as the hardware manual sizes its registers.
#pragma once

#include <stdint.h>

typedef uint8_t u8;
typedef uint16_t u16;
typedef uint32_t u32;
typedef int8_t s8;
typedef int16_t s16;
typedef int32_t s32;

// A hardware register: every read and write is one bus access.
typedef volatile u8 vu8;
typedef volatile u16 vu16;
typedef volatile u32 vu32;
