// The DS's cart_wait (platform/nds/include/cart_bus.h), on a timer of the
// test's own: the GBA cycles become bus-clock ticks rounded up, and a wait
// longer than the 16-bit timer's wrap (the settle's) is counted whole.
#include <gtest/gtest.h>

#include "platform/types.h"

namespace {

// A 16-bit timer that moves on `step` ticks at every read.
struct FakeTimer {
    u16 now;
    u16 step;
    unsigned reads;
    u16 read()
    {
        const u16 v = now;
        now = (u16)(now + step);
        ++reads;
        return v;
    }
};
FakeTimer timer;

}  // namespace

#define CART_WAIT_TIMER (timer.read())
#include "../../platform/nds/include/cart_bus.h"

namespace {

TEST(DsCartWait, TicksAreGbaCyclesAtTheBusClockRoundedUp)
{
    struct Case {
        u32 cycles, ticks;
    };
    const Case cases[] = {
        {0, 0},
        {1, 2},                        // 1.998 ticks
        {100, 200},                    // a clock phase: 199.76
        {45000, 89892},                // the settle: 89,891.50
        {16777216, 33513982},          // one second, exactly
        {CYCLES_PER_FRAME, 561115},    // 561,114.76
    };
    for (const Case &c : cases)
        EXPECT_EQ(cart_wait_ticks(c.cycles), c.ticks) << c.cycles << " cycles";
}

TEST(DsCartWait, LastsAtLeastItsTicksAcrossWraps)
{
    struct Case {
        u32 cycles;
        u16 start, step;
    };
    const Case cases[] = {
        {100, 0, 1}, {100, 0xFFF0, 7}, {45000, 0xFF00, 13}, {45000, 0x1234, 30000},
        {200000, 0x8000, 40000},  // several wraps, few reads
    };
    for (const Case &c : cases) {
        timer = FakeTimer{c.start, c.step, 0};
        cart_wait(c.cycles);
        // The first read starts the count; each later one adds a step.
        const unsigned long long waited = (unsigned long long)(timer.reads - 1) * c.step;
        const u32 ticks = cart_wait_ticks(c.cycles);
        EXPECT_GE(waited, ticks) << c.cycles << " cycles, step " << c.step;
        EXPECT_LT(waited, (unsigned long long)ticks + c.step) << "no more than one step too long";
    }
}

}  // namespace
