/*
 * Turns the command line into an Options and builds the texts the player prints about its options.
 * The parser walks the arguments once, hands cartridge options to chip_model and takes the
 * player's own itself, then works out from the names given whether the run is a trial. That step
 * reads an empty state path as "no --state", so the caller may fill in the default path only after
 * parsing. The trial line is built later from the list of names the parser left in the Options.
 */
#include "options.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#ifndef KESTRIN_PLAY_IMAGE
// The build can define this path itself. The fallback is relative, so it is found only when the
// player runs from the top of the tree.
#define KESTRIN_PLAY_IMAGE "build/kestrin.mb.gba"
#endif
#ifndef KESTRIN_PLAY_FONT
#define KESTRIN_PLAY_FONT "build/host/kestrin-font.bin"
#endif

namespace play {

std::string default_image_path()
{
    return KESTRIN_PLAY_IMAGE;
}

std::string default_font_path()
{
    return KESTRIN_PLAY_FONT;
}

// This text is kept by hand, so a change to the parser's options, the key layout or main's exit
// codes (2 for usage, 3 for nowhere to show the screen) has to be repeated here. Only the title
// length follows its constant.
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
           "                       (power flag, 12-hour mode), 2000-01-01 00:00:00,\n"
           "                       weekday 6\n"
           "  --12-hour            a working clock in 12-hour mode\n"
           "  --chip project|mgba|none|translated\n"
           "                       the clock chip model on the bus (default: project;\n"
           "                       mgba's starts from the kept clock and ignores writes;\n"
           "                       none: a cartridge without a clock; translated: the\n"
           "                       project's as an EZ-Flash Omega-like flash cart's\n"
           "                       clock, which loses a write unless chip select stays\n"
           "                       high long enough after its last bit)\n"
           "  --no-cart            an empty cartridge slot (no --title, --chip or clock\n"
           "                       option with it)\n"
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
           "What is kept: the cartridge in the state file, and every change Kestrin\n"
           "makes to its clock, saved at once. A run with none of --title, --datetime,\n"
           "--dead-battery, --12-hour, --chip (but project) and --no-cart plays\n"
           "that cartridge. With any of them and no --state the run is a trial: the\n"
           "kept cartridge with the options over it, never saved, so the kept file\n"
           "stays as it was. With --state FILE they start or change the cartridge in\n"
           "FILE: the title, the clock and its status are kept there; the chip and\n"
           "an empty slot are not (give them again each run).\n"
           "\n"
           "FILE must be a kestrin-play state file, an empty file, or a new name in\n"
           "a folder that exists; anything else, or a FILE that is read-only, is\n"
           "refused and left as it is. When FILE is a symbolic link, the file it\n"
           "names is replaced and the link stays. The file itself is locked for the\n"
           "run, whatever name it is given: a second player on it refuses to start.\n"
           "\n"
           "There is no cartridge swap: to rehearse one, quit and start again with\n"
           "another --title, or with --no-cart.\n"
           "\n"
           "Exit status: 0; 1 when the clock could not be kept or the run could not\n"
           "start; 2 for a wrong option, a FILE that is not a state file or is\n"
           "read-only, or an output that is not a terminal; 3 when there is neither\n"
           "a window nor a terminal to show the screen on.\n";
}

bool parse_options(int argc, const char *const *argv, Options *options, std::string *error)
{
    // Everything is gathered in a local copy and assigned to the caller's Options at the very end,
    // so a refused command line leaves those as they were.
    Options o;
    o.image_path = default_image_path();
    o.font_path = default_font_path();
    // "--name value" or "--name=value", as kestrin-emu takes them.
    chip_model::OptionReader args(argc, argv);
    while (args.next()) {
        const std::string arg = args.name();
        auto take_value = [&](std::string *out) { return args.value(out, error); };
        auto no_value = [&]() { return args.no_value(error); };
        std::string v;
        if (chip_model::is_cart_option(arg)) {
            // Just one of the two lambdas runs: an option with a value reads it into v, a flag
            // checks that it has none and leaves v empty. Either one failing ends the parse.
            if (chip_model::cart_option_takes_value(arg) ? !take_value(&v) : !no_value())
                return false;
            // Nothing in this function adds to o.cart.given, which the loop after the parse reads
            // to learn the names of the cartridge options.
            if (!chip_model::take_cart_option(arg, v, &o.cart, error))
                return false;
        } else if (arg == "--state") {
            if (!take_value(&o.state_path))
                return false;
            // An empty path means "no --state" to the trial test below and to main. Let through,
            // an empty name given with --title would turn the run into a trial instead of keeping
            // the title.
            if (o.state_path.empty()) {
                *error = "--state needs a file name";
                return false;
            }
        } else if (arg == "--terminal" || arg == "--window") {
            if (!no_value())
                return false;
            const Display d = arg == "--terminal" ? Display::Terminal : Display::Window;
            // Auto means that neither flag was seen yet. Repeating the same flag is harmless; the
            // other one is refused in either order.
            if (o.display != Display::Auto && o.display != d) {
                *error = "--terminal and --window exclude each other";
                return false;
            }
            o.display = d;
        } else if (arg == "--image") {
            // Only the path is taken here; main checks the image and font files before it touches
            // the state file.
            if (!take_value(&o.image_path))
                return false;
        } else if (arg == "--font") {
            if (!take_value(&o.font_path))
                return false;
        } else if (arg == "--help" || arg == "-h") {
            // The parse goes on after this, so an unknown option later on the line is still an
            // error and the help text is not printed.
            o.help = true;
        } else {
            *error = (arg.rfind("-", 0) == 0 ? "unknown option \"" : "takes no arguments, only options; not \"") +
                     arg + "\" (see --help)";
            return false;
        }
    }
    // The default chip is no trial.
    for (const std::string &name : o.cart.given)
        if (name != "--chip" || o.cart.chip != chip_model::ChipKind::Project)
            o.cart_options.push_back(name);
    // With --title alone the run is a trial; with --title and --state it is not, and the title is
    // kept in that file. --chip project alone leaves cart_options empty, so the kept cartridge is
    // played. The chip compared above is the one that stands after the whole line is read.
    o.trial = !o.cart_options.empty() && o.state_path.empty();
    // Options that would set nothing, refused as kestrin-emu refuses them;
    // with --state FILE the clock options set the clock kept there.
    if (!chip_model::check_cart_options(o.cart, {}, !o.trial, error))
        return false;
    *options = o;
    return true;
}

// Expects the Options of a trial, whose cart_options holds at least one name; with none, the line
// would name nothing before its semicolon. The names are listed without their values.
std::string trial_line(const Options &options)
{
    // The chip and an empty slot are this run's alone: no file keeps them.
    // At most one of the two is given, since --no-cart refuses --chip.
    std::string given, keepable, never;
    // Counted only to choose between "it" and "them" at the end of the line.
    int keepable_count = 0;
    for (const std::string &name : options.cart_options) {
        given += (given.empty() ? "" : " ") + name;
        // The name is assigned, not appended, so never has room for one option only. Should a
        // further option that no file keeps be added, this has to become a list like keepable.
        if (name == "--chip" || name == "--no-cart") {
            never = name;
        } else {
            keepable += (keepable.empty() ? "" : " ") + name;
            ++keepable_count;
        }
    }
    const std::string line = "trial cartridge, not kept: " + given + "; ";
    // --title with --12-hour ends in "--state FILE keeps them", --title alone in "keeps it".
    if (never.empty())
        return line + "--state FILE keeps " + (keepable_count > 1 ? "them" : "it");
    // Reached with --no-cart alone, for example, where pointing to --state would promise something
    // a file cannot keep.
    if (keepable.empty())
        return line + "nothing keeps it: give it again each run";
    // Both kinds were given: --title with --chip mgba ends in "--state FILE keeps --title, nothing
    // keeps --chip".
    return line + "--state FILE keeps " + keepable + ", nothing keeps " + never;
}

}  // namespace play
