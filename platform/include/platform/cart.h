// The cartridge bus, as the program sees it on every platform. Each platform
// has its own half, cart_bus.h, beside its registers:
//   GPIO_DATA, GPIO_DIR, GPIO_CTRL  the GPIO port's registers, each access one
//                                   16-bit bus access (`GPIO_DATA = 5;`);
//   CART_HEADER_TITLE               the header's title field, read a byte at
//                                   a time (CART_TITLE_LEN bytes);
//   cart_wait(cycles)               leaves the port as it stands for at least
//                                   `cycles` GBA console cycles (a constant).
// Their addresses and values are platform/bus_facts.h's.
#pragma once

#include "cart_bus.h"
#include "platform/bus_facts.h"
#include "platform/section.h"  // the driver's IWRAM_CODE and ALWAYS_INLINE
