#include "frame_pacer.h"

#include <cerrno>
#include <ctime>
#include <utility>

namespace play {

int64_t monotonic_ns()
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (int64_t)ts.tv_sec * NS_PER_SECOND + ts.tv_nsec;
}

namespace {

void sleep_until_monotonic(int64_t ns)
{
    struct timespec ts;
    ts.tv_sec = (time_t)(ns / NS_PER_SECOND);
    ts.tv_nsec = (long)(ns % NS_PER_SECOND);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
    }
}

}  // namespace

FramePacer::FramePacer() : FramePacer(monotonic_ns, sleep_until_monotonic) {}

FramePacer::FramePacer(Clock clock, SleepUntil sleep_until)
    : clock_(std::move(clock)), sleep_until_(std::move(sleep_until))
{
}

int64_t FramePacer::frame_offset_ns(int64_t n)
{
    // n frames' cycles over the cycles of a second; n times the frame's
    // cycles times 1e9 fits in 64 bits for about nine minutes only, so split
    // n's cycles into whole seconds and the rest.
    const int64_t cycles = n * CYCLES_PER_FRAME;
    const int64_t whole = cycles / CYCLES_PER_SECOND;
    const int64_t rest = cycles % CYCLES_PER_SECOND;
    return whole * NS_PER_SECOND + rest * NS_PER_SECOND / CYCLES_PER_SECOND;
}

void FramePacer::start()
{
    grid_start_ = clock_();
    grid_frame_ = 0;
}

void FramePacer::wait_next_frame()
{
    ++frames_;
    ++grid_frame_;
    const int64_t deadline = grid_start_ + frame_offset_ns(grid_frame_);
    const int64_t now = clock_();
    if (now - deadline > frame_offset_ns(MAX_LATE_FRAMES)) {
        ++restarts_;
        grid_start_ = now;
        grid_frame_ = 0;
        return;
    }
    if (now < deadline)
        sleep_until_(deadline);
}

}  // namespace play
