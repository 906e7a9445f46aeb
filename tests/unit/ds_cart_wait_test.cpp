// The DS's waits on its timer (platform/nds/include/timer_wait.h) and
// cart_wait (cart_bus.h), on a timer of the test's own: the GBA cycles become
// bus-clock ticks rounded up, a wait lasts them however the timer's steps
// fall against its reads, and one longer than the 16-bit timer's wrap (the
// settle's) is counted whole.
#include <gtest/gtest.h>

#include "platform/types.h"

namespace {

// A 16-bit timer in time of its own, counted in thousandths of a tick: each
// read gives the whole ticks passed, then time moves on `step`.
const unsigned long long SUB = 1000;
struct FakeTimer {
    unsigned long long now;
    unsigned long long step;
    unsigned reads;
    u16 read()
    {
        const u16 v = (u16)(now / SUB);
        now += step;
        ++reads;
        return v;
    }
    // From the first read to the last.
    unsigned long long waited() const { return (reads - 1) * step; }
};
FakeTimer timer;

}  // namespace

#define DS_WAIT_TIMER (timer.read())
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

// Where the reads fall: every tick, between steps, the first read just
// before a step and the next just after (the counter has moved on 200 in
// 199.001 ticks), across the wrap, and a few reads far apart.
struct Pace {
    unsigned long long start, step;
};
const Pace PACES[] = {
    {0, SUB},
    {500, 7 * SUB + 300},
    {SUB - 1, 199 * SUB + 1},
    {0xFFF0 * SUB + 999, 13 * SUB},
    {0x1234 * SUB, 30000 * SUB},
    {0x8000 * SUB + 999, 40000 * SUB + 1},
};

TEST(DsCartWait, LastsAtLeastItsCyclesWhereverTheReadsFall)
{
    for (u32 cycles : {100u, 45000u, 200000u}) {
        for (const Pace &p : PACES) {
            timer = FakeTimer{p.start, p.step, 0};
            cart_wait(cycles);
            // waited / SUB ticks against cycles * F / GBA, exactly.
            const unsigned long long lasted = timer.waited() * GBA_CLOCK_HZ;
            const unsigned long long needed = (unsigned long long)cycles * DS_BUS_CLOCK_HZ * SUB;
            EXPECT_GE(lasted, needed) << cycles << " cycles, from " << p.start << " by " << p.step;
            EXPECT_LT(timer.waited(), (cart_wait_ticks(cycles) + 2) * SUB + p.step)
                << "no more than a read and a tick too long";
        }
    }
}

// The ARM7's phases are ticks: 34 for 1 us, 168 for 5 us.
TEST(DsWaitTicks, LastsAtLeastItsTicksWhereverTheReadsFall)
{
    for (u32 ticks : {1u, 34u, 168u, 70000u}) {
        for (const Pace &p : PACES) {
            timer = FakeTimer{p.start, p.step, 0};
            ds_wait_ticks(ticks);
            EXPECT_GE(timer.waited(), ticks * SUB) << ticks << " ticks, from " << p.start << " by " << p.step;
        }
    }
}

}  // namespace
