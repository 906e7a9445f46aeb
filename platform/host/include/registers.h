// Host stand-ins for the hardware registers the program touches. The
// cartridge bus's (the GPIO port, the header's title) are cart_bus.h's; the
// keypad register is a plain variable that the tests set.
#pragma once

#include "cart_bus.h"
#include "platform/bus_facts.h"
#include "platform/types.h"

extern vu16 REG_KEYINPUT;
