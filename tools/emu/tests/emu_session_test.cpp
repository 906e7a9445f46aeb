// The emulator tool's session on the real image: the project's chip taking
// a clock record as read, the traced frame, where a frame's work ends, and
// the PNG output.
#include "e2e_support.h"

#include <png.h>

#include <cstdio>
#include <filesystem>

#include <unistd.h>

namespace e2e {
namespace {

// ---- a clock record with invalid digits ----

const chip_model::DateTime GARBAGE = {0x24, 0x13, 0x45, 0x09, 0x25, 0x61, 0x85};

// Taken as read, the project's chip sends the record as it stands, and the
// same bytes later (they do not run), until the program writes the date and
// time: the save is then read back as written, and the refresh shows the
// chip's own clock.
TEST(ClockRecordAsRead, SentAsGivenUntilTheProgramWrites)
{
    emu::Cartridge cart = cartridge(Chip::Project, "POKEMON EMER", GARBAGE);
    cart.datetime_as_read = true;
    Kestrin k(cart);
    for (int refresh = 0; refresh < 2; ++refresh) {
        SCOPED_TRACE(refresh ? "two seconds later" : "first refresh");
        const Screen s = k.refresh();
        EXPECT_EQ("   05/13/2024  wkday:  9", line(s, INFO_DATE));  // bits 6-7 of the day are flags
        EXPECT_EQ("   25:61:85", line(s, INFO_TIME));
        k.session().run_frames(120);
    }
    // The editor loads a field above its top as that top (month 12, weekday
    // 6, hour 23, minute and second 59); UP there gives the bottom of the
    // range: month 1, weekday, hour, minute and second 0.
    k.press(KEY_SELECT);
    for (uint16_t key : {KEY_RIGHT, KEY_UP, KEY_RIGHT, KEY_RIGHT, KEY_UP, KEY_RIGHT, KEY_UP, KEY_RIGHT, KEY_UP,
                         KEY_RIGHT, KEY_UP})
        k.press(key);
    EXPECT_EQ(" Clock updated.", line(k.press(KEY_START), RESULT));
    const Screen s = k.refresh();
    EXPECT_EQ("   05/01/2024  wkday:  0", line(s, INFO_DATE));
    EXPECT_EQ("   00:00:00", line(s, INFO_TIME));
}

// Otherwise the chip takes the record as a date-time write would: a bad
// month, day, hour or minute becomes its lowest value, the weekday keeps its
// low three bits, and bit 7 of the second is the test-mode flag, which the
// chip keeps and sends back (so 0x85 reads back whole).
TEST(ClockRecordAsRead, OtherwiseCorrectedAsAWriteWouldBe)
{
    Kestrin k(cartridge(Chip::Project, "POKEMON EMER", GARBAGE));
    const Screen s = k.refresh();
    EXPECT_EQ("   01/01/2024  wkday:  1", line(s, INFO_DATE));
    EXPECT_EQ("   00:00:85", line(s, INFO_TIME));
}

// ---- the profile's trace ----

// The instructions of a traced frame add up to its busy cycles, so a profile
// gives the same figure as the frame table.
TEST(Trace, AddsUpToTheFramesBusyCycles)
{
    Kestrin k(cartridge(Chip::Project, "POKEMON EMER", bcd(24, 12, 31, 2, 23, 59, 58)));
    const uint16_t frames[] = {KEY_START, 0, KEY_START, KEY_SELECT, 0};
    for (const uint16_t keys : frames) {
        SCOPED_TRACE("keys " + std::to_string(keys));
        uint64_t traced = 0;
        k.session().run_frame_traced(keys, [&](uint32_t, uint64_t cycles) { traced += cycles; });
        ASSERT_TRUE(k.session().last_frame_waited());
        EXPECT_EQ(k.session().last_frame_busy_cycles(), traced);
    }
}

// ---- where a frame's work ends ----

// Start-up begins at the reset (the BIOS-skip start leaves the video at line
// 126) and reaches its wait before the first vertical blank begins; every
// later frame's work begins at a blank's start, from which its wait is
// measured.
TEST(WorkEnd, MeasuredFromTheStartOfTheBlankTheWorkBeganAt)
{
    Kestrin k(cartridge(Chip::Project, "POKEMON EMER", bcd(24, 12, 31, 2, 23, 59, 58)), {}, From::Reset);
    emu::Session &session = k.session();
    session.run_frame(0);
    ASSERT_TRUE(session.last_frame_waited());
    EXPECT_FALSE(session.last_work_began_at_vblank());
    EXPECT_FALSE(session.last_wait_after_vblank_start().has_value());

    const uint16_t frames[] = {0, KEY_START, 0, KEY_SELECT, 0};
    for (const uint16_t keys : frames) {
        SCOPED_TRACE("keys " + std::to_string(keys));
        session.run_frame(keys);
        ASSERT_TRUE(session.last_frame_waited());
        EXPECT_TRUE(session.last_work_began_at_vblank());
        ASSERT_TRUE(session.last_wait_after_vblank_start().has_value());
        EXPECT_EQ(session.last_frame_busy_cycles(), *session.last_wait_after_vblank_start());
    }
}

// ---- PNG ----

TEST(Png, HoldsThePictureOnTheScreen)
{
    Kestrin k(cartridge(Chip::Project, "POKEMON EMER", bcd(24, 12, 31, 2, 23, 59, 58)));
    const std::string path =
        (std::filesystem::temp_directory_path() / ("kestrin-e2e-" + std::to_string(::getpid()) + ".png")).string();
    ASSERT_TRUE(k.session().write_png(path));

    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str())) << image.message;
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) << image.message;
    std::remove(path.c_str());

    ASSERT_EQ((uint32_t)emu::SCREEN_WIDTH, image.width);
    ASSERT_EQ((uint32_t)emu::SCREEN_HEIGHT, image.height);
    const uint32_t *pixels = k.session().pixels();
    int differing = 0, lit = 0;
    for (int i = 0; i < emu::SCREEN_WIDTH * emu::SCREEN_HEIGHT; ++i) {
        const uint32_t c = pixels[i];
        differing += rgb[i * 3] != (c & 0xFF) || rgb[i * 3 + 1] != ((c >> 8) & 0xFF) ||
                     rgb[i * 3 + 2] != ((c >> 16) & 0xFF);
        lit += rgb[i * 3] != rgb[0] || rgb[i * 3 + 1] != rgb[1] || rgb[i * 3 + 2] != rgb[2];
    }
    EXPECT_EQ(0, differing);
    EXPECT_GT(lit, 0) << "the start screen's text is in the picture";
}

}  // namespace
}  // namespace e2e
