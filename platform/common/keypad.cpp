// Keypad sampling. KEYINPUT reads 0 for a pressed key.
#include "platform/input.h"
#include "registers.h"

namespace {
u16 held;     // pressed at the last sample
u16 pending;  // newly pressed since the last keysDown, still held
}  // namespace

void scanKeys(void)
{
    const u16 now = (u16)(~REG_KEYINPUT & KEY_MASK);
    pending = (u16)((pending | (now & ~held)) & now);
    held = now;
}

u16 keysDown(void)
{
    const u16 down = pending;
    pending = 0;
    return down;
}

u16 keysHeld(void)
{
    return held;
}

void keysReset(void)
{
    held = 0;
    pending = 0;
}
