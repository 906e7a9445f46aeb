// What the emulated console charges for the CPU's accesses to the cartridge
// GPIO port, on tiny hand-assembled routines: each access must cost what the
// cartridge bus takes on a console at the WAITCNT in force (GBATEK, WAITCNT:
// region 0's first access 1 + 4, 3, 2 or 8 cycles, a sequential one 1 + 2 or
// 1; a 32-bit access is a first 16-bit access and a sequential one).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "emu_session.h"
#include "mgba_core.h"

namespace e2e {
namespace {

// An IWRAM word: no wait states, 1 cycle for any access, console and mGBA.
constexpr uint32_t IWRAM_WORD = 0x03001000;
constexpr size_t ROM_SIZE = 64 * 1024;

// ARM instructions, hand-assembled; rD, rN as given.
constexpr uint32_t B_TO_ENTRY = 0xEA00002E;  // at 0: b 0xC0
constexpr uint32_t B_SELF = 0xEAFFFFFE;      // b .
uint32_t ldr_literal(int rd, uint32_t offset) { return 0xE59F0000 | (uint32_t)rd << 12 | offset; }
constexpr uint32_t STRH_R3_AT_R2 = 0xE1C230B0;
// The accesses under test: r1 stored at, or r4 loaded from, [r0].
constexpr uint32_t STRH = 0xE1C010B0, STRB = 0xE5C01000, STR = 0xE5801000;
constexpr uint32_t LDRH = 0xE1D040B0, LDRB = 0xE5D04000, LDR = 0xE5904000;

struct Routine {
    std::vector<uint8_t> image;
    uint32_t block = 0;  // address of the first access
    uint32_t after = 0;  // address after the last one
};

// At the multiboot entry: WAITCNT <- waitcnt, r0 <- address, r1 <- 5, then
// `count` copies of `access`, then `tail` (by default a branch to itself),
// then the literals.
Routine routine(uint32_t access, uint32_t address, uint16_t waitcnt, int count, uint32_t tail = B_SELF)
{
    std::vector<uint32_t> w(MULTIBOOT_ENTRY_OFFSET / 4, 0);
    w[0] = B_TO_ENTRY;
    const uint32_t literals[] = {address, 5, WAITCNT_ADDRESS, waitcnt};
    const size_t setup = 5, first_literal = w.size() + setup + (size_t)count + 1;
    for (int rd = 0; rd < 4; ++rd) {
        // The PC reads 8 bytes ahead of the instruction.
        const size_t here = w.size();
        w.push_back(ldr_literal(rd, (uint32_t)((first_literal + (size_t)rd - here) * 4 - 8)));
    }
    w.push_back(STRH_R3_AT_R2);
    Routine r;
    r.block = EWRAM_ADDRESS + (uint32_t)w.size() * 4;
    w.insert(w.end(), (size_t)count, access);
    r.after = EWRAM_ADDRESS + (uint32_t)w.size() * 4;
    w.push_back(tail);
    w.insert(w.end(), std::begin(literals), std::end(literals));
    r.image.resize(w.size() * 4);
    std::memcpy(r.image.data(), w.data(), r.image.size());
    return r;
}

// A console whose slot holds a ROM, with or without a clock behind its port.
class Console {
public:
    Console(const Routine &r, bool clock) : rom_(ROM_SIZE, 0)
    {
        kemu_setup setup{};
        setup.image = r.image.data();
        setup.image_size = r.image.size();
        setup.rom = rom_.data();
        setup.rom_size = rom_.size();
        setup.mgba_rtc = clock;
        kemu_hooks hooks{};
        hooks.context = this;
        hooks.gpio = [](void *context, uint64_t, uint32_t, unsigned, bool write, uint32_t *) {
            static_cast<Console *>(context)->port_writes_ += write;
        };
        char error[256] = "";
        core_ = kemu_create(&setup, &hooks, error, sizeof(error));
        if (!core_)
            throw std::runtime_error(error);
    }
    ~Console() { kemu_destroy(core_); }
    Console(const Console &) = delete;
    Console &operator=(const Console &) = delete;

    // Steps until the instruction at `to` is next, from the one at `from`:
    // the cycles in between.
    uint64_t cycles_between(uint32_t from, uint32_t to)
    {
        uint64_t start = 0;
        bool started = false;
        for (int i = 0; i < 10000; ++i) {
            const uint64_t now = kemu_cycles(core_);
            const uint32_t pc = kemu_step(core_);
            if (pc == from && !started) {
                start = now;
                started = true;
            } else if (pc == to && started) {
                return now - start;
            }
        }
        ADD_FAILURE() << "the routine did not get from " << std::hex << from << " to " << to;
        return 0;
    }
    kemu_core *core() { return core_; }
    long port_writes() const { return port_writes_; }

private:
    std::vector<uint8_t> rom_;
    kemu_core *core_ = nullptr;
    long port_writes_ = 0;
};

uint64_t block_cycles(uint32_t access, uint32_t address, uint16_t waitcnt, int count, bool clock)
{
    const Routine r = routine(access, address, waitcnt, count);
    Console console(r, clock);
    return console.cycles_between(r.block, r.after);
}

struct Case {
    const char *what;
    uint32_t access;
    uint16_t waitcnt;
    uint64_t console_cycles;  // one access to the port on a console
};

// WAITCNT bits 2-3: region 0's first access waits 4, 3, 2, 8; bit 4: its
// sequential access 2, 1.
const Case CASES[] = {
    {"16-bit write", STRH, 0x0000, 1 + 4},
    {"16-bit write", STRH, 0x0004, 1 + 3},
    {"16-bit write", STRH, 0x0008, 1 + 2},
    {"16-bit write", STRH, 0x000C, 1 + 8},
    {"16-bit write", STRH, 0x0010, 1 + 4},  // the sequential setting is not used
    {"8-bit write", STRB, 0x0000, 1 + 4},
    {"8-bit write", STRB, 0x000C, 1 + 8},
    {"32-bit write", STR, 0x0000, 1 + 4 + 1 + 2},
    {"32-bit write", STR, 0x0014, 1 + 3 + 1 + 1},
    {"16-bit read", LDRH, 0x0000, 1 + 4},
    {"16-bit read", LDRH, 0x000C, 1 + 8},
    {"8-bit read", LDRB, 0x0008, 1 + 2},
    {"32-bit read", LDR, 0x0000, 1 + 4 + 1 + 2},
    {"32-bit read", LDR, 0x0014, 1 + 3 + 1 + 1},
};

// N accesses to the port cost N times the console's access time more than
// the same N accesses to IWRAM, which take 1 cycle each: the instructions
// around them cost the same either way.
TEST(PortTiming, EachAccessCostsTheConsolesBusTimeAtTheWaitcntInForce)
{
    constexpr int N = 16;
    for (const bool clock : {true, false}) {
        for (const Case &c : CASES) {
            char where[80];
            std::snprintf(where, sizeof where, "%s, WAITCNT 0x%04X, %s", c.what, c.waitcnt,
                          clock ? "clock on the port" : "no clock");
            SCOPED_TRACE(where);
            const uint64_t port = block_cycles(c.access, GPIO_DATA_ADDRESS, c.waitcnt, N, clock);
            const uint64_t iwram = block_cycles(c.access, IWRAM_WORD, c.waitcnt, N, clock);
            EXPECT_EQ(N * (c.console_cycles - 1), port - iwram);
        }
    }
}

// The charge is emulated time, not a figure beside it: a frame of the video
// holds as many port writes as fit in its 280,896 cycles at a console's cost
// (the loop's cost with an IWRAM store, plus the port's 4 wait states).
TEST(PortTiming, TheChargeMovesTheVideosTime)
{
    // One write and a branch back to it, forever.
    constexpr uint32_t B_BACK_ONE = 0xEAFFFFFD;
    const Routine in_iwram = routine(STRH, IWRAM_WORD, 0x0000, 1, B_BACK_ONE);
    const uint64_t iwram_loop = Console(in_iwram, true).cycles_between(in_iwram.block, in_iwram.block);
    ASSERT_GT(iwram_loop, 0u);

    const Routine r = routine(STRH, GPIO_DATA_ADDRESS, 0x0000, 1, B_BACK_ONE);
    Console console(r, true);
    kemu_run_frame(console.core());  // the rest of the short first frame
    const long before = console.port_writes();
    kemu_run_frame(console.core());
    const long in_frame = console.port_writes() - before;
    const uint64_t port_loop = iwram_loop + 4;
    EXPECT_NEAR((double)(CYCLES_PER_FRAME / port_loop), (double)in_frame, 1.0)
        << "a loop of " << port_loop << " cycles";
}

}  // namespace
}  // namespace e2e
