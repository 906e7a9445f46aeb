// The cartridge bus: the header's title field and the GPIO port.
//
// The register names come from the platform's registers.h: fixed addresses on
// the console, recording stand-ins on the host. The clock driver runs from
// IWRAM (IWRAM_CODE, section.h), so that a port write costs its bus access
// and little more.
#pragma once

#include "platform/section.h"
#include "registers.h"

enum {
    CART_TITLE_LEN = 12,  // bytes at 0x080000A0..0x080000AB
};

// GPIO_CTRL values: with 1 the port's registers read back the pin levels.
enum { GPIO_CTRL_READABLE = 1 };
