// The long random run on the rig this test binary is built for.
#include <gtest/gtest.h>

#include <cstdio>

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
    std::printf("%s", summary(rig->name(), seed, report).c_str());
    std::fflush(stdout);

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
