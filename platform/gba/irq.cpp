// Interrupt set-up for the vertical-blank wait.
#include "platform/irq.h"

#include "registers.h"

extern "C" void irq_handler(void);  // irq_handler.s, in IWRAM

enum { IRQ_ALL = 0x3FFF };

void irqInit(void)
{
    REG_IME = 0;
    REG_IE = 0;
    REG_IF = IRQ_ALL;  // drop whatever a loader left pending
    BIOS_IRQ_FLAGS = 0;
    BIOS_IRQ_HANDLER = irq_handler;
}

void irqEnable(int mask)
{
    // The display raises the vertical-blank interrupt only when asked to.
    if (mask & IRQ_VBLANK)
        REG_DISPSTAT = (u16)(REG_DISPSTAT | DSTAT_VBL_IRQ);
    REG_IE = (u16)(REG_IE | mask);
    REG_IME = IME_ENABLE;
}

void VBlankIntrWait(void)
{
    // The BIOS call discards flags raised earlier and halts until the
    // handler flags a new vertical blank; it may change r0-r3.
#if defined(__thumb__)
    __asm__ volatile("swi 0x05" ::: "r0", "r1", "r2", "r3", "memory");
#else
    __asm__ volatile("swi 0x050000" ::: "r0", "r1", "r2", "r3", "memory");
#endif
}
