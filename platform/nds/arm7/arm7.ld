/* The DS image's ARM7 part: loaded into the ARM7's own 64 KiB of WRAM at
   0x03800000 and run there; .bss follows it. The header's rules allow a part
   there of at most 0x7E00 bytes, and the top of this WRAM, from 0x0380FF80,
   holds the stacks below the BIOS's words (crt0.s). */
OUTPUT_FORMAT("elf32-littlearm")
OUTPUT_ARCH(arm)
ENTRY(_start)

MEMORY
{
    arm7_wram (rwx) : ORIGIN = 0x03800000, LENGTH = 0x7E00
}

SECTIONS
{
    .crt0 : { KEEP(*(.crt0)) } > arm7_wram
    .text : ALIGN(4) {
        *(.text .text.*)
        *(.glue_7 .glue_7t .v4_bx)
    } > arm7_wram
    .rodata : ALIGN(4) { *(.rodata .rodata.*) } > arm7_wram
    .data : ALIGN(4) { *(.data .data.*) . = ALIGN(4); } > arm7_wram
    __arm7_end = .;
    .bss (NOLOAD) : ALIGN(4) {
        __bss_start = .;
        *(.bss .bss.*)
        *(COMMON)
        . = ALIGN(4);
        __bss_end = .;
    } > arm7_wram
    /DISCARD/ : { *(.ARM.exidx*) *(.ARM.extab*) *(.init_array*) *(.preinit_array*) }
}
