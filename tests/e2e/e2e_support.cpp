/*
 * Runs the image in an emulator session and turns screens and cartridge port accesses into plain
 * values that tests compare for equality. A Kestrin boots while it is constructed, so a test can
 * press keys at once and read the screen that press returns. Expected screens are built by grid
 * from short text, padded to the same full size as a captured one. Expected access sequences are
 * joined from the same short words that tokens makes of the recorded accesses, so a mismatch
 * prints readably.
 */
#include "e2e_support.h"

#include <cstdlib>
#include <sstream>

#include "cart_title.h"

namespace e2e {

namespace {

// The image and the font come from the build (CMake passes the paths); the
// environment may point elsewhere.
std::string path_from(const char *variable, const char *built)
{
    const char *env = std::getenv(variable);
    // A variable that is set but empty counts as unset, so the build's path is used.
    return env && *env ? env : built;
}

// Start-up takes more than a frame (the first one is short, and setting up
// the console's video memory is long); it ends at the program's first wait.
constexpr uint64_t MAX_START_UP_FRAMES = 60;

// Takes an int so that a byte prints as a number and not as a character; 13 gives "d", with no
// prefix or padding.
std::string hex(int v)
{
    std::ostringstream s;
    s << std::hex << v;
    return s.str();
}

}  // namespace

std::string image_path()
{
    return path_from("KESTRIN_IMAGE", KESTRIN_IMAGE_PATH);
}

std::string font_path()
{
    return path_from("KESTRIN_FONT", KESTRIN_FONT_PATH);
}

std::string chip_name(const ::testing::TestParamInfo<Chip> &info)
{
    return info.param == Chip::Project ? "ProjectChip" : info.param == Chip::Mgba ? "MgbaClock" : "NoChip";
}

emu::Cartridge cartridge(Chip chip, const std::string &title, const chip_model::DateTime &record,
                         uint8_t status)
{
    emu::Cartridge cart;
    cart.chip = chip;
    cart.title = emu::make_title(title);
    cart.datetime = record;
    cart.status = status;
    return cart;
}

Kestrin::Kestrin(const emu::Cartridge &cart, const std::vector<emu::BusWrite> &before_start)
    : session_(image_path(), cart, font_path(), before_start)
{
    // At least one frame runs before the first check, and the frame limit turns a program that
    // never waits into a failed expectation instead of an endless loop.
    do
        session_.run_frame(0);
    while (!session_.last_frame_waited() && session_.frames() < MAX_START_UP_FRAMES);
    EXPECT_TRUE(session_.last_frame_waited()) << "start-up never reached VBlankIntrWait";
    // The frame in which start-up ended may show part of the blank screen.
    session_.run_frame(0);
}

// The keys are down for one frame and up for the next, so two calls in a row with the same key are
// two separate presses. The screen is read after the second frame.
Screen Kestrin::press(uint16_t keys)
{
    session_.run_frame(keys);
    session_.run_frame(0);
    return session_.screen_text();
}

// Copies before clearing, so each call returns only what happened since the last one; a test can
// also call it just to discard earlier accesses.
std::vector<emu::BusAccess> Kestrin::take_accesses()
{
    std::vector<emu::BusAccess> accesses = session_.gpio_accesses();
    session_.clear_gpio_accesses();
    return accesses;
}

// ---- screens ----

Screen grid(const std::string &text)
{
    Screen screen;
    screen.fill(std::string(emu::TEXT_COLUMNS, ' '));
    size_t start = 0;
    // A final newline adds no row, while an empty line in between does: "\n\nx" puts x on row 2.
    // Rows not given stay blank.
    for (int row = 0; start < text.size(); ++row) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(start, end - start);
        EXPECT_LT(row, emu::TEXT_ROWS) << "grid has more than 20 rows";
        EXPECT_LE(line.size(), (size_t)emu::TEXT_COLUMNS) << "grid row " << row << " is too long";
        // The expectations above do not stop the function, so this check keeps a surplus row from
        // being written past the screen.
        if (row < emu::TEXT_ROWS)
            screen[row].replace(0, std::min(line.size(), (size_t)emu::TEXT_COLUMNS), line);
        start = end + 1;
    }
    return screen;
}

std::string line(const Screen &screen, int row)
{
    const std::string &r = screen[row];
    const size_t end = r.find_last_not_of(' ');
    return end == std::string::npos ? std::string() : r.substr(0, end + 1);
}

std::string text(const Screen &screen)
{
    std::string out;
    for (int row = 0; row < emu::TEXT_ROWS; ++row)
        out += line(screen, row) + "\n";
    return out;
}

// ---- GPIO accesses ----

Accesses tokens(const std::vector<emu::BusAccess> &accesses)
{
    Accesses out;
    for (const emu::BusAccess &a : accesses) {
        std::string name;
        switch (a.address) {
        case emu::GPIO_DATA_ADDRESS: name = "data"; break;
        case emu::GPIO_DIR_ADDRESS: name = "dir"; break;
        case emu::GPIO_CTRL_ADDRESS: name = "ctrl"; break;
        default: name = "addr" + hex((int)a.address); break;
        }
        // An access of another width gets its own word, such as "data/8=5", and so cannot match an
        // expected 16-bit one.
        if (a.width != 16)
            name += "/" + std::to_string(a.width);
        if (a.write)
            out.push_back(name + "=" + hex(a.value));
        else
            out.push_back(name == "data" ? "read" : "read " + name);
    }
    return out;
}

// The opening of rtc_enable, rtc_set and rtc_set_status.
const Accesses OPENING = ops("ctrl=1 data=1 dir=7 data=1 data=5");

Accesses rtc_enable_accesses()
{
    return OPENING + send_command(0x63) + ops("dir=5") + receive_bytes(1) + closing();
}

Accesses rtc_set_status_accesses(uint8_t status)
{
    return OPENING + send_command(0x62) + send_data(status) + closing();
}

Accesses rtc_get_accesses()
{
    // Seven bytes at 8 reads each make the 56 reads the bus test counts; the direction is written
    // again between the fourth and fifth byte.
    return ops("data=1 dir=7 data=1 data=5") + send_command(0x65) + ops("dir=5") + receive_bytes(4) +
           ops("dir=5") + receive_bytes(3) + closing();
}

Accesses rtc_set_accesses(const chip_model::DateTime &record)
{
    Accesses out = OPENING + send_command(0x64);
    // All the record's bytes follow one command, with a single closing after the last.
    for (uint8_t b : record)
        out = out + send_data(b);
    return out + closing();
}

chip_model::DateTime bcd(int year, int month, int day, int weekday, int hour, int minute, int second)
{
    using chip_model::to_bcd;
    // The order is the one in which the bytes cross the wire, so the hour is byte 4.
    return chip_model::DateTime{to_bcd(year),   to_bcd(month),  to_bcd(day),   to_bcd(weekday),
                                to_bcd(hour),   to_bcd(minute), to_bcd(second)};
}

}  // namespace e2e
