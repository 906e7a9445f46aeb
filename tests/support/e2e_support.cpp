#include "e2e_support.h"

#include <cstdlib>

#include "cart_title.h"

namespace e2e {

static_assert(emu::TEXT_ROWS == SCREEN_ROWS && emu::TEXT_COLUMNS == SCREEN_COLUMNS,
              "the emulator tool's text screen is the console's");

namespace {

// The image and the font come from the build (CMake passes the paths); the
// environment may point elsewhere.
std::string path_from(const char *variable, const char *built)
{
    const char *env = std::getenv(variable);
    return env && *env ? env : built;
}

// Start-up takes more than a frame (the first one is short, and setting up
// the console's video memory is long); it ends at the program's first wait.
constexpr uint64_t MAX_START_UP_FRAMES = 60;

std::string image_path()
{
    return path_from("KESTRIN_IMAGE", KESTRIN_IMAGE_PATH);
}

std::string font_path()
{
    return path_from("KESTRIN_FONT", KESTRIN_FONT_PATH);
}

}  // namespace

std::string chip_name(const ::testing::TestParamInfo<Chip> &info)
{
    return info.param == Chip::Project      ? "ProjectChip"
           : info.param == Chip::Mgba       ? "MgbaClock"
           : info.param == Chip::Translated ? "TranslatedClock"
                                            : "NoChip";
}

emu::Cartridge cartridge(Chip chip, const std::string &title, const chip_model::DateTime &record,
                         uint8_t status)
{
    emu::Cartridge cart;
    cart.chip = chip;
    cart.title = chip_model::make_title(title);
    cart.datetime = record;
    cart.status = status;
    return cart;
}

Kestrin::Kestrin(const emu::Cartridge &cart, const std::vector<emu::BusWrite> &before_start, From from)
    : session_(image_path(), cart, font_path(), before_start)
{
    if (from == From::Reset)
        return;
    do
        session_.run_frame(0);
    while (!session_.last_frame_waited() && session_.frames() < MAX_START_UP_FRAMES);
    EXPECT_TRUE(session_.last_frame_waited()) << "start-up never reached VBlankIntrWait";
    // The frame in which start-up ended may show part of the blank screen.
    session_.run_frame(0);
}

Screen Kestrin::press(uint16_t keys)
{
    session_.run_frame(keys);
    session_.run_frame(0);
    return session_.screen_text();
}

std::vector<bus::BusAccess> Kestrin::take_accesses()
{
    std::vector<bus::BusAccess> accesses = session_.gpio_accesses();
    session_.clear_gpio_accesses();
    return accesses;
}

}  // namespace e2e
