// Interrupts, as far as the frame loop needs them: the vertical-blank wait.
#pragma once

enum { IRQ_VBLANK = 1 << 0 };

// Installs the interrupt dispatcher; all interrupts stay disabled.
void irqInit(void);
// Enables the interrupts in mask, at the display and at the interrupt controller.
void irqEnable(int mask);
// BIOS call: sleeps until the next vertical blank.
void VBlankIntrWait(void);
