// Benchmark: how closely kestrin-play's loop keeps the console's frame rate,
// and what a frame of emulation and screen decoding costs on this machine.
// Prints figures; sets no limits.
#include <algorithm>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <sys/resource.h>

#include "cart_title.h"
#include "emu_session.h"
#include "frame_pacer.h"
#include "option_number.h"
#include "options.h"
#include "platform/key_bits.h"
#include "terminal.h"

namespace {

// CPU time this process has used, user and system, in ns.
int64_t cpu_ns()
{
    struct rusage u;
    getrusage(RUSAGE_SELF, &u);
    // Seconds are widened to 64 bits before the multiplication, and microseconds are scaled apart:
    // 1 s 250000 us of user time and 0 s 500000 us of system time give 1750000000 ns.
    return ((int64_t)u.ru_utime.tv_sec + u.ru_stime.tv_sec) * play::NS_PER_SECOND +
           ((int64_t)u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1000;
}

constexpr int DEFAULT_FRAMES = 600;
constexpr int EXIT_USAGE = 2;

const char USAGE[] =
    "usage: kestrin-play-bench [FRAMES]\n"
    "Runs Kestrin in the player's paced loop for FRAMES frames (default 600),\n"
    "then FRAMES/2 idle ones as in the terminal, and prints the rate kept, how\n"
    "late each frame wakes, what emulating and decoding a frame costs, and the\n"
    "share of a core the idle loop takes. At 59.73 frames a second the default\n"
    "run takes about 15 s (10 s paced, 5 s idle).\n"
    "\n"
    "Exit status: 0; 1 when the image or the font cannot be used;\n"
    "2 for a wrong argument.\n";

}  // namespace

int main(int argc, char **argv)
{
    // Help is looked for before the arguments are counted, so --help followed by others still
    // prints the usage and returns 0.
    if (argc > 1 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(USAGE, stdout);
        return 0;
    }
    if (argc > 2) {
        std::fputs("kestrin-play-bench: takes one argument, FRAMES (see --help)\n", stderr);
        return EXIT_USAGE;
    }
    uint64_t asked = DEFAULT_FRAMES;
    // The INT32_MAX bound keeps the cast to int below exact. Zero is refused because the summaries
    // read the last element of their lists and divide by the size.
    if (argc > 1 && (!emu::parse_number(argv[1], 10, INT32_MAX, &asked) || asked == 0)) {
        std::fprintf(stderr, "kestrin-play-bench: FRAMES is a number of frames from 1 to %d, not \"%s\"\n",
                     INT32_MAX, argv[1]);
        return EXIT_USAGE;
    }
    const int frames = (int)asked;
    emu::show_emulator_warnings(false);
    emu::Cartridge cart;
    cart.title = chip_model::make_title("POKEMON EMER");
    // Declared outside the try block so that the session outlives it; the catch covers only the
    // construction.
    std::unique_ptr<emu::Session> made;
    try {
        made = std::make_unique<emu::Session>(play::default_image_path(), cart, play::default_font_path());
    } catch (const std::exception &e) {
        std::fprintf(stderr, "kestrin-play-bench: %s\n", e.what());
        return 1;
    }
    emu::Session &session = *made;

    std::vector<int64_t> late, work;
    // Room is taken up front so that push_back does not reallocate inside the timed loop.
    late.reserve(frames);
    work.reserve(frames);
    play::FramePacer pacer;
    // Read just before the pacer starts and never moved, so each deadline below counts from here
    // and lateness that builds up over the run shows.
    const int64_t start = play::monotonic_ns();
    pacer.start();
    for (int f = 1; f <= frames; ++f) {
        const int64_t t0 = play::monotonic_ns();
        // A START now and then, so that some frames redraw the screen.
        session.run_frame(f % 60 == 0 ? KEY_START : 0);
        (void)session.screen_text();
        // Taken before the wait, so that sleeping does not count as work.
        work.push_back(play::monotonic_ns() - t0);
        pacer.wait_next_frame();
        // Frame f is due f frame lengths after the start, hence the loop from 1.
        late.push_back(play::monotonic_ns() - (start + play::FramePacer::frame_offset_ns(f)));
    }
    const double elapsed_s = (double)(play::monotonic_ns() - start) / 1e9;
    const double ideal_fps = (double)CYCLES_PER_SECOND / (double)CYCLES_PER_FRAME;

    // Takes the list by value, as sorting would otherwise reorder the caller's. With 600 samples
    // the median is element 300 and p99 element 594; with one sample both are element 0.
    auto summary = [](std::vector<int64_t> v, const char *what) {
        std::sort(v.begin(), v.end());
        double sum = 0;
        for (int64_t x : v)
            sum += (double)x;
        std::printf("%-28s mean %8.1f us  median %8.1f us  p99 %8.1f us  max %8.1f us\n", what,
                    sum / (double)v.size() / 1e3, (double)v[v.size() / 2] / 1e3,
                    (double)v[v.size() * 99 / 100] / 1e3, (double)v.back() / 1e3);
    };
    std::printf("frames                       %d in %.3f s\n", frames, elapsed_s);
    std::printf("rate                         %.4f frames/s (console: %.4f, %+.3f%%)\n",
                (double)frames / elapsed_s, ideal_fps,
                ((double)frames / elapsed_s / ideal_fps - 1.0) * 100.0);
    summary(late, "wake-up after deadline");
    summary(work, "emulate + decode a frame");
    // Printed before the pacer is started again, so the figure belongs to the paced loop alone.
    std::printf("grid restarts (stalls)       %llu\n", (unsigned long long)pacer.restarts());

    // Idle as in the terminal: no keys, the screen text compared each frame
    // and drawn only when it changes, the pacer sleeping in between.
    play::TerminalScreen screen(false);
    // FRAMES of 1 halves to 0, so one idle frame is run to leave a time span to divide by.
    const int idle_frames = frames / 2 > 0 ? frames / 2 : 1;
    const int64_t idle_start = play::monotonic_ns(), idle_cpu = cpu_ns();
    // Started afresh, so that the time spent on the summaries does not count against the idle
    // frames.
    pacer.start();
    for (int f = 0; f < idle_frames; ++f) {
        session.run_frame(0);
        (void)screen.update(session.screen_text(), "");
        pacer.wait_next_frame();
    }
    // CPU time over wall time for the same stretch: 0.1 s used in 5 s gives 0.02, printed as 2.0%.
    const double busy = (double)(cpu_ns() - idle_cpu) / (double)(play::monotonic_ns() - idle_start);
    std::printf("idle, as in the terminal     %.1f%% of a core over %d frames\n", busy * 100.0, idle_frames);
    return 0;
}
