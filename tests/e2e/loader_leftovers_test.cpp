// What a loader leaves set when it starts the image: a flash cart's menu that
// faded out, left mosaic and windows set, left DMA channels and timers
// running, and a tone playing. Start-up puts each back to its reset value (0), and the start
// screen shows as it does after a clean start.
#include "e2e_support.h"

#include <algorithm>
#include <cstring>

namespace e2e {
namespace {

// Addresses and bits from the hardware manual (LCD I/O, DMA, timers).
constexpr uint32_t VCOUNT = 0x04000006;
constexpr uint32_t BG0HOFS = 0x04000010;
constexpr uint32_t PALETTE_BACKDROP = 0x05000000;  // BG palette entry 0
constexpr uint32_t PALETTE_ENTRY_1 = 0x05000002;
constexpr uint32_t PALETTE_ENTRY_2 = 0x05000004;
constexpr uint32_t WININ = 0x04000048, WINOUT = 0x0400004A, MOSAIC = 0x0400004C;
constexpr uint32_t BLDCNT = 0x04000050, BLDALPHA = 0x04000052, BLDY = 0x04000054;
constexpr uint32_t DMA0SAD = 0x040000B0, DMA1SAD = 0x040000BC, DMA2SAD = 0x040000C8, DMA3SAD = 0x040000D4;
constexpr uint32_t DMA_CHANNEL_DAD = 4, DMA_CHANNEL_CNT_L = 8, DMA_CHANNEL_CNT_H = 10;
constexpr uint32_t TM0CNT_L = 0x04000100;
constexpr uint32_t TIMER_SPACING = 4, TIMER_CNT_H = 2;
constexpr uint32_t SOUND1CNT_H = 0x04000062, SOUND1CNT_X = 0x04000064;
constexpr uint32_t SOUNDCNT_L = 0x04000080, SOUNDCNT_X = 0x04000084;

// BLDCNT: every layer a first target, brightness decrease; BLDY 16: black.
constexpr uint16_t FADE_ALL_TO_BLACK = 0x00FF, FULL_FADE = 16;
// DMA control: one halfword from a fixed source to a fixed destination,
// repeated at every horizontal or vertical blank.
constexpr uint16_t DMA_ENABLE = 0x8000, DMA_AT_HBLANK = 0x2000, DMA_AT_VBLANK = 0x1000,
                   DMA_REPEAT = 0x0200, DMA_SOURCE_FIXED = 0x0100, DMA_DEST_FIXED = 0x0040;
constexpr uint16_t DMA_REPEATING = DMA_ENABLE | DMA_REPEAT | DMA_SOURCE_FIXED | DMA_DEST_FIXED;
// What keeps a channel going: its enable bit, its repeat bit and its start
// timing.
constexpr uint16_t DMA_KEEPS_GOING = DMA_ENABLE | DMA_REPEAT | DMA_AT_HBLANK | DMA_AT_VBLANK;
// Timer control: running (bit 7), with an interrupt (bit 6), cascading
// (bit 2), prescaler (bits 0-1).
constexpr uint16_t TIMER_RUN = 0x80, TIMER_IRQ = 0x40, TIMER_CASCADE = 0x04;
// Sound: the master enable (SOUNDCNT_X bit 7), which must come first (the
// tone's registers take no write while the sound is off); both speakers at
// full volume for every tone channel; tone 1 at full volume, started.
constexpr uint16_t SOUND_MASTER_ON = 0x0080, SOUND_ALL_CHANNELS_FULL = 0xFF77;
constexpr uint16_t TONE_FULL_VOLUME = 0xF080, TONE_START_AT_440_HZ = 0x8000 | 1750;

std::vector<emu::BusWrite> dma(uint32_t sad, uint32_t dest, uint16_t timing)
{
    return {{sad, VCOUNT, 32},
            {sad + DMA_CHANNEL_DAD, dest, 32},
            {sad + DMA_CHANNEL_CNT_L, 1},
            {sad + DMA_CHANNEL_CNT_H, (uint16_t)(DMA_REPEATING | timing)}};
}

std::vector<emu::BusWrite> timer(int n, uint16_t control)
{
    const uint32_t base = TM0CNT_L + TIMER_SPACING * n;
    return {{base, 0xFF00}, {base + TIMER_CNT_H, control}};
}

// Each DMA channel copies the scan line number somewhere it shows: over the
// background colour at every line, over the ink colour once a frame, into
// the horizontal scroll at every line, over another palette entry at every
// line. A channel's new settings take only when its enable bit goes from 0
// to 1, so DMA 3 left enabled would keep start-up's own copy from happening.
std::vector<emu::BusWrite> leftovers()
{
    std::vector<emu::BusWrite> w = {{BLDCNT, FADE_ALL_TO_BLACK}, {BLDALPHA, 0x0C04}, {BLDY, FULL_FADE},
                                    {MOSAIC, 0x3333},           {WININ, 0x3F3F},    {WINOUT, 0x1F3F}};
    for (const auto &part : {dma(DMA0SAD, PALETTE_BACKDROP, DMA_AT_HBLANK),
                             dma(DMA1SAD, PALETTE_ENTRY_1, DMA_AT_VBLANK),
                             dma(DMA2SAD, BG0HOFS, DMA_AT_HBLANK),
                             dma(DMA3SAD, PALETTE_ENTRY_2, DMA_AT_HBLANK), timer(0, TIMER_RUN),
                             timer(1, TIMER_RUN | TIMER_CASCADE), timer(2, TIMER_RUN | 1),
                             timer(3, TIMER_RUN | TIMER_IRQ | 3)})
        w.insert(w.end(), part.begin(), part.end());
    const std::vector<emu::BusWrite> tone = {{SOUNDCNT_X, SOUND_MASTER_ON},
                                             {SOUNDCNT_L, SOUND_ALL_CHANNELS_FULL},
                                             {SOUND1CNT_H, TONE_FULL_VOLUME},
                                             {SOUND1CNT_X, TONE_START_AT_440_HZ}};
    w.insert(w.end(), tone.begin(), tone.end());
    return w;
}

// The registers start-up must clear: a display effect's setting, the
// control half that keeps a DMA channel or a timer running, or the sound's
// master enable, which silences every channel. Start-up copies
// with DMA 3 after it stops it, so of DMA 3's control only the bits that
// would keep it going must be clear.
struct Register {
    const char *name;
    uint32_t address;
    uint16_t bits = 0xFFFF;
};
const Register CLEARED[] = {
    {"BLDCNT", BLDCNT},
    {"BLDALPHA", BLDALPHA},
    {"BLDY", BLDY},
    {"MOSAIC", MOSAIC},
    {"WININ", WININ},
    {"WINOUT", WINOUT},
    {"DMA0CNT_H", DMA0SAD + DMA_CHANNEL_CNT_H},
    {"DMA1CNT_H", DMA1SAD + DMA_CHANNEL_CNT_H},
    {"DMA2CNT_H", DMA2SAD + DMA_CHANNEL_CNT_H},
    {"DMA3CNT_H", DMA3SAD + DMA_CHANNEL_CNT_H, DMA_KEEPS_GOING},
    {"TM0CNT_H", TM0CNT_L + TIMER_CNT_H},
    {"TM1CNT_H", TM0CNT_L + TIMER_SPACING + TIMER_CNT_H},
    {"TM2CNT_H", TM0CNT_L + 2 * TIMER_SPACING + TIMER_CNT_H},
    {"TM3CNT_H", TM0CNT_L + 3 * TIMER_SPACING + TIMER_CNT_H},
    {"SOUNDCNT_X", SOUNDCNT_X, SOUND_MASTER_ON},
};

emu::Cartridge cart()
{
    return cartridge(Chip::Project, "POKEMON EMER", bcd(24, 12, 31, 2, 23, 59, 58));
}

// The emulator tool has made every store when the image starts: the program
// finds each register set, and the test below does not pass for want of
// leftovers.
TEST(LoaderLeftovers, AreInPlaceWhenTheImageStarts)
{
    const std::vector<emu::BusWrite> stores = leftovers();
    Kestrin k(cart(), stores, From::Reset);
    const emu::Session &session = k.session();
    for (const Register &r : CLEARED) {
        const auto w = std::find_if(stores.begin(), stores.end(),
                                    [&](const emu::BusWrite &s) { return s.address == r.address; });
        ASSERT_NE(stores.end(), w) << r.name << " is left as it was";
        EXPECT_EQ(w->value & r.bits, session.io_register(r.address) & r.bits) << r.name;
        EXPECT_NE(0u, w->value & r.bits) << r.name << " is left as at reset";
    }
}

TEST(LoaderLeftovers, StartUpPutsThemBackAndTheStartScreenShows)
{
    Kestrin clean(cart());
    Kestrin left(cart(), leftovers());
    for (const Register &r : CLEARED)
        EXPECT_EQ(0, left.session().io_register(r.address) & r.bits) << r.name;

    EXPECT_EQ(text(clean.screen()), text(left.screen()));
    EXPECT_EQ(0, std::memcmp(clean.session().pixels(), left.session().pixels(),
                             sizeof(uint32_t) * emu::SCREEN_WIDTH * emu::SCREEN_HEIGHT))
        << "the start screen's pixels differ from a clean start's";
    // And on for a few frames: nothing left running changes the picture.
    left.session().run_frames(3);
    EXPECT_EQ(0, std::memcmp(clean.session().pixels(), left.session().pixels(),
                             sizeof(uint32_t) * emu::SCREEN_WIDTH * emu::SCREEN_HEIGHT));
    EXPECT_EQ(" Current date is:", line(left.refresh(), INFO_DATE_LABEL));
}

}  // namespace
}  // namespace e2e
