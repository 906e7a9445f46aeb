@ Start-up code of the DS image's ARM9 part.
@
@ The loader (a flash card's menu, the firmware, an emulator) copies the part
@ to main RAM at 0x02000000, as the header says, and jumps here in ARM state;
@ what it leaves set varies (platform/nds/README.md), so everything the
@ program relies on is set here or in hw_setup.cpp. The steps follow GBATEK's
@ "BIOS RAM Usage", "ARM CP15" and "DS Interrupts" sections.

    .include "start_up.inc"

    @ CP15 control: protection unit, caches and write buffer off; the BIOS's
    @ exception vectors at 0xFFFF0000 (bit 13); the data TCM (bit 16) and the
    @ instruction TCM (bit 18) on; bits 3-6 always read 1.
    .equ CP15_CONTROL, 0x00052078
    @ Instruction TCM: 32 KiB at 0 (size field 512 << 6), so it does not
    @ mirror up over the data TCM as the firmware's 32 MiB setting would.
    .equ CP15_ITCM_REGION, 0x0000000C
    @ Data TCM: 16 KiB (512 << 5) at 0x00800000, where DeSmuME's boot and
    @ the BIOS's own reset put it.
    .equ CP15_DTCM_REGION, 0x0080000A

    @ The stacks in the data TCM, at the BIOS's own reset values; its top
    @ 64 bytes are the BIOS's interrupt words.
    .equ STACK_SVC_TOP, 0x00803FC0
    .equ STACK_IRQ_TOP, 0x00803FA0
    .equ STACK_SYS_TOP, 0x00803EC0

    .section .crt0, "ax", %progbits
    .arm
    .global _start
    .type   _start, %function
_start:
    mask_interrupts

    @ The protection unit and the caches off, whatever the loader left: then
    @ main RAM is one memory that both CPUs see alike. The caches are
    @ invalidated, not cleaned: a dirty line can only be the loader's, and
    @ writing it back could overwrite this program.
    ldr     r0, =CP15_ITCM_REGION
    mcr     p15, 0, r0, c9, c1, 1
    ldr     r0, =CP15_DTCM_REGION
    mcr     p15, 0, r0, c9, c1, 0
    ldr     r0, =CP15_CONTROL
    mcr     p15, 0, r0, c1, c0, 0
    mov     r0, #0
    mcr     p15, 0, r0, c7, c5, 0       @ invalidate the instruction cache
    mcr     p15, 0, r0, c7, c6, 0       @ invalidate the data cache
    mcr     p15, 0, r0, c7, c10, 4      @ drain the write buffer

    set_stacks STACK_SVC_TOP, STACK_IRQ_TOP, STACK_SYS_TOP

    @ The hot code to the instruction TCM. Both ends are word-aligned.
    ldr     r0, =__itcm_lma
    ldr     r1, =__itcm_start
    ldr     r2, =__itcm_end
    b       copy_itcm_test
copy_itcm:
    ldr     r3, [r0], #4
    str     r3, [r1], #4
copy_itcm_test:
    cmp     r1, r2
    blo     copy_itcm

    clear_bss

    @ The hardware as the program expects it, before any static
    @ initialiser or main runs.
    ldr     r3, =ds_hardware_setup
    blx     r3

    ldr     r4, =__init_array_start
    ldr     r5, =__init_array_end
    b       init_test
init_next:
    ldr     r3, [r4], #4
    blx     r3
init_test:
    cmp     r4, r5
    blo     init_next

    ldr     r3, =main
    blx     r3
    @ main never returns; should it, stay here rather than run off the end.
halt:
    b       halt
    .size   _start, . - _start

    .pool
