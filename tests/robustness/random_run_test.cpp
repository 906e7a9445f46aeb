// The long random run on the rig this test binary is built for.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "random_run.h"
#include "rig.h"

namespace robustness {
namespace {

TEST(RandomRun, RandomKeysAndGarbledRepliesKeepEveryInvariant)
{
    std::unique_ptr<Rig> rig = test_rig();
    ASSERT_TRUE(rig);
    const uint64_t seed = run_seed();
    const long frames = run_frames(test_rig_default_frames());
    // The cartridge with a clock gets the long run; a cartridge without one
    // and an empty slot, with fewer paths to walk, a tenth of it each.
    struct Kind {
        chip_model::SlotKind slot;
        long frames;
    };
    const Kind kinds[] = {{chip_model::SlotKind::Clock, frames},
                          {chip_model::SlotKind::NoClock, frames / 10},
                          {chip_model::SlotKind::Empty, frames / 10}};
    std::string figures;
    for (const Kind &k : kinds) {
        SCOPED_TRACE(slot_name(k.slot));
        const RandomRunReport report = random_run(*rig, seed, k.frames, k.slot);
        figures += summary(rig->name(), seed, k.slot, report);
        ASSERT_TRUE(report.ok) << report.failure;
        EXPECT_EQ(report.frames, k.frames);
        // A run that never got there proves nothing about these paths.
        if (k.frames < 1000)
            continue;
        EXPECT_GT(report.counts.refused_entries, 0);
        if (k.slot == chip_model::SlotKind::Clock) {
            EXPECT_GT(report.counts.saves, 0);
        }
        if (k.slot == chip_model::SlotKind::Clock && k.frames >= 10000) {
            EXPECT_GT(report.counts.cancels, 0);
            EXPECT_GT(report.counts.resets, 0);
            EXPECT_GT(report.counts.refused_saves, 0);
            EXPECT_GT(report.garbled_datetime, 0);
            EXPECT_GT(report.garbled_status, 0);
        } else if (k.slot != chip_model::SlotKind::Clock) {
            // The editor opens only before the first reading, and its load
            // finds no clock: nothing is ever saved.
            EXPECT_GT(report.counts.no_clock_screens, 0);
            EXPECT_EQ(report.counts.no_clock_screens, report.counts.refreshes);
            EXPECT_EQ(report.counts.loads_from_no_clock, report.counts.loads);
            EXPECT_EQ(0, report.counts.saves);
        }
    }
    std::printf("%s", figures.c_str());
    std::fflush(stdout);
    // ctest shows a passing test's output only when asked (-V); the figures
    // stay beside the binary too.
    std::ofstream(std::string("random_run_") + rig->name() + ".txt") << figures;
}

}  // namespace
}  // namespace robustness
