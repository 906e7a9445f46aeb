// Paces frames at the console's rate: CYCLES_PER_SECOND over CYCLES_PER_FRAME
// (platform/bus_facts.h), about 59.7275 frames a second.
//
// Each frame has a deadline on an ideal grid from the start, so rounding
// never accumulates; the pacer sleeps to the deadline and never runs ahead of
// it. After a stall of more than a few frames (the machine was busy or
// suspended) the grid restarts from now instead of racing to catch up.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/bus_facts.h"

namespace play {

constexpr int64_t NS_PER_SECOND = 1000000000;

class FramePacer {
public:
    // Monotonic time in ns, and a sleep until a monotonic time; real ones by
    // default, replaceable for tests.
    using Clock = std::function<int64_t()>;
    using SleepUntil = std::function<void(int64_t ns)>;

    static constexpr int MAX_LATE_FRAMES = 4;

    FramePacer();
    FramePacer(Clock clock, SleepUntil sleep_until);

    // Starts the grid now; frame 0 is due at once.
    void start();
    // Waits for the deadline of the next frame.
    void wait_next_frame();

    // The deadline of frame n from the grid's start, in ns.
    static int64_t frame_offset_ns(int64_t n);
    uint64_t frames() const { return frames_; }
    uint64_t restarts() const { return restarts_; }

private:
    Clock clock_;
    SleepUntil sleep_until_;
    int64_t grid_start_ = 0;
    int64_t grid_frame_ = 0;
    uint64_t frames_ = 0;
    uint64_t restarts_ = 0;
};

int64_t monotonic_ns();

}  // namespace play
