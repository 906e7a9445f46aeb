// The long random run on the rig this test binary is built for.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "random_run.h"
#include "test_rig.h"

namespace robustness {
namespace {

TEST(RandomRun, RandomKeysAndGarbledRepliesKeepEveryInvariant)
{
    std::unique_ptr<Rig> rig = test_rig();
    ASSERT_TRUE(rig);
    const uint64_t seed = run_seed();
    const long frames = run_frames(test_rig_default_frames());
    const RandomRunReport report = random_run(*rig, seed, frames);
    const std::string figures = summary(rig->name(), seed, report);
    std::printf("%s", figures.c_str());
    std::fflush(stdout);
    // ctest shows a passing test's output only when asked (-V); the figures
    // stay beside the binary too.
    std::ofstream(std::string("random_run_") + rig->name() + ".txt") << figures;

    ASSERT_TRUE(report.ok) << report.failure;
    EXPECT_EQ(report.frames, frames);
    // A run that never got there proves nothing about these paths.
    if (frames >= 10000) {
        EXPECT_GT(report.counts.saves, 0);
        EXPECT_GT(report.counts.cancels, 0);
        EXPECT_GT(report.counts.refused_entries, 0);
        EXPECT_GT(report.garbled_datetime, 0);
        EXPECT_GT(report.garbled_status, 0);
    }
}

}  // namespace
}  // namespace robustness
