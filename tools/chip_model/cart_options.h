// Test equipment: the virtual cartridge as a tool's command line gives it,
// --title, --datetime, --dead-battery, --12-hour, --chip and --no-cart. Both
// tools (kestrin-play and kestrin-emu) take them through this one parser and
// put them on a cartridge with this one function, so that a combination one
// tool refuses the other refuses in the same words, and a cartridge option
// means the same in both.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "clock_chip_model.h"

namespace chip_model {

struct CartOptions {
    std::optional<CartTitle> title;
    // Its at_ms is left 0: the date-time is set when the cartridge is made.
    std::optional<ClockCount> datetime;
    bool dead_battery = false;  // the clock as after a battery change
    bool twelve_hour = false;   // a working clock in 12-hour mode
    ChipKind chip = ChipKind::Project;
    bool no_cart = false;       // an empty slot
    // The options given, each once, in the order first given.
    std::vector<std::string> given;
};

// Whether a command line's option is one of the cartridge's, and whether it
// takes a value (--title, --datetime and --chip do).
bool is_cart_option(const std::string &name);
bool cart_option_takes_value(const std::string &name);

// Takes one cartridge option, with its value when it takes one. False with
// a one-line reason (a bad title, date-time or chip).
bool take_cart_option(const std::string &name, const std::string &value, CartOptions *options,
                      std::string *error);

// Refuses what no cartridge has, in one line: an empty slot (--no-cart) with
// a title, a chip or a clock option, and a cartridge without a clock
// (--chip none) with a clock option. The clock options are --datetime,
// --dead-battery, --12-hour and `tool_clock_options`, a tool's own that set
// the clock, as given. With `clock_kept_elsewhere` the clock options go to a
// clock kept apart from the slot (the player's --state file), which --chip
// none leaves to be set.
bool check_cart_options(const CartOptions &options, const std::vector<std::string> &tool_clock_options,
                        bool clock_kept_elsewhere, std::string *error);

// The clock options over a clock and its status, as a real chip would show
// them together: --datetime sets the count from now_ms; --dead-battery is
// the chip after a battery change (status 0x82, 2000-01-01 00:00:00, a
// Saturday, unless --datetime gives the date and time), which with --12-hour
// is the same chip, in 12-hour mode already; --12-hour alone is a working
// clock (power flag clear) in 12-hour mode.
void apply_clock_options(const CartOptions &options, int64_t now_ms, ClockCount *clock, uint8_t *status);

// "project", "mgba", "none", "translated": as --chip takes it.
const char *chip_kind_name(ChipKind kind);

// A command line read an option at a time, as both tools read theirs, the
// cartridge's among them: "--name value" or "--name=value".
class OptionReader {
public:
    OptionReader(int argc, const char *const *argv) : argc_(argc), argv_(argv) {}
    // On to the next argument, false past the last. An argument "--name=value"
    // is split at its first '='.
    bool next();
    // The argument, or the name before its '='.
    const std::string &name() const { return name_; }
    // The option's value: what followed its '=', else the next argument.
    // False with "NAME needs a value" when there is none.
    bool value(std::string *out, std::string *error);
    // False with "NAME takes no value" when one followed an '='.
    bool no_value(std::string *error) const;

private:
    int argc_;
    const char *const *argv_;
    int at_ = 0;
    std::string name_, joined_;
    bool has_joined_ = false;
};

}  // namespace chip_model
