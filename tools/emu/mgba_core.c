/* mGBA's layout of struct mCore depends on the flags it was built with:
 * flags.h must come before every other header of the library. */
#include <mgba/flags.h>

#include <mgba/core/core.h>
#include <mgba/core/log.h>
#include <mgba/core/timing.h>
#include <mgba/internal/arm/arm.h>
#include <mgba/internal/arm/isa-inlines.h>
#include <mgba/internal/gba/gba.h>
#include <mgba/internal/gba/io.h>
#include <mgba/internal/gba/overrides.h>
#include <mgba/internal/gba/video.h>
#include <mgba-util/vfs.h>

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "emu_log.h"
#include "mgba_core.h"
#include "platform/bus_facts.h"

enum {
    BIOS_END = 0x00004000,
    SWI_VBLANK_INTR_WAIT = 0x05,
    /* An ARM-state SWI carries the BIOS call number in bits 16-23. */
    SWI_ARM_SHIFT = 16,
    MAX_CORES = 16,
};

struct kemu_core {
    struct mCore *core;
    struct GBA *gba;
    struct ARMCore *cpu;
    struct kemu_hooks hooks;
    struct mCoreCallbacks callbacks;
    uint32_t pixels[KEMU_SCREEN_WIDTH * KEMU_SCREEN_HEIGHT];

    struct ARMMemory bus; /* the library's own memory functions */
    void (*swi16)(struct ARMCore *, int);
    void (*swi32)(struct ARMCore *, int);
    bool in_swi32;
};

/* The library's callbacks get only the CPU; this finds the core it belongs
 * to. Cores are made, run and destroyed on one thread. */
static struct kemu_core *g_cores[MAX_CORES];

static struct kemu_core *find_core(struct ARMCore *cpu)
{
    for (int i = 0; i < MAX_CORES; ++i)
        if (g_cores[i] && g_cores[i]->cpu == cpu)
            return g_cores[i];
    return NULL;
}

/* ---- logging: the library prints every message, debug included, unless a
 * logger filters them ---- */

static struct emu_log g_log = {.levels = mLOG_FATAL};

static void print_log_repeats(void)
{
    emu_log_print_repeats(&g_log);
}

static void log_message(struct mLogger *logger, int category, enum mLogLevel level, const char *format,
                        va_list args)
{
    (void)logger;
    /* The first message sets the log up; its counts are printed at exit. */
    if (!g_log.out) {
        g_log.out = stderr;
        atexit(print_log_repeats);
    }
    emu_log_message(&g_log, level, category, mLogCategoryName(category), format, args);
}

static struct mLogger g_logger = {.log = log_message, .filter = NULL};

void kemu_show_warnings(bool on)
{
    g_log.levels = mLOG_FATAL | (on ? mLOG_ERROR | mLOG_WARN | mLOG_GAME_ERROR : 0);
}

/* ---- time ---- */

static uint64_t now(const struct kemu_core *k)
{
    return mTimingGlobalTime(&k->gba->timing);
}

/* ---- the bus ---- */

static bool touches_gpio(uint32_t address, unsigned width)
{
    const uint32_t last = address + width / 8 - 1;
    return last >= GPIO_DATA_ADDRESS && address < GPIO_PORT_END;
}

static void report(struct kemu_core *k, uint32_t address, unsigned width, bool write, uint32_t *value)
{
    if (k->hooks.gpio)
        k->hooks.gpio(k->hooks.context, now(k), address, width, write, value);
}

/* A store to the cartridge GPIO port costs 1 cycle in mGBA 0.10.1, whatever
 * WAITCNT says. A console charges the wait states of region 0 (GBATEK,
 * WAITCNT): the first access takes 1 + 4, 3, 2 or 8 cycles (bits 2-3), a
 * sequential one 1 + 2 or 1 (bit 4). The bus is 16 bits wide, so a 32-bit
 * access is a first access and a sequential one. A single load or store
 * from code in RAM is always a first access. The library's loads already
 * charge this, at every width; its stores are topped up to it here. */
enum {
    WAITCNT_WS0_FIRST_SHIFT = 2,
    WAITCNT_WS0_SECOND_SHIFT = 4,
};

static int console_cart_cycles(uint16_t waitcnt, unsigned width)
{
    static const int first_wait[4] = {4, 3, 2, 8};
    static const int second_wait[2] = {2, 1};
    int cycles = 1 + first_wait[(waitcnt >> WAITCNT_WS0_FIRST_SHIFT) & 3];
    if (width == 32)
        cycles += 1 + second_wait[(waitcnt >> WAITCNT_WS0_SECOND_SHIFT) & 1];
    return cycles;
}

/* cycles is the instruction's own count (before: its value when the store
 * began), which the CPU adds to its cycles when the instruction ends: what
 * is added here moves emulated time. DMA passes none and is left as the
 * library times it (the program makes no DMA transfer to the port). */
static void charge_store(struct kemu_core *k, unsigned width, int *cycles, int before)
{
    if (!cycles)
        return;
    const int charged = *cycles - before;
    const int console = console_cart_cycles(k->gba->memory.io[REG_WAITCNT >> 1], width);
    if (charged < console)
        *cycles += console - charged;
}

static uint32_t hook_load32(struct ARMCore *cpu, uint32_t address, int *cycles)
{
    struct kemu_core *k = find_core(cpu);
    uint32_t value = k->bus.load32(cpu, address, cycles);
    if (touches_gpio(address & ~3u, 32))
        report(k, address, 32, false, &value);
    return value;
}

static uint32_t hook_load16(struct ARMCore *cpu, uint32_t address, int *cycles)
{
    struct kemu_core *k = find_core(cpu);
    uint32_t value = k->bus.load16(cpu, address, cycles);
    if (touches_gpio(address & ~1u, 16))
        report(k, address, 16, false, &value);
    return value;
}

static uint32_t hook_load8(struct ARMCore *cpu, uint32_t address, int *cycles)
{
    struct kemu_core *k = find_core(cpu);
    uint32_t value = k->bus.load8(cpu, address, cycles);
    if (touches_gpio(address, 8))
        report(k, address, 8, false, &value);
    return value;
}

static void hook_store32(struct ARMCore *cpu, uint32_t address, int32_t value, int *cycles)
{
    struct kemu_core *k = find_core(cpu);
    const bool gpio = touches_gpio(address & ~3u, 32);
    if (gpio) {
        uint32_t v = (uint32_t)value;
        report(k, address, 32, true, &v);
    }
    const int before = cycles ? *cycles : 0;
    k->bus.store32(cpu, address, value, cycles);
    if (gpio)
        charge_store(k, 32, cycles, before);
}

static void hook_store16(struct ARMCore *cpu, uint32_t address, int16_t value, int *cycles)
{
    struct kemu_core *k = find_core(cpu);
    const bool gpio = touches_gpio(address & ~1u, 16);
    if (gpio) {
        uint32_t v = (uint16_t)value;
        report(k, address, 16, true, &v);
    }
    const int before = cycles ? *cycles : 0;
    k->bus.store16(cpu, address, value, cycles);
    if (gpio)
        charge_store(k, 16, cycles, before);
}

static void hook_store8(struct ARMCore *cpu, uint32_t address, int8_t value, int *cycles)
{
    struct kemu_core *k = find_core(cpu);
    const bool gpio = touches_gpio(address, 8);
    if (gpio) {
        uint32_t v = (uint8_t)value;
        report(k, address, 8, true, &v);
    }
    const int before = cycles ? *cycles : 0;
    k->bus.store8(cpu, address, value, cycles);
    if (gpio)
        charge_store(k, 8, cycles, before);
}

/* ---- the BIOS wait ---- */

/* The HLE BIOS raises SWIs of its own while it serves one; only a call from
 * outside the BIOS is the program's. */
static void note_swi(struct kemu_core *k, int number)
{
    if (number == SWI_VBLANK_INTR_WAIT && (uint32_t)k->cpu->gprs[ARM_PC] >= BIOS_END &&
        k->hooks.vblank_wait)
        k->hooks.vblank_wait(k->hooks.context, now(k));
}

static void hook_swi16(struct ARMCore *cpu, int immediate)
{
    struct kemu_core *k = find_core(cpu);
    if (!k->in_swi32)
        note_swi(k, immediate);
    k->swi16(cpu, immediate);
}

static void hook_swi32(struct ARMCore *cpu, int immediate)
{
    struct kemu_core *k = find_core(cpu);
    note_swi(k, immediate >> SWI_ARM_SHIFT);
    k->in_swi32 = true;
    k->swi32(cpu, immediate);
    k->in_swi32 = false;
}

/* The library calls this from the event that starts line 160, possibly some
 * cycles late; the event has already been rescheduled one HDraw ahead. */
static void frame_ended(void *context)
{
    struct kemu_core *k = context;
    const uint32_t start = k->gba->video.event.when - VIDEO_HDRAW_LENGTH;
    const uint32_t late = (uint32_t)mTimingCurrentTime(&k->gba->timing) - start;
    if (k->hooks.vblank_start)
        k->hooks.vblank_start(k->hooks.context, now(k) - late);
}

static void install_hooks(struct kemu_core *k)
{
    struct ARMMemory *m = &k->cpu->memory;
    if (m->store16 != hook_store16) {
        k->bus = *m;
        m->load32 = hook_load32;
        m->load16 = hook_load16;
        m->load8 = hook_load8;
        m->store32 = hook_store32;
        m->store16 = hook_store16;
        m->store8 = hook_store8;
    }
    if (k->cpu->irqh.swi16 != hook_swi16) {
        k->swi16 = k->cpu->irqh.swi16;
        k->swi32 = k->cpu->irqh.swi32;
        k->cpu->irqh.swi16 = hook_swi16;
        k->cpu->irqh.swi32 = hook_swi32;
    }
}

/* After the reset: the cartridge's hardware, the image in EWRAM and the CPU
 * at the multiboot entry. */
static void boot(struct kemu_core *k, const struct kemu_setup *setup)
{
    struct GBA *gba = k->gba;

    /* A reset re-applies the library's per-game settings (which also set
     * vbaBugCompat), so the cartridge's own come after it. */
    if (setup->rom) {
        struct GBACartridgeOverride override;
        memset(&override, 0, sizeof(override));
        memcpy(override.id, setup->rom + 0xAC, sizeof(override.id));
        override.savetype = SAVEDATA_AUTODETECT;
        override.hardware = setup->mgba_rtc ? HW_RTC : HW_NONE;
        override.idleLoop = IDLE_LOOP_NONE;
        override.mirroring = false;
        override.vbaBugCompat = setup->vba_bug_compat;
        GBAOverrideApply(gba, &override);
        if (setup->mgba_rtc)
            gba->memory.hw.rtc.control = setup->rtc_status;
    } else {
        gba->vbaBugCompat = setup->vba_bug_compat;
    }
    gba->idleOptimization = IDLE_LOOP_IGNORE;

    /* The BIOS-skip start sets up the video as the BIOS leaves it; with a
     * cartridge present it would then jump to the cartridge. */
    GBASkipBIOS(gba);
    /* The reset cleared work RAM. */
    memcpy(gba->memory.wram, setup->image, setup->image_size);
    struct ARMCore *cpu = k->cpu;
    /* The library's own stores, as the CPU would make them (the hooks are
     * not in place yet: none of these is the program's). */
    for (size_t i = 0; i < setup->before_start_count; ++i) {
        const struct kemu_write *w = &setup->before_start[i];
        if (w->width == 32)
            cpu->memory.store32(cpu, w->address, (int32_t)w->value, NULL);
        else
            cpu->memory.store16(cpu, w->address, (int16_t)w->value, NULL);
    }
    _ARMSetMode(cpu, MODE_ARM);
    cpu->gprs[ARM_PC] = MULTIBOOT_ENTRY_ADDRESS;
    ARMWritePC(cpu);

    install_hooks(k);
}

struct kemu_core *kemu_create(const struct kemu_setup *setup, const struct kemu_hooks *hooks, char *error,
                              size_t error_size)
{
    if (!setup->image || setup->image_size < MULTIBOOT_MIN_BYTES || setup->image_size > MULTIBOOT_MAX_BYTES) {
        snprintf(error, error_size, "a multiboot image is %d bytes to %d KiB; this one is %zu",
                 MULTIBOOT_MIN_BYTES, MULTIBOOT_MAX_BYTES / 1024, setup->image_size);
        return NULL;
    }
    int slot = -1;
    for (int i = 0; i < MAX_CORES && slot < 0; ++i)
        if (!g_cores[i])
            slot = i;
    if (slot < 0) {
        snprintf(error, error_size, "too many emulator sessions at once");
        return NULL;
    }
    mLogSetDefaultLogger(&g_logger);

    struct kemu_core *k = calloc(1, sizeof(*k));
    if (!k) {
        snprintf(error, error_size, "out of memory");
        return NULL;
    }
    k->hooks = *hooks;
    k->core = mCoreCreate(mPLATFORM_GBA);
    if (!k->core || !k->core->init(k->core)) {
        snprintf(error, error_size, "mGBA could not create a GBA core");
        free(k);
        return NULL;
    }
    struct mCore *core = k->core;
    mCoreInitConfig(core, NULL);
    core->opts.useBios = false; /* the library's HLE BIOS */
    core->opts.skipBios = true;
    core->setVideoBuffer(core, (color_t *)k->pixels, KEMU_SCREEN_WIDTH);
    k->gba = core->board;
    k->cpu = core->cpu;

    if (setup->rom) {
        struct VFile *vf = VFileFromMemory(setup->rom, setup->rom_size);
        if (!vf || !core->loadROM(core, vf)) {
            snprintf(error, error_size, "mGBA did not take the cartridge ROM");
            if (vf)
                vf->close(vf);
            core->deinit(core);
            free(k);
            return NULL;
        }
    }
    if (setup->rtc_emulated) {
        /* The library's "fake epoch": the start time plus the frames run, so
         * the clock keeps the emulated console's time and runs repeat. */
        core->rtc.override = RTC_FAKE_EPOCH;
        core->rtc.value = setup->rtc_start_ms;
    }

    k->callbacks.context = k;
    k->callbacks.videoFrameEnded = frame_ended;
    core->addCoreCallbacks(core, &k->callbacks);

    g_cores[slot] = k;
    core->reset(core);
    boot(k, setup);
    return k;
}

void kemu_destroy(struct kemu_core *k)
{
    if (!k)
        return;
    for (int i = 0; i < MAX_CORES; ++i)
        if (g_cores[i] == k)
            g_cores[i] = NULL;
    mCoreConfigDeinit(&k->core->config);
    k->core->deinit(k->core);
    free(k);
}

void kemu_set_keys(struct kemu_core *k, uint16_t keys)
{
    k->core->setKeys(k->core, keys);
}

void kemu_run_frame(struct kemu_core *k)
{
    k->core->runFrame(k->core);
}

uint32_t kemu_step(struct kemu_core *k)
{
    /* Between two instructions the PC register is one instruction ahead of
     * the next one to run (the pipeline holds that one already). */
    const uint32_t pc = (uint32_t)k->cpu->gprs[ARM_PC] - _ARMInstructionLength(k->cpu);
    k->core->step(k->core);
    return pc;
}

uint32_t kemu_frame_counter(const struct kemu_core *k)
{
    return k->core->frameCounter(k->core);
}

const uint32_t *kemu_pixels(const struct kemu_core *k)
{
    return k->pixels;
}

uint64_t kemu_cycles(const struct kemu_core *k)
{
    return now(k);
}

uint16_t kemu_io_register(const struct kemu_core *k, uint32_t address)
{
    return k->gba->memory.io[(address & (SIZE_IO - 1)) >> 1];
}

uint8_t kemu_mgba_rtc_status(const struct kemu_core *k)
{
    return (k->gba->memory.hw.devices & HW_RTC) ? k->gba->memory.hw.rtc.control : 0;
}

void kemu_store(struct kemu_core *k, const struct kemu_write *w)
{
    struct ARMCore *cpu = k->cpu;
    if (w->width == 32)
        cpu->memory.store32(cpu, w->address, (int32_t)w->value, NULL);
    else
        cpu->memory.store16(cpu, w->address, (int16_t)w->value, NULL);
}

void kemu_pull_cartridge(struct kemu_core *k)
{
    /* The library's own yank: the ROM's size becomes 0, so its loads past
     * the end answer with the open bus, and it raises the game pak
     * interrupt as a console does. Its GPIO port stays unless told. */
    GBAYankROM(k->gba);
    k->gba->memory.hw.devices = HW_NONE;
}
