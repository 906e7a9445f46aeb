/* The console's bus facts, as the hardware documentation gives them: the
 * cartridge GPIO port's registers and pins, the areas of the ROM header, the
 * frame's and the vertical blank's cycles, the multiboot limit. The
 * console's registers.h takes its addresses from here, and so do the host's
 * stand-ins and all the test equipment (C and C++ alike; the build's Python
 * tools read the multiboot limit from this text), so that each number has
 * this one home. Plain constants only. */
#ifndef KESTRIN_PLATFORM_BUS_FACTS_H
#define KESTRIN_PLATFORM_BUS_FACTS_H

/* ---- The cartridge's GPIO port ---- */

/* Three 16-bit registers, in this order, behind which the clock chip sits. */
enum {
    GPIO_DATA_ADDRESS = 0x080000C4, /* the pins' latch; reads give the pin levels */
    GPIO_DIR_ADDRESS = 0x080000C6,  /* 1 = the program drives the pin */
    GPIO_CTRL_ADDRESS = 0x080000C8, /* GPIO_CTRL_READABLE: the registers read back */
    GPIO_REGISTER_COUNT = 3,
    GPIO_REGISTER_BYTES = 2,
    GPIO_PORT_END = GPIO_DATA_ADDRESS + GPIO_REGISTER_COUNT * GPIO_REGISTER_BYTES, /* first byte past */
};

/* The data register's pins, as the clock is wired on the cartridge. The
 * latch holds four bits; the clock uses the low three. */
enum {
    GPIO_PIN_SCK = 1 << 0, /* serial clock */
    GPIO_PIN_SIO = 1 << 1, /* serial data, both ways */
    GPIO_PIN_CS = 1 << 2,  /* chip select */
    GPIO_CLOCK_PINS = GPIO_PIN_SCK | GPIO_PIN_SIO | GPIO_PIN_CS,
    GPIO_LATCH_BITS = 0xF,
};

/* GPIO_CTRL: with 1 the port's registers read back (data: the pin levels);
 * with 0 the port is write-only and reads give the ROM's bytes. */
enum { GPIO_CTRL_READABLE = 1 };

/* The wait states of the cartridge bus (region 0, so the port's too), 0 at
 * power-on. */
enum { WAITCNT_ADDRESS = 0x04000204 };
/* What flash-cart menus often leave in it: faster ROM wait states, which
 * start-up puts back to 0. */
enum { FLASH_CART_MENU_WAITCNT = 0x4317 };

/* ---- The cartridge ROM and its header ---- */

enum {
    CART_ROM_ADDRESS = 0x08000000,
    /* The title field, 12 bytes padded with 0: 0x080000A0..0x080000AB. */
    CART_TITLE_ADDRESS = 0x080000A0,
    CART_TITLE_LEN = 12,
    /* Offsets into the header (the same in a cartridge ROM and a
     * multiboot image). */
    HEADER_TITLE_OFFSET = CART_TITLE_ADDRESS - CART_ROM_ADDRESS,
    HEADER_GAME_CODE_OFFSET = HEADER_TITLE_OFFSET + CART_TITLE_LEN,
    HEADER_GAME_CODE_LEN = 4,
    HEADER_MAKER_CODE_OFFSET = HEADER_GAME_CODE_OFFSET + HEADER_GAME_CODE_LEN,
    HEADER_MAKER_CODE_LEN = 2,
    HEADER_FIXED_OFFSET = HEADER_MAKER_CODE_OFFSET + HEADER_MAKER_CODE_LEN,
    HEADER_FIXED_VALUE = 0x96,
    /* The low 8 bits of -(sum of the bytes from the title up to it) - the
     * bias. */
    HEADER_COMPLEMENT_OFFSET = 0xBD,
    HEADER_COMPLEMENT_BIAS = 0x19,
    /* Where the port's data register lies in a cartridge without one. */
    HEADER_PORT_DATA_OFFSET = GPIO_DATA_ADDRESS - CART_ROM_ADDRESS,
};

/* ---- The multiboot image ---- */

enum {
    /* The BIOS copies the image to EWRAM, which holds all of it, and
     * starts it at its multiboot entry in ARM state. */
    EWRAM_ADDRESS = 0x02000000,
    MULTIBOOT_MAX_BYTES = 256 * 1024,
    MULTIBOOT_ENTRY_OFFSET = 0xC0, /* an ARM branch */
    MULTIBOOT_ENTRY_ADDRESS = EWRAM_ADDRESS + MULTIBOOT_ENTRY_OFFSET,
    /* The header and the entry's branch. */
    MULTIBOOT_MIN_BYTES = MULTIBOOT_ENTRY_OFFSET + 4,
};

/* ---- Display timing ---- */

/* The CPU runs at 2^24 Hz. A frame is 228 lines of 1232 cycles, 280896
 * cycles; its last 68 lines are the vertical blank, 83776 cycles. */
enum {
    CYCLES_PER_SECOND = 1 << 24,
    CYCLES_PER_LINE = 1232,
    LINES_PER_FRAME = 228,
    VBLANK_LINES = 68,
    CYCLES_PER_FRAME = LINES_PER_FRAME * CYCLES_PER_LINE,
    VBLANK_CYCLES = VBLANK_LINES * CYCLES_PER_LINE,
};

#endif
