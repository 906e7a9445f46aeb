// The frame's wait and the interrupts. The DS build takes no interrupt at
// all: the wait polls VCOUNT, which needs no handler and nothing of the
// BIOS's (its VBlankIntrWait would want a handler address in the data TCM,
// whose place a loader sets). So irqEnable leaves every interrupt masked.
#include "platform/irq.h"

#include "ds_platform.h"
#include "registers.h"

void irqInit(void)
{
    REG_IME = 0;
    REG_IE = 0;
    REG_IF = IRQ_FLAGS_ALL;  // drop whatever a loader left pending
}

void irqEnable(int mask)
{
    (void)mask;
}

// Returns at the start of the next vertical blank (line 192), having drawn
// the bottom screen's clock row for the reading the ARM7 sent this frame: the
// program's own drawing then follows, inside the same blank. A frame that
// ran into the blank waits for the next one, as the BIOS's wait does.
void VBlankIntrWait(void)
{
    while (REG_VCOUNT >= DS_SCREEN_HEIGHT) {
    }
    while (REG_VCOUNT < DS_SCREEN_HEIGHT) {
    }
    ds_bottom_screen_clock(ds_clock_feed());
}
