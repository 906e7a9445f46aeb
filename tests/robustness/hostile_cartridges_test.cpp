// The hostile-cartridge table through the whole program, on the rig this
// test binary is built for.
#include <gtest/gtest.h>

#include "hostile_cartridges.h"
#include "rig.h"

namespace robustness {
namespace {

// Plays each row of the table on the rig and holds it to two judges: a front-end model fed the
// same keys and the decoded bus traffic, and the row's own expected screens. The row's steps
// supply the keys, and the rig hands each frame's result to a callback that does the checks. The
// first mismatch with the model, the layout or an exact screen ends the run. The final state and
// the written records are compared only after a run without one.
class HostileCartridge : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileCartridge, ShowsWhatItReadsAndWritesOnlyWhenSaved)
{
    const HostileCase &c = GetParam();
    std::unique_ptr<Rig> rig = test_rig();
    ASSERT_TRUE(rig);

    FrontEndModel model(title_read(c.cart));
    const long frames = 2 * (long)c.steps.size();
    // Each step: its keys held for one frame, then released for one.
    auto keys = [&c](long frame) { return frame % 2 == 0 ? c.steps[(size_t)frame / 2].keys : (uint16_t)0; };
    bool failed = false;
    rig->run(c.cart, keys, [&](long frame, const FrameResult &result) {
        const std::string where = "frame " + std::to_string(frame) + ", step " +
                                  std::to_string(frame / 2) + " (" +
                                  key_names(c.steps[(size_t)frame / 2].keys) + ")";
        for (const std::string &p : model.frame(keys(frame), bus::decode_transfers(result.accesses), result.screen)) {
            ADD_FAILURE() << where << ": " << p;
            failed = true;
        }
        std::string layout;
        if (c.keeps_layout && !text_within_layout(result.screen, &layout)) {
            ADD_FAILURE() << where << ": " << layout << "\n" << printable(result.screen);
            failed = true;
        }
        // Frame 2n presses step n's keys and frame 2n + 1 releases them, so step 3 is judged on
        // frame 7, not on frame 6.
        if (frame % 2 == 1) {
            const Expect &after = c.steps[(size_t)frame / 2].after;
            if (after.kind == Expect::StartScreen) {
                EXPECT_TRUE(start_screen_credits(result.screen))
                    << where << ": not the start screen\n" << printable(result.screen);
            } else if (after.screen != result.screen) {
                ADD_FAILURE() << where << ": the screen is not as expected\n"
                              << side_by_side(after.screen, result.screen);
                failed = true;
            }
        }
        return !failed && frame + 1 < frames;
    });
    // After an early stop the model may not have seen every step, so its state and writes would
    // only add misleading failures.
    if (failed)
        return;
    EXPECT_EQ(state_name(model.state()), std::string(state_name(c.state_after)));
    EXPECT_EQ(model.writes(), c.writes) << "the date-time records written";
}

INSTANTIATE_TEST_SUITE_P(Table, HostileCartridge, ::testing::ValuesIn(hostile_cases()),
                         [](const ::testing::TestParamInfo<HostileCase> &row) { return row.param.name; });

}  // namespace
}  // namespace robustness
