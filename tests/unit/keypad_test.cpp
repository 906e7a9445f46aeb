// Keypad sampling: what keysDown reports after a series of scanKeys samples.
#include "harness.h"

namespace kt {
namespace {

class KeypadTest : public HostTest {
protected:
    static void sample(u16 held)
    {
        host::set_keys(held);
        scanKeys();
    }
};

// Samples taken since the start (every key released before the first), then
// one keysDown.
TEST_F(KeypadTest, KeysDownGathersNewPressesSinceTheLastCall)
{
    struct Case {
        const char *what;
        std::vector<u16> samples;
        u16 down;
    };
    const Case cases[] = {
        {"no sample", {}, 0},
        {"nothing held", {0, 0}, 0},
        {"held at the first sample", {KEY_START}, KEY_START},
        {"pressed at the second sample", {0, KEY_UP}, KEY_UP},
        {"held over three samples", {KEY_UP, KEY_UP, KEY_UP}, KEY_UP},
        {"two keys in one sample", {KEY_START | KEY_SELECT}, KEY_START | KEY_SELECT},
        {"two keys in two samples", {KEY_A, KEY_A | KEY_B}, KEY_A | KEY_B},
        {"pressed and released again", {KEY_LEFT, 0}, 0},
        {"released, pressed again", {KEY_LEFT, 0, KEY_LEFT}, KEY_LEFT},
        {"one dropped, one kept", {KEY_UP | KEY_DOWN, KEY_DOWN}, KEY_DOWN},
        {"every key", {KEY_MASK}, KEY_MASK},
    };
    for (const Case &c : cases) {
        keysReset();
        for (u16 s : c.samples)
            sample(s);
        EXPECT_EQ(keysDown(), c.down) << c.what;
    }
}

TEST_F(KeypadTest, KeysDownClearsWhatItReports)
{
    sample(KEY_START);
    EXPECT_EQ(keysDown(), KEY_START);
    EXPECT_EQ(keysDown(), 0);
}

// A key held over many frames is reported once: no repeat.
TEST_F(KeypadTest, HeldKeyDoesNotRepeat)
{
    sample(KEY_RIGHT);
    EXPECT_EQ(keysDown(), KEY_RIGHT);
    for (int frame = 0; frame < 120; ++frame) {
        sample(KEY_RIGHT);
        ASSERT_EQ(keysDown(), 0) << "frame " << frame;
    }
    sample(0);
    EXPECT_EQ(keysDown(), 0);
    sample(KEY_RIGHT);
    EXPECT_EQ(keysDown(), KEY_RIGHT);
}

// A key already held when a new key goes down is not reported again.
TEST_F(KeypadTest, OnlyTheNewKeyOfAChord)
{
    sample(KEY_A);
    EXPECT_EQ(keysDown(), KEY_A);
    sample(KEY_A | KEY_START);
    EXPECT_EQ(keysDown(), KEY_START);
}

TEST_F(KeypadTest, KeysHeldIsTheLastSample)
{
    sample(KEY_UP | KEY_L);
    EXPECT_EQ(keysHeld(), KEY_UP | KEY_L);
    sample(KEY_L);
    EXPECT_EQ(keysHeld(), KEY_L);
}

// KEYINPUT reads 0 for a pressed key; bits above the ten keys mean nothing.
TEST_F(KeypadTest, RegisterIsActiveLowAndTenBitsWide)
{
    REG_KEYINPUT = 0x0000;
    scanKeys();
    EXPECT_EQ(keysDown(), KEY_MASK);
    keysReset();
    REG_KEYINPUT = 0xFC00 | (u16)(KEY_MASK & ~KEY_START);
    scanKeys();
    EXPECT_EQ(keysDown(), KEY_START);
}

}  // namespace
}  // namespace kt
