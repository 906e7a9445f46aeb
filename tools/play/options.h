// The command line of kestrin-play.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cart_options.h"

namespace play {

enum class Display { Auto, Terminal, Window };

struct Options {
    // The cartridge options, the chip model's (cart_options.h), as both
    // tools take them.
    chip_model::CartOptions cart;
    std::string state_path;  // empty: the default place
    // The cartridge options given, in the order first given, but --chip
    // project, the default. Without --state they make a trial run: the kept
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
// What the player says of a trial run: under the screen, and once on
// standard error.
std::string trial_line(const Options &options);
// The image and the font of the build tree this was built in.
std::string default_image_path();
std::string default_font_path();

}  // namespace play
