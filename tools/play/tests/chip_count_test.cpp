#include <gtest/gtest.h>

#include "clock_chip_model.h"

namespace {

// The count the player saves and restores: a clock kept across runs must not
// lose the part of a second it was into, nor its weekday.
TEST(ChipCount, ReadsTheSecondAndWhenItBegan)
{
    int64_t now = 50000;
    chip_model::ClockChipModel chip;
    chip.set_time_source([&] { return now; });
    chip.set_datetime({0x24, 0x06, 0x15, 0x03, 0xA3, 0x59, 0x58});  // set at 50000 ms
    now += 2750;  // 2.75 s later: two whole seconds, into the third
    const chip_model::ClockChipModel::Count c = chip.count();
    EXPECT_EQ(c.seconds, chip.seconds_since_2000());
    EXPECT_EQ(c.at_ms, 52000);
    EXPECT_EQ(c.weekday, 4);  // past midnight: the weekday moved on
    EXPECT_EQ(chip.datetime(), (chip_model::DateTime{0x24, 0x06, 0x16, 0x04, 0x00, 0x00, 0x00}));
}

TEST(ChipCount, ARestoredCountRunsOnFromItsTime)
{
    int64_t now = 1000000;
    chip_model::ClockChipModel chip;
    chip.set_time_source([&] { return now; });
    // The clock showed 2024-06-15 23:59:58 (weekday 6) 1.5 s ago. (0xA3:
    // hour 23 with the PM flag of 24-hour mode.)
    const int64_t at_2359_58 = 771811198;
    chip.set_count({at_2359_58, 6, now - 1500});
    EXPECT_EQ(chip.datetime(), (chip_model::DateTime{0x24, 0x06, 0x15, 0x06, 0xA3, 0x59, 0x59}));
    now += 500;
    EXPECT_EQ(chip.datetime(), (chip_model::DateTime{0x24, 0x06, 0x16, 0x00, 0x00, 0x00, 0x00}));

    // Saving and restoring loses nothing: the copy ticks in step.
    const chip_model::ClockChipModel::Count saved = chip.count();
    chip_model::ClockChipModel copy;
    copy.set_time_source([&] { return now; });
    copy.set_count(saved);
    for (int step = 0; step < 10; ++step) {
        now += 337;
        EXPECT_EQ(copy.datetime(), chip.datetime()) << step;
    }
}

TEST(ChipCount, TheCenturyRollsOver)
{
    int64_t now = 0;
    chip_model::ClockChipModel chip;
    chip.set_time_source([&] { return now; });
    chip.set_count({36525LL * 86400 - 1, 4, 0});  // 2099-12-31 23:59:59
    now = 1000;
    EXPECT_EQ(chip.count().seconds, 0);
    EXPECT_EQ(chip.datetime(), (chip_model::DateTime{0x00, 0x01, 0x01, 0x05, 0x00, 0x00, 0x00}));
}

}  // namespace
