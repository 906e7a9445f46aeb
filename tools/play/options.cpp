#include "options.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "calendar.h"
#include "cart_title.h"

#ifndef KESTRIN_PLAY_IMAGE
#define KESTRIN_PLAY_IMAGE "build/kestrin.mb.gba"
#endif
#ifndef KESTRIN_PLAY_FONT
#define KESTRIN_PLAY_FONT "build/host/kestrin-font.bin"
#endif

namespace play {

bool parse_datetime(const std::string &text, ClockSetting *setting, std::string *error)
{
    calendar::Moment moment;
    int weekday = -1;
    if (!calendar::parse_datetime(text, &moment, error, &weekday))
        return false;
    setting->seconds = calendar::seconds_since_2000(moment);
    setting->weekday = weekday >= 0 ? weekday : calendar::weekday_of(setting->seconds);
    return true;
}

std::string default_image_path()
{
    return KESTRIN_PLAY_IMAGE;
}

std::string default_font_path()
{
    return KESTRIN_PLAY_FONT;
}

std::string usage_text()
{
    return "usage: kestrin-play [options]\n"
           "Runs Kestrin in the emulator with a virtual game cartridge whose clock\n"
           "keeps time between runs.\n"
           "\n"
           "  --title TEXT         cartridge title, up to " + std::to_string(CART_TITLE_LEN) +
           " bytes; C escapes allowed\n"
           "                       (\\x00 \\n \\\\ ...); shorter titles are padded with 0;\n"
           "                       \\x takes at most two hex digits (\\x41BC is A, B, C)\n"
           "  --datetime 'YYYY-MM-DD HH:MM:SS [W]'\n"
           "                       set the cartridge clock (weekday W 0-6; default:\n"
           "                       that of the date, 0 = Sunday)\n"
           "  --dead-battery       the clock as after a battery change: status 0x82\n"
           "                       (power flag, 12-hour mode), 2000-01-01 00:00:00\n"
           "  --12-hour            a working clock in 12-hour mode\n"
           "  --chip project|mgba|none|translated\n"
           "                       the clock chip model on the bus (default: project;\n"
           "                       mgba's starts from the kept clock and ignores writes;\n"
           "                       none: a cartridge without a clock; translated: the\n"
           "                       project's as an EZ-Flash Omega-like flash cart's\n"
           "                       clock, which loses a write unless chip select stays\n"
           "                       high long enough after its last bit)\n"
           "  --no-cart            an empty cartridge slot\n"
           "  --state FILE         the state file (default:\n"
           "                       $XDG_DATA_HOME/kestrin/cart.state, else\n"
           "                       ~/.local/share/kestrin/cart.state)\n"
           "  --terminal           draw in this terminal\n"
           "  --window             open a window (needs a display)\n"
           "  --image FILE         the program image (default: the one this build made,\n"
           "                       build/kestrin.mb.gba in its tree)\n"
           "  --font FILE          the console font (default: the one this build made,\n"
           "                       build/host/kestrin-font.bin in its tree)\n"
           "  --help               this text\n"
           "\n"
           "Keys: arrows = pad, Enter = START, Backspace or Tab = SELECT,\n"
           "X = A, Z = B, A = L, S = R, Esc or Ctrl-C = quit.\n"
           "\n"
           "What is kept: the cartridge in the state file, and what Kestrin writes\n"
           "to its clock, saved at once. A run with none of --title, --datetime,\n"
           "--dead-battery, --12-hour, --chip (but project) and --no-cart plays\n"
           "that cartridge. With any of them and no --state the run is a trial: the\n"
           "kept cartridge with the options over it, never saved, so the kept file\n"
           "stays as it was. With --state FILE they start or change the cartridge in\n"
           "FILE: the title, the clock and its status are kept there; the chip and\n"
           "an empty slot are not (give them again each run).\n"
           "\n"
           "FILE must be a kestrin-play state file, an empty file, or a new name in\n"
           "a folder that exists; anything else is refused and left as it is. When\n"
           "FILE is a symbolic link, the file it names is replaced and the link\n"
           "stays. The file itself is locked for the run, whatever name it is given:\n"
           "a second player on it refuses to start.\n"
           "\n"
           "Exit status: 0; 1 when the clock could not be kept or the run could not\n"
           "start; 2 for a wrong option or a FILE that is not a state file; 3 when\n"
           "there is neither a window nor a terminal to show the screen on.\n";
}

bool parse_options(int argc, const char *const *argv, Options *options, std::string *error)
{
    Options o;
    o.image_path = default_image_path();
    o.font_path = default_font_path();
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        std::string value;
        bool has_value = false;
        const size_t eq = arg.find('=');
        if (arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
            has_value = true;
        }
        auto take_value = [&](std::string *out) {
            if (has_value) {
                *out = value;
                return true;
            }
            if (i + 1 >= argc) {
                *error = arg + " needs a value";
                return false;
            }
            *out = argv[++i];
            return true;
        };
        auto no_value = [&]() {
            if (has_value) {
                *error = arg + " takes no value";
                return false;
            }
            return true;
        };
        std::string v;
        if (arg == "--title" || arg == "--datetime" || arg == "--dead-battery" || arg == "--12-hour" ||
            arg == "--chip" || arg == "--no-cart") {
            if (std::find(o.cart_options.begin(), o.cart_options.end(), arg) == o.cart_options.end())
                o.cart_options.push_back(arg);
        }
        if (arg == "--title") {
            chip_model::CartTitle t;
            if (!take_value(&v) || !emu::parse_title(v, &t, error))
                return false;
            o.title = t;
        } else if (arg == "--datetime") {
            ClockSetting c;
            if (!take_value(&v) || !parse_datetime(v, &c, error))
                return false;
            o.datetime = c;
        } else if (arg == "--dead-battery") {
            if (!no_value())
                return false;
            o.dead_battery = true;
        } else if (arg == "--12-hour") {
            if (!no_value())
                return false;
            o.twelve_hour = true;
        } else if (arg == "--chip") {
            if (!take_value(&v))
                return false;
            if (v == "project") {
                o.chip = ChipKind::Project;
            } else if (v == "mgba") {
                o.chip = ChipKind::Mgba;
            } else if (v == "none") {
                o.chip = ChipKind::None;
            } else if (v == "translated") {
                o.chip = ChipKind::Translated;
            } else {
                *error = "--chip takes project, mgba, none or translated, not \"" + v + "\"";
                return false;
            }
        } else if (arg == "--no-cart") {
            if (!no_value())
                return false;
            o.no_cart = true;
        } else if (arg == "--state") {
            if (!take_value(&o.state_path))
                return false;
            if (o.state_path.empty()) {
                *error = "--state needs a file name";
                return false;
            }
        } else if (arg == "--terminal" || arg == "--window") {
            if (!no_value())
                return false;
            const Display d = arg == "--terminal" ? Display::Terminal : Display::Window;
            if (o.display != Display::Auto && o.display != d) {
                *error = "--terminal and --window exclude each other";
                return false;
            }
            o.display = d;
        } else if (arg == "--image") {
            if (!take_value(&o.image_path))
                return false;
        } else if (arg == "--font") {
            if (!take_value(&o.font_path))
                return false;
        } else if (arg == "--help" || arg == "-h") {
            o.help = true;
        } else {
            *error = (arg.rfind("-", 0) == 0 ? "unknown option \"" : "takes no arguments, only options; not \"") +
                     arg + "\" (see --help)";
            return false;
        }
    }
    // The default chip is no trial.
    if (o.chip == ChipKind::Project)
        o.cart_options.erase(std::remove(o.cart_options.begin(), o.cart_options.end(), "--chip"),
                             o.cart_options.end());
    // An empty slot has no title or clock: such options would set nothing.
    if (o.no_cart) {
        for (const std::string &name : o.cart_options) {
            if (name != "--no-cart" && name != "--chip") {
                *error = "--no-cart is an empty slot, with no title or clock for " + name + " to set";
                return false;
            }
        }
    }
    o.trial = !o.cart_options.empty() && o.state_path.empty();
    // Nor has a cartridge without a clock, unless the options go to the
    // clock kept in a state file.
    if (o.chip == ChipKind::None && o.trial) {
        for (const std::string &name : o.cart_options) {
            if (name == "--datetime" || name == "--dead-battery" || name == "--12-hour") {
                *error = "--chip none is a cartridge without a clock, with no clock for " + name +
                         " to set (with --state FILE it sets the clock kept there)";
                return false;
            }
        }
    }
    *options = o;
    return true;
}

std::string trial_line(const Options &options)
{
    // The chip and an empty slot are this run's alone: no file keeps them.
    std::string given, keepable, never;
    int never_count = 0;
    for (const std::string &name : options.cart_options) {
        given += (given.empty() ? "" : " ") + name;
        const bool never_kept = name == "--chip" || name == "--no-cart";
        std::string &list = never_kept ? never : keepable;
        list += (list.empty() ? "" : " ") + name;
        never_count += never_kept ? 1 : 0;
    }
    const std::string line = "trial cartridge, not kept: " + given + "; ";
    const int keepable_count = (int)options.cart_options.size() - never_count;
    if (never_count == 0)
        return line + "--state FILE keeps " + (keepable_count > 1 ? "them" : "it");
    if (keepable_count == 0)
        return line + "nothing keeps " + (never_count > 1 ? "them: give them" : "it: give it") + " again each run";
    return line + "--state FILE keeps " + keepable + ", nothing keeps " + never;
}

}  // namespace play
