@ The interrupt handler, called by the BIOS's interrupt vector through the
@ word at 0x03007FFC, in ARM state, with r0-r3, r12 and lr saved.
@
@ The only interrupt the program uses ends VBlankIntrWait: the BIOS wait
@ returns once the handler has set the interrupt's bit in the flag word the
@ BIOS keeps at 0x03007FF8. No other work is done here.

    .equ REG_BASE, 0x04000000
    .equ REG_IE_OFFSET, 0x200
    .equ REG_IF_FROM_IE, 2
    .equ BIOS_IRQ_FLAGS, 0x03007FF8

    .section .iwram, "ax", %progbits
    .arm
    .align  2
    .global irq_handler
    .type   irq_handler, %function
irq_handler:
    mov     r0, #REG_BASE
    add     r0, r0, #REG_IE_OFFSET
    ldr     r1, [r0]                    @ IE low half, IF high half
    and     r1, r1, r1, lsr #16         @ raised and enabled
    strh    r1, [r0, #REG_IF_FROM_IE]   @ writing 1 acknowledges a bit
    ldr     r2, =BIOS_IRQ_FLAGS
    ldrh    r3, [r2]
    orr     r3, r3, r1
    strh    r3, [r2]
    bx      lr
    .size   irq_handler, . - irq_handler
    .pool
