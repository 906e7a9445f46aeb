/*
 * Turns command-line arguments into a CartOptions, refuses combinations that make no sense, and
 * puts the clock options on a clock. OptionReader yields a name and, on request, its value;
 * take_cart_option stores them and notes the name in the given list. check_cart_options works from
 * that list, so it belongs after the last option is taken. apply_clock_options then changes a
 * clock and status that the caller owns.
 */
#include "cart_options.h"

#include <algorithm>

#include "calendar.h"
#include "cart_title.h"
#include "clock_datetime.h"

namespace chip_model {

namespace {

// take_cart_option finds a chip by comparing its value with chip_kind_name of each entry. A new
// kind needs an entry here, a name in that switch and a mention in the refusal text.
const ChipKind CHIP_KINDS[] = {ChipKind::Project, ChipKind::Mgba, ChipKind::None, ChipKind::Translated};

bool is_clock_option(const std::string &name)
{
    return name == "--datetime" || name == "--dead-battery" || name == "--12-hour";
}

}  // namespace

const char *chip_kind_name(ChipKind kind)
{
    switch (kind) {
    case ChipKind::Project:
        return "project";
    case ChipKind::Mgba:
        return "mgba";
    case ChipKind::None:
        return "none";
    case ChipKind::Translated:
        return "translated";
    }
    return "?";
}

bool is_cart_option(const std::string &name)
{
    return cart_option_takes_value(name) || name == "--dead-battery" || name == "--12-hour" ||
           name == "--no-cart";
}

bool cart_option_takes_value(const std::string &name)
{
    return name == "--title" || name == "--datetime" || name == "--chip";
}

// A value's refusal names the option it came with: the reasons are the
// title's and the calendar's, which the state file's reader gives too.
static bool refused_as(const std::string &name, std::string *error)
{
    *error = name + ": " + *error;
    return false;
}

// A title, date-time or chip is stored only after it parses, so a refused one leaves the options
// as they were. When an option is repeated the last value holds. The options without a value
// ignore the argument; OptionReader::no_value is what refuses one.
bool take_cart_option(const std::string &name, const std::string &value, CartOptions *options,
                      std::string *error)
{
    if (name == "--title") {
        CartTitle title;
        if (!parse_title(value, &title, error))
            return refused_as(name, error);
        options->title = title;
    } else if (name == "--datetime") {
        ClockCount count;
        if (!parse_datetime(value, &count, error))
            return refused_as(name, error);
        options->datetime = count;
    } else if (name == "--chip") {
        const auto *found = std::find_if(std::begin(CHIP_KINDS), std::end(CHIP_KINDS),
                                         [&](ChipKind k) { return value == chip_kind_name(k); });
        if (found == std::end(CHIP_KINDS)) {
            *error = "--chip takes project, mgba, none or translated, not \"" + value + "\"";
            return false;
        }
        options->chip = *found;
    } else if (name == "--dead-battery") {
        options->dead_battery = true;
    } else if (name == "--12-hour") {
        options->twelve_hour = true;
    } else if (name == "--no-cart") {
        options->no_cart = true;
    } else {
        *error = "\"" + name + "\" is not a cartridge option";
        return false;
    }
    // Reached only when the option was accepted. A repeated name keeps its first place, which
    // decides the option a later refusal names.
    if (std::find(options->given.begin(), options->given.end(), name) == options->given.end())
        options->given.push_back(name);
    return true;
}

bool check_cart_options(const CartOptions &options, const std::vector<std::string> &tool_clock_options,
                        bool clock_kept_elsewhere, std::string *error)
{
    std::vector<std::string> named = options.given;
    named.insert(named.end(), tool_clock_options.begin(), tool_clock_options.end());
    // An empty slot has no title, chip or clock: such options would set nothing.
    if (options.no_cart) {
        // The first name other than --no-cart is refused, whichever it is, and
        // clock_kept_elsewhere makes no difference here.
        for (const std::string &name : named) {
            if (name == "--no-cart")
                continue;
            *error = name == "--chip" ? "--no-cart is an empty slot, with no chip for --chip to choose"
                                      : "--no-cart is an empty slot, with no title or clock for " + name + " to set";
            return false;
        }
    }
    // Nor has a cartridge without a clock a clock, unless the options go to
    // a clock kept elsewhere.
    if (options.chip == ChipKind::None && !clock_kept_elsewhere) {
        // A title passes, since a cartridge without a clock still has one.
        for (const std::string &name : named) {
            if (is_clock_option(name) ||
                std::find(tool_clock_options.begin(), tool_clock_options.end(), name) != tool_clock_options.end()) {
                *error = "--chip none is a cartridge without a clock, with no clock for " + name + " to set";
                return false;
            }
        }
    }
    return true;
}

// at_ starts at 0 and is raised before it is read, so the program's own name is skipped.
bool OptionReader::next()
{
    if (++at_ >= argc_)
        return false;
    name_ = argv_[at_];
    has_joined_ = false;
    const size_t eq = name_.find('=');
    // Only arguments that begin with "--" are split, so a plain a=b stays whole. "--title=a=b"
    // gives the value "a=b", and "--title=" gives an empty value, not a missing one.
    if (name_.rfind("--", 0) == 0 && eq != std::string::npos) {
        joined_ = name_.substr(eq + 1);
        name_ = name_.substr(0, eq);
        has_joined_ = true;
    }
    return true;
}

// Without a joined value this steps on to the next argument, so call it once per option. That
// argument is taken even if it begins with "--".
bool OptionReader::value(std::string *out, std::string *error)
{
    if (has_joined_) {
        *out = joined_;
        return true;
    }
    if (at_ + 1 >= argc_) {
        *error = name_ + " needs a value";
        return false;
    }
    *out = argv_[++at_];
    return true;
}

bool OptionReader::no_value(std::string *error) const
{
    if (has_joined_) {
        *error = name_ + " takes no value";
        return false;
    }
    return true;
}

// The order matters: a dead battery replaces the whole status, so the 12-hour step must come after
// it to clear its bits in the result.
void apply_clock_options(const CartOptions &options, int64_t now_ms, ClockCount *clock, uint8_t *status)
{
    if (options.datetime) {
        *clock = *options.datetime;
        clock->at_ms = now_ms;
    }
    if (options.dead_battery) {
        // The battery-change state, unless a date and time were given too.
        *status = STATUS_BATTERY_CHANGED;
        // Count 0 is 2000-01-01 00:00:00, for which weekday_of gives 6.
        if (!options.datetime)
            *clock = ClockCount{0, calendar::weekday_of(0), now_ms};
    }
    if (options.twelve_hour) {
        *status &= (uint8_t)~STATUS_24H;
        // A working clock, unless the battery was just changed: that chip
        // is in 12-hour mode already, with its power flag.
        if (!options.dead_battery)
            *status &= (uint8_t)~STATUS_POWER;
    }
}

}  // namespace chip_model
