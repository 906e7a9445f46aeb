/* The DS image's ARM9 part: loaded into main RAM at 0x02000000 as one piece
   (the header gives its address and size), and run there, except the hot
   code (.itcm: the IWRAM_CODE functions), which the start-up code copies to
   the instruction TCM at 0. .data stays where it is loaded; .bss follows the
   part in main RAM. The stacks are in the data TCM (crt0.s). The last
   4 KiB of main RAM hold the loader's boot data, and a part may load only
   up to 0x023BFE00 (GBATEK, "DS Cartridge Header"). */
OUTPUT_FORMAT("elf32-littlearm")
OUTPUT_ARCH(arm)
ENTRY(_start)

MEMORY
{
    main_ram (rwx) : ORIGIN = 0x02000000, LENGTH = 0x3BFE00
    /* From 0x100: nothing sits at 0, so a null pointer is no function. */
    itcm (rwx) : ORIGIN = 0x00000100, LENGTH = 32K - 0x100
}

SECTIONS
{
    .crt0 : { KEEP(*(.crt0)) } > main_ram

    /* Ahead of .text: the first rule that names a section takes it. */
    .itcm : ALIGN(4) {
        __itcm_start = .;
        *(.itcm .itcm.*)
        . = ALIGN(4);
        __itcm_end = .;
    } > itcm AT > main_ram
    __itcm_lma = LOADADDR(.itcm);

    .text : ALIGN(4) {
        *(.text .text.*)
        *(.glue_7 .glue_7t .v4_bx .vfp11_veneer)
    } > main_ram

    .rodata : ALIGN(4) { *(.rodata .rodata.*) } > main_ram

    .data : ALIGN(4) { *(.data .data.*) } > main_ram

    .init_array : ALIGN(4) {
        __init_array_start = .;
        KEEP(*(.preinit_array))
        KEEP(*(SORT(.init_array.*)))
        KEEP(*(.init_array))
        __init_array_end = .;
        . = ALIGN(4);
    } > main_ram
    __arm9_end = .;

    .bss (NOLOAD) : ALIGN(4) {
        __bss_start = .;
        *(.bss .bss.*)
        *(COMMON)
        . = ALIGN(4);
        __bss_end = .;
    } > main_ram

    /* No exceptions, so no unwind tables. */
    /DISCARD/ : { *(.ARM.exidx*) *(.ARM.extab*) }
}
