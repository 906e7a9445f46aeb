// The state's text: what is written, read back and refused; a fresh cartridge.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "state_format.h"
#include "state_sample.h"

namespace {

using play::CartState;
using play_test::NOW_MS;
using play_test::sample;

TEST(StateFormat, TheFormatIsTheDocumentedText)
{
    EXPECT_EQ(play::format_state(sample()),
              "# Kestrin player: the virtual cartridge in the slot\n"
              "format 1\n"
              "title 504b4d4e000aff1b6162637f\n"
              "status c2\n"
              "clock-seconds 771690630\n"
              "clock-weekday 5\n"
              "clock-at 1718461800123\n"
              "end\n");
}

TEST(StateFormat, LinesInAnyOrderWithCommentsAndCrLfAreAccepted)
{
    CartState s;
    std::string why;
    ASSERT_TRUE(play::parse_state("clock-at 5\r\n# note\r\nclock-weekday 0\r\nstatus 40\r\n"
                                  "title 000000000000000000000000\r\nclock-seconds 0\r\n"
                                  "format 1\r\n\r\nend",
                                  &s, &why))
        << why;
    EXPECT_EQ(s.clock.at_ms, 5);
    EXPECT_EQ(s.status, 0x40);
}

TEST(StateFormat, FreshClockIsTheHostsLocalTime)
{
    const char *old_tz = std::getenv("TZ");
    const std::string saved = old_tz ? old_tz : "";
    struct Case {
        const char *tz;
        int64_t seconds;
        int weekday;
    } cases[] = {
        // 2024-06-15 14:30:00 is 771777000 s after 2000; a Saturday.
        {"UTC0", 771777000, 6},
        {"XYZ-2", 771777000 + 7200, 6},
        // Ten hours west it is still Saturday morning; 10 hours east, 00:30 Sunday.
        {"XYZ10", 771777000 - 36000, 6},
        {"XYZ-10", 771777000 + 36000, 0},
    };
    for (const Case &c : cases) {
        setenv("TZ", c.tz, 1);
        tzset();
        const CartState s = play::fresh_cart(NOW_MS + 456);
        EXPECT_EQ(s.clock.seconds, c.seconds) << c.tz;
        EXPECT_EQ(s.clock.weekday, c.weekday) << c.tz;
        EXPECT_EQ(s.clock.at_ms, NOW_MS) << c.tz;  // the second's start
        EXPECT_EQ(s.status, play::STATUS_FRESH);
        EXPECT_EQ(s.title, play::DEFAULT_TITLE);
    }
    if (old_tz)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

// Every cut of a good file short of its "end" line is refused.
TEST(StateFormat, EveryTruncationIsRefused)
{
    const std::string good = play::format_state(sample());
    const size_t end_at = good.rfind("end\n");
    for (size_t cut = 0; cut < end_at + 3; ++cut) {
        SCOPED_TRACE("cut at " + std::to_string(cut));
        CartState s;
        std::string why;
        EXPECT_FALSE(play::parse_state(good.substr(0, cut), &s, &why));
        EXPECT_FALSE(why.empty());
    }
    // Losing only the last line feed loses nothing.
    CartState s;
    std::string why;
    EXPECT_TRUE(play::parse_state(good.substr(0, end_at + 3), &s, &why)) << why;
    EXPECT_EQ(s, sample());
}

}  // namespace
