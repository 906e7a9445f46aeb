#include <gtest/gtest.h>

#include <vector>

#include "frame_pacer.h"

namespace {

// A clock that moves only when slept on, or by hand (the frame's work).
struct FakeTime {
    int64_t now = 1000000000;
    std::vector<int64_t> sleeps;
    play::FramePacer pacer{[this] { return now; },
                           [this](int64_t until) {
                               sleeps.push_back(until);
                               if (until > now)
                                   now = until;
                           }};
};

TEST(FramePacer, TheGridIsTheConsolesFrameRate)
{
    EXPECT_EQ(play::FramePacer::frame_offset_ns(0), 0);
    EXPECT_EQ(play::FramePacer::frame_offset_ns(1), 16742706);  // 16.742706298828125 ms
    // 2^24 frames are exactly 280,896 seconds; and no rounding builds up on the way.
    EXPECT_EQ(play::FramePacer::frame_offset_ns(CYCLES_PER_SECOND), CYCLES_PER_FRAME * play::NS_PER_SECOND);
    EXPECT_EQ(play::FramePacer::frame_offset_ns(1000000), 16742706298828);
    // 59.7275 frames a second: a minute's frames end just inside the minute.
    EXPECT_LT(play::FramePacer::frame_offset_ns(3583), 60 * play::NS_PER_SECOND);
    EXPECT_GT(play::FramePacer::frame_offset_ns(3584), 60 * play::NS_PER_SECOND);
}

TEST(FramePacer, SleepsToEachDeadlineAndNeverRunsAhead)
{
    FakeTime t;
    const int64_t start = t.now;
    t.pacer.start();
    for (int f = 1; f <= 600; ++f) {
        t.now += 3000000;  // 3 ms of work a frame
        t.pacer.wait_next_frame();
        ASSERT_EQ(t.now, start + play::FramePacer::frame_offset_ns(f)) << f;
    }
    EXPECT_EQ(t.sleeps.size(), 600u);
    EXPECT_EQ(t.pacer.restarts(), 0u);
}

TEST(FramePacer, ALateFrameIsCaughtUpButAStallRestartsTheGrid)
{
    FakeTime t;
    const int64_t start = t.now;
    t.pacer.start();
    // Two frames' worth of work in frame 1: frame 2's deadline is then kept
    // without a sleep in frame 1, so the rate over the run stays right.
    t.now += 2 * play::FramePacer::frame_offset_ns(1);
    t.pacer.wait_next_frame();
    EXPECT_TRUE(t.sleeps.empty());
    t.pacer.wait_next_frame();
    EXPECT_EQ(t.now, start + play::FramePacer::frame_offset_ns(2));

    // A stall of a second: no burst of frames after it, a fresh grid instead.
    t.now += play::NS_PER_SECOND;
    t.pacer.wait_next_frame();
    EXPECT_EQ(t.pacer.restarts(), 1u);
    const int64_t restart = t.now;
    t.pacer.wait_next_frame();
    EXPECT_EQ(t.now, restart + play::FramePacer::frame_offset_ns(1));
}

}  // namespace
