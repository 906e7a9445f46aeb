@ Start-up code of the DS image's ARM7 part, loaded into the ARM7's own WRAM
@ at 0x03800000 and started here in ARM state. The ARM7 has no CP15, caches
@ or TCM; the rest is the ARM9's start-up without them.

    .include "start_up.inc"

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
    mask_interrupts

    set_stacks STACK_SVC_TOP, STACK_IRQ_TOP, STACK_SYS_TOP

    clear_bss

    ldr     r3, =main
    mov     lr, pc
    bx      r3
halt:
    b       halt
    .size   _start, . - _start

    .pool
