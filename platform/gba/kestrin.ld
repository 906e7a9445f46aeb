/* The multiboot image: everything loads into EWRAM at 0x02000000, where the
   BIOS puts it; the start-up code copies the .iwram section (the hot ARM
   code, the string literals and all initialised data) to IWRAM and clears
   .bss there. The top of
   IWRAM from 0x03007F00 holds the stacks and the BIOS's words. */
OUTPUT_FORMAT("elf32-littlearm")
OUTPUT_ARCH(arm)
ENTRY(_start)

MEMORY
{
    ewram (rwx) : ORIGIN = 0x02000000, LENGTH = 256K
    /* Below the user stack, which grows down from 0x03007F00. */
    iwram (rwx) : ORIGIN = 0x03000000, LENGTH = 0x7000
}

SECTIONS
{
    .crt0 : { KEEP(*(.crt0)) } > ewram

    /* Ahead of .text and .rodata: the first rule that names a section
       takes it. */
    .iwram : ALIGN(4) {
        __iwram_start = .;
        *(.iwram .iwram.*)
        *(.data .data.*)
        /* String literals: the console reads the screen texts a byte at a
           time, which costs a third of the time here that it does in EWRAM. */
        *(.rodata.str1.* .rodata.*.str1.*)
        . = ALIGN(4);
        __iwram_end = .;
    } > iwram AT > ewram
    __iwram_lma = LOADADDR(.iwram);

    .text : {
        *(.text .text.*)
        *(.glue_7 .glue_7t .v4_bx .vfp11_veneer)
    } > ewram

    .rodata : ALIGN(4) { *(.rodata .rodata.*) } > ewram

    .init_array : ALIGN(4) {
        __init_array_start = .;
        KEEP(*(.preinit_array))
        KEEP(*(SORT(.init_array.*)))
        KEEP(*(.init_array))
        __init_array_end = .;
        . = ALIGN(4);
    } > ewram
    __image_end = .;

    .bss (NOLOAD) : ALIGN(4) {
        __bss_start = .;
        *(.bss .bss.*)
        *(COMMON)
        . = ALIGN(4);
        __bss_end = .;
    } > iwram

    /* No exceptions, so no unwind tables. */
    /DISCARD/ : { *(.ARM.exidx*) *(.ARM.extab*) }
}
