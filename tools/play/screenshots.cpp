// kestrin-screenshots: renders each of Kestrin's screens from the real image
// in the emulator into PNG files, for the README. The cartridge and its clock
// are fixed and the clock keeps emulated time, so a run with an unchanged
// program writes the same bytes; a changed program gives new pictures.
//
// Each screen is checked by its text before it is written: a program that
// no longer reaches a screen by the same keys fails here, loudly, instead of
// leaving a wrong picture in the docs.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cart_options.h"
#include "cart_title.h"
#include "clock_datetime.h"
#include "emu_session.h"
#include "options.h"
#include "platform/key_bits.h"
#include "virtual_cart.h"

namespace {

// Frames a key is held, and frames after it for the program to draw.
constexpr int PRESS_FRAMES = 2;
constexpr int SETTLE_FRAMES = 4;
constexpr int EDIT_FIELD_HOUR = 4;  // RIGHT presses from the day to the hour

const char TITLE[] = "POKEMON EMER";
const char DATETIME[] = "2024-06-15 14:30:00";
constexpr uint8_t STATUS_OK = 0x40;

struct Shot {
    const char *file;
    const char *what;
    uint8_t status;
    std::vector<uint16_t> keys;
    const char *must_show;  // text the screen must hold
    emu::Cartridge::Chip chip = emu::Cartridge::Chip::Project;
    const char *title = TITLE;
    // The clock and status of the player's --dead-battery, in place of the
    // date-time and status above: the picture shows what it shows.
    bool dead_battery = false;
};

std::vector<uint16_t> repeat(std::vector<uint16_t> keys, uint16_t key, int times)
{
    keys.insert(keys.end(), (size_t)times, key);
    return keys;
}

const std::vector<uint16_t> TO_INFORMATION = {KEY_START};
const std::vector<uint16_t> TO_EDITOR = repeat({KEY_START, KEY_SELECT, KEY_UP}, KEY_RIGHT, EDIT_FIELD_HOUR);

std::vector<Shot> shots()
{
    std::vector<uint16_t> saved = TO_EDITOR;
    saved.push_back(KEY_UP);
    saved.push_back(KEY_START);
    return {
        {"screen-start.png", "start screen", STATUS_OK, {}, "3. Press START"},
        {"screen-information.png", "information screen", STATUS_OK, TO_INFORMATION, "Current date is:"},
        {"screen-power-warning.png", "power warning", 0, TO_INFORMATION, "Power: 1  12/24: 0  IntAE: 0",
         emu::Cartridge::Chip::Project, TITLE, true},
        {"screen-editor.png", "editor, hour selected", STATUS_OK, TO_EDITOR, "Edit Real-Time Clock"},
        {"screen-clock-updated.png", "\"Clock updated.\"", STATUS_OK, saved, "Clock updated."},
        // mGBA's clock ignores date-time writes: the read-back shows its own time.
        {"screen-clock-not-updated.png", "\"Clock NOT updated.\"", STATUS_OK, saved, "Clock NOT updated.",
         emu::Cartridge::Chip::Mgba},
        // A game without a clock: the port is not there.
        {"screen-no-clock.png", "\"No clock answers.\"", STATUS_OK, TO_INFORMATION, "No clock answers.",
         emu::Cartridge::Chip::None, "ADVANCE WARS"},
    };
}

std::string joined(const std::array<std::string, emu::TEXT_ROWS> &rows)
{
    std::string s;
    for (const std::string &r : rows)
        s += r + "\n";
    return s;
}

}  // namespace

const char USAGE[] =
    "usage: kestrin-screenshots [--out DIR] [--image FILE] [--font FILE]\n"
    "Renders each of Kestrin's screens from the image into DIR (default docs) as\n"
    "a PNG, for the README.\n"
    "\n"
    "Exit status: 0; 1 when the image or the font cannot be used or a PNG cannot\n"
    "be written; 2 for a wrong option.\n";

int main(int argc, char **argv)
{
    std::string out_dir = "docs";
    std::string image = play::default_image_path(), font = play::default_font_path();
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::fputs(USAGE, stdout);
            return 0;
        } else if (a == "--out" || a == "--image" || a == "--font") {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "kestrin-screenshots: %s needs a value\n", a.c_str());
                return 2;
            }
            (a == "--out" ? out_dir : a == "--image" ? image : font) = argv[++i];
        } else {
            std::fprintf(stderr, "kestrin-screenshots: %s \"%s\" (see --help)\n",
                         a.rfind("-", 0) == 0 ? "unknown option" : "takes no arguments, only options; not",
                         a.c_str());
            return 2;
        }
    }

    emu::show_emulator_warnings(false);
    for (const Shot &shot : shots()) {
        emu::Cartridge cart;
        cart.title = chip_model::make_title(shot.title);
        cart.datetime = chip_model::parse_datetime(DATETIME);
        cart.status = shot.status;
        if (shot.dead_battery) {
            // The player's --dead-battery, as the chip model puts it on a cartridge.
            chip_model::CartOptions dead;
            dead.dead_battery = true;
            chip_model::ClockCount clock;
            chip_model::apply_clock_options(dead, 0, &clock, &cart.status);
            cart.clock = clock;
        }
        cart.chip = shot.chip;
        try {
            emu::Session session(image, cart, font);
            session.run_frames(SETTLE_FRAMES);
            for (uint16_t key : shot.keys) {
                session.run_frames(PRESS_FRAMES, key);
                session.run_frames(SETTLE_FRAMES);
            }
            const std::string text = joined(session.screen_text());
            if (text.find(shot.must_show) == std::string::npos) {
                std::fprintf(stderr, "kestrin-screenshots: the %s does not show \"%s\":\n%s", shot.what,
                             shot.must_show, text.c_str());
                return 1;
            }
            const std::string path = out_dir + "/" + shot.file;
            if (!session.write_png(path)) {
                std::fprintf(stderr, "kestrin-screenshots: cannot write %s\n", path.c_str());
                return 1;
            }
            std::printf("%s  %s\n", path.c_str(), shot.what);
        } catch (const std::exception &e) {
            std::fprintf(stderr, "kestrin-screenshots: %s\n", e.what());
            return 1;
        }
    }
    return 0;
}
