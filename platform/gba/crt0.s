@ Start-up code of the multiboot image.
@
@ The BIOS copies the image to EWRAM at 0x02000000 and starts it at 0x020000C0
@ in ARM state. The first 0xE4 bytes are the header: this file lays out its
@ three entry branches; tools/build/make_header.py fills in the rest.

    .equ REG_BASE, 0x04000000
    .equ REG_IME_OFFSET, 0x208
    .equ REG_DMA3SAD, 0x040000D4    @ then DMA3DAD, DMA3CNT_L, DMA3CNT_H
    .equ DMA_ENABLE, 0x80000000     @ bits of the word at DMA3CNT_L
    .equ DMA_32BIT, 0x04000000

    .equ PSR_MODE_IRQ, 0x12
    .equ PSR_MODE_SVC, 0x13
    .equ PSR_MODE_SYS, 0x1F
    .equ PSR_IRQ_OFF, 0x80
    .equ PSR_FIQ_OFF, 0x40

    @ The BIOS's own stack places: its supervisor stack serves the system
    @ calls, and the words above it are its interrupt flags and vector.
    .equ STACK_USR_TOP, 0x03007F00
    .equ STACK_IRQ_TOP, 0x03007FA0
    .equ STACK_SVC_TOP, 0x03007FE0

    .section .crt0, "ax", %progbits
    .arm
    .global _start
_start:
    b       start                   @ 0x00: cartridge entry
    .space  0xC0 - (. - _start)     @ logo, title, codes, checks
    b       start                   @ 0xC0: multiboot entry
    .byte   0                       @ 0xC4: boot mode, written by the BIOS
    .byte   0                       @ 0xC5: slave number, written by the BIOS
    .space  0xE0 - (. - _start)
    b       start                   @ 0xE0: joybus entry

start:
    @ Started in place from a cartridge (some loaders and emulators do that
    @ with a multiboot file): copy the image to where it is linked and go on
    @ there, so that the cartridge can still be swapped.
    adr     r0, _start
    ldr     r1, =_start
    cmp     r0, r1
    beq     in_ewram
    ldr     r2, =__image_end
copy_image:
    ldr     r3, [r0], #4
    str     r3, [r1], #4
    cmp     r1, r2
    blo     copy_image
    ldr     pc, =in_ewram

in_ewram:
    mov     r0, #REG_BASE
    mov     r1, #0
    str     r1, [r0, #REG_IME_OFFSET]

    @ A loader may leave the stacks anywhere: set all three.
    msr     cpsr_c, #PSR_MODE_IRQ | PSR_IRQ_OFF | PSR_FIQ_OFF
    ldr     sp, =STACK_IRQ_TOP
    msr     cpsr_c, #PSR_MODE_SVC | PSR_IRQ_OFF | PSR_FIQ_OFF
    ldr     sp, =STACK_SVC_TOP
    msr     cpsr_c, #PSR_MODE_SYS
    ldr     sp, =STACK_USR_TOP

    @ Display effects, DMA channels and timers as the loader left them: back
    @ to their reset values before the copy below (DMA 3 among them, which
    @ the copy uses) and the console set-up.
    ldr     r3, =reset_loader_state
    mov     lr, pc
    bx      r3

    @ IWRAM: the hot code and the initialised data, then the zeroed data.
    @ DMA copies a word in about seven cycles; a copy loop running from
    @ EWRAM, where each ARM instruction fetch takes six, needs three times as
    @ long, and start-up should fit in the short first frame.
    ldr     r0, =__iwram_lma
    ldr     r1, =__iwram_start
    ldr     r2, =__iwram_end
    sub     r2, r2, r1
    movs    r2, r2, lsr #2
    beq     iwram_copied
    orr     r2, r2, #DMA_ENABLE | DMA_32BIT
    ldr     r3, =REG_DMA3SAD
    stmia   r3, {r0-r2}             @ source, destination, count and control
iwram_copied:

    ldr     r1, =__bss_start
    ldr     r2, =__bss_end
    mov     r3, #0
    b       clear_bss_test
clear_bss:
    str     r3, [r1], #4
clear_bss_test:
    cmp     r1, r2
    blo     clear_bss

    @ Static initialisers; the entries may be Thumb code.
    ldr     r4, =__init_array_start
    ldr     r5, =__init_array_end
    b       init_test
init_next:
    ldr     r3, [r4], #4
    mov     lr, pc
    bx      r3
init_test:
    cmp     r4, r5
    blo     init_next

    ldr     r3, =main
    mov     lr, pc
    bx      r3
    @ main never returns; should it, stay here rather than run off the end.
halt:
    b       halt

    .pool
