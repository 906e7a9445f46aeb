// The command line of kestrin-play.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "clock_chip_model.h"

namespace play {

// Translated: the project's chip as an EZ-Flash Omega-like flash cart's clock.
enum class ChipKind { Project, Mgba, None, Translated };
enum class Display { Auto, Terminal, Window };

struct ClockSetting {
    int64_t seconds = 0;  // since 2000-01-01 00:00:00
    int weekday = 0;      // 0..6
};

struct Options {
    std::optional<chip_model::CartTitle> title;
    std::optional<ClockSetting> datetime;
    bool dead_battery = false;  // the state after a battery change
    bool twelve_hour = false;   // a working clock in 12-hour mode
    ChipKind chip = ChipKind::Project;
    bool no_cart = false;
    std::string state_path;  // empty: the default place
    // The options above that set the cartridge or its clock, in the order
    // first given. Without --state they make a trial run: the kept
    // cartridge is left as it is.
    std::vector<std::string> cart_options;
    bool trial = false;
    Display display = Display::Auto;
    std::string image_path;
    std::string font_path;
    bool help = false;
};

// Parses argv; on an error returns false with a one-line reason.
bool parse_options(int argc, const char *const *argv, Options *options, std::string *error);
std::string usage_text();
// What the player says at start and at quit of a trial run.
std::string trial_line(const Options &options);
// The image and the font of the build tree this was built in.
std::string default_image_path();
std::string default_font_path();

// A date-time text as the calendar takes it, with an optional weekday 0..6
// after it; without one the weekday of the date, counting 0 = Sunday.
bool parse_datetime(const std::string &text, ClockSetting *setting, std::string *error);

}  // namespace play
