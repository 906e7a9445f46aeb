@ Start-up code of the DS image's ARM7 part, loaded into the ARM7's own WRAM
@ at 0x03800000 and started here in ARM state. The ARM7 has no CP15, caches
@ or TCM; the rest is the ARM9's start-up without them.

    .equ REG_BASE, 0x04000000
    .equ REG_IME_OFFSET, 0x208
    .equ REG_IE_OFFSET, 0x210
    .equ REG_IF_OFFSET, 0x214

    .equ PSR_MODE_IRQ, 0x12
    .equ PSR_MODE_SVC, 0x13
    .equ PSR_MODE_SYS, 0x1F
    .equ PSR_IRQ_OFF, 0x80
    .equ PSR_FIQ_OFF, 0x40

    @ A firmware boot's own stack places, at the top of this WRAM below the
    @ BIOS's words from 0x0380FFC0 (GBATEK, "BIOS RAM Usage").
    .equ STACK_SVC_TOP, 0x0380FFC0
    .equ STACK_IRQ_TOP, 0x0380FF80
    .equ STACK_SYS_TOP, 0x0380FD80

    .section .crt0, "ax", %progbits
    .arm
    .global _start
    .type   _start, %function
_start:
    msr     cpsr_c, #PSR_MODE_SVC | PSR_IRQ_OFF | PSR_FIQ_OFF
    mov     r0, #REG_BASE
    mov     r1, #0
    str     r1, [r0, #REG_IME_OFFSET]
    str     r1, [r0, #REG_IE_OFFSET]
    mvn     r1, #0
    str     r1, [r0, #REG_IF_OFFSET]

    ldr     sp, =STACK_SVC_TOP
    msr     cpsr_c, #PSR_MODE_IRQ | PSR_IRQ_OFF | PSR_FIQ_OFF
    ldr     sp, =STACK_IRQ_TOP
    msr     cpsr_c, #PSR_MODE_SYS | PSR_IRQ_OFF | PSR_FIQ_OFF
    ldr     sp, =STACK_SYS_TOP

    ldr     r1, =__bss_start
    ldr     r2, =__bss_end
    mov     r3, #0
    b       clear_bss_test
clear_bss:
    str     r3, [r1], #4
clear_bss_test:
    cmp     r1, r2
    blo     clear_bss

    ldr     r3, =main
    mov     lr, pc
    bx      r3
halt:
    b       halt
    .size   _start, . - _start

    .pool
