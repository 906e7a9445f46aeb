/* The emulator tool's only contact with mGBA's internals, kept in C because
 * some of the library's inline headers do not compile as C++.
 *
 * One core: a multiboot image in EWRAM started at its multiboot entry, a
 * cartridge in the slot (or none), and hooks on the CPU's view of the
 * cartridge GPIO port and of the BIOS wait.
 *
 * Cycles are a console's: mGBA 0.10.1 charges a store to the GPIO port 1
 * cycle, and the core charges it the cartridge bus's wait states for the
 * WAITCNT in force, as a console does (its loads mGBA already charges so). */
#ifndef KESTRIN_EMU_MGBA_CORE_H
#define KESTRIN_EMU_MGBA_CORE_H

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum {
    KEMU_SCREEN_WIDTH = 240,
    KEMU_SCREEN_HEIGHT = 160,
};

struct kemu_hooks {
    void *context;
    /* Every CPU access that touches the GPIO port (GPIO_DATA_ADDRESS up to
     * GPIO_PORT_END, platform/bus_facts.h), in order. width is 8, 16 or 32;
     * cycle is at the start of the instruction. For a read, *value holds
     * what the emulated bus gave and may be replaced; the CPU then sees the
     * replacement. */
    void (*gpio)(void *context, uint64_t cycle, uint32_t address, unsigned width, bool write,
                 uint32_t *value);
    /* VBlankIntrWait called by the program (not the BIOS's own SWIs). */
    void (*vblank_wait)(void *context, uint64_t cycle);
    /* The exact cycle at which a vertical blank began. */
    void (*vblank_start)(void *context, uint64_t cycle);
};

/* A store the program finds made when it starts, as a loader may leave the
 * console: made through the bus after the reset, before the CPU runs the
 * image. */
struct kemu_write {
    uint32_t address;
    uint32_t value;
    unsigned width; /* 16 or 32 */
};

struct kemu_setup {
    const uint8_t *image; /* the multiboot image, at most MULTIBOOT_MAX_BYTES */
    size_t image_size;
    uint8_t *rom; /* the cartridge ROM, writable, outliving the core; NULL: empty slot */
    size_t rom_size;
    bool mgba_rtc;       /* give the cartridge mGBA's own GPIO port and clock */
    bool vba_bug_compat; /* mGBA's port mode where data writes drive every pin */
    /* mGBA's clock shows rtc_start_ms (Unix time) at the reset and runs on
     * with the emulated frames; otherwise it shows the host's time. */
    bool rtc_emulated;
    int64_t rtc_start_ms;
    uint8_t rtc_status; /* mGBA's clock status register */
    const struct kemu_write *before_start;
    size_t before_start_count;
};

struct kemu_core;

/* NULL on failure, with a message in error. */
struct kemu_core *kemu_create(const struct kemu_setup *setup, const struct kemu_hooks *hooks,
                              char *error, size_t error_size);
void kemu_destroy(struct kemu_core *core);

void kemu_set_keys(struct kemu_core *core, uint16_t keys);
/* Runs up to the start of the next vertical blank. */
void kemu_run_frame(struct kemu_core *core);
/* Runs one instruction (or, while the CPU halts, up to the next event).
 * Returns the address of the instruction that was next before the step. */
uint32_t kemu_step(struct kemu_core *core);
/* The number of frames the video has finished. */
uint32_t kemu_frame_counter(const struct kemu_core *core);
/* 240 x 160 pixels, 0x00BBGGRR. */
const uint32_t *kemu_pixels(const struct kemu_core *core);
/* Cycles since the reset. */
uint64_t kemu_cycles(const struct kemu_core *core);
/* What the I/O register at address (0x04000000 + offset) holds as last
 * written, write-only registers too. */
uint16_t kemu_io_register(const struct kemu_core *core, uint32_t address);
/* mGBA's clock status register (0 without mGBA's clock). */
uint8_t kemu_mgba_rtc_status(const struct kemu_core *core);
/* A store made now, between two instructions, as the CPU would make it (an
 * I/O register such as WAITCNT; not the GPIO port). */
void kemu_store(struct kemu_core *core, const struct kemu_write *write);
/* The cartridge pulled out of the slot: from now on every read of the
 * cartridge's space is open bus, and mGBA's clock (if any) leaves with it. */
void kemu_pull_cartridge(struct kemu_core *core);

/* mGBA's messages on standard error: fatal ones only, or with warnings
 * and errors (the program's own bus faults among them) too. */
void kemu_show_warnings(bool on);

#ifdef __cplusplus
}
#endif

#endif
