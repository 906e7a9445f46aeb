// The cartridge bus: the header's title field and the GPIO port.
//
// The register names come from the platform's registers.h: fixed addresses on
// the console, recording stand-ins on the host. The driver's bit loops run
// from IWRAM (IWRAM_CODE, section.h).
#pragma once

#include "platform/section.h"
#include "registers.h"

enum {
    CART_TITLE_LEN = 12,  // bytes at 0x080000A0..0x080000AB
};

// GPIO_CTRL values: with 1 the port's registers read back the pin levels.
enum { GPIO_CTRL_READABLE = 1 };
