// kestrin-emu: runs Kestrin's multiboot image in mGBA with a virtual game
// cartridge in the slot, headless, from a key script.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "cart_options.h"
#include "cart_title.h"
#include "clock_datetime.h"
#include "emu_session.h"
#include "font_decoder.h"
#include "image_check.h"
#include "key_script.h"
#include "option_number.h"
#include "platform/bus_facts.h"

namespace {

// A std::string, not a literal, because the title length is joined in at start-up. The frame limit
// under --frames is typed out and has to follow MAX_RUN_FRAMES by hand.
const std::string USAGE =
    "usage: kestrin-emu --image FILE --font FILE [options]\n"
    "\n"
    "The cartridge in the slot (--title, --chip, --no-cart, --datetime, --dead-battery and\n"
    "--12-hour as kestrin-play takes them):\n"
    "  --title TEXT          " + std::to_string(CART_TITLE_LEN) +
    "-byte header title; C escapes such as \\n \\0 \\e \\xHH (default KESTRIN TEST);\n"
    "                        \\x takes at most two hex digits: \\x41BC is A, B, C\n"
    "  --chip KIND           project (the project's chip model, default), mgba (mGBA's clock),\n"
    "                        none (a cartridge without a clock), translated (the project's chip\n"
    "                        as an EZ-Flash Omega-like flash cart's clock: a write is kept only\n"
    "                        when chip select stays high long enough after its last bit)\n"
    "  --no-cart             an empty slot (open bus); with no title, chip or clock option\n"
    "  --datetime 'YYYY-MM-DD HH:MM:SS [W]'\n"
    "                        the clock's time; weekday W 0-6, by default that of the date,\n"
    "                        0 = Sunday (default: host local time now; with --demo\n"
    "                        2024-02-28 23:59:30)\n"
    "  --dead-battery        the clock as after a battery change: status 82 (power flag,\n"
    "                        12-hour mode, IntFE), 2000-01-01 00:00:00, weekday 6\n"
    "  --12-hour             a working clock in 12-hour mode\n"
    "  --datetime-bcd BYTES  the clock's record as 7 hex bytes, year first: 23,02,c5,03,12,00,00\n"
    "                        (project chip: every date-time read sends them as given, invalid\n"
    "                        digits included, until Kestrin writes the date and time; mgba:\n"
    "                        made a calendar time, a field past its range carried over)\n"
    "  --status HEX          status register (default 40; over --dead-battery and --12-hour)\n"
    "  --power-fail          set the power flag (bit 7) in the status register\n"
    "  --vba-bug-compat      mGBA's port mode in which data writes drive every pin (mgba chip)\n"
    "  --rom-at-port HEX     the ROM's halfword under the port's data register, which every\n"
    "                        read of the port gives on a cartridge without a clock (--chip none;\n"
    "                        default 0)\n"
    "\n"
    "The console:\n"
    "  --waitcnt HEX         start the image with this WAITCNT in force, as a loader may\n"
    "                        leave it (flash-cart menus often leave 4317; default: 0)\n"
    "\n"
    "The run:\n"
    "  --keys SCRIPT         keys held, e.g. 'START@10,SELECT@20+3,UP+RIGHT@30'\n"
    "                        (KEY@FRAME[+FRAMES], FRAMES 1 or more; keys A B SELECT START RIGHT\n"
    "                        LEFT UP DOWN R L)\n"
    "  --frames N            frames to run, up to 100000000 (default: 20 past the last key event)\n"
    "  --demo                a scripted tour: refresh twice, edit, save, refresh (its own keys\n"
    "                        and frames: no --keys or --frames)\n"
    "\n"
    "Output:\n"
    "  --text                print each new screen as text (30 x 20), with its frame; the\n"
    "                        placeholder glyph shows as \u25a1, a cell that matches no glyph as ?\n"
    "  --png DIR             write each new screen as DIR/frame-NNNNN.png\n"
    "  --bus-log             print every GPIO access: cycle, then e.g. GPIO_DATA write 5 (hex)\n"
    "  --busy                print each frame's busy cycles (start of work to VBlankIntrWait)\n"
    "  --mgba-log            let mGBA's warnings and errors through to standard error\n"
    "  --help                this text\n"
    "\n"
    "Exit status: 0; 1 when a file or directory cannot be used; 2 for a wrong option.\n";

// The demo: each step's key and what it does, on a cartridge with a clock.
// The captions say what the program is asked to do, not what the clock
// answers: that depends on the clock given (on the default one the first
// refresh shows the clock and the save reads back "Clock updated.").
struct DemoStep {
    // One key name as key_bit takes it, or "" for a step that presses nothing. Names joined by '+'
    // would not work here: key_bit knows single keys.
    const char *keys;
    const char *caption;
};
// The order matters, since the presses build on each other. From the default 2024-02-28, a
// Wednesday (3), the UPs make day 29, month 3, year 2025 and weekday 3 + 3 = 6; DOWN then takes
// hour 23 to 22. Changing DEMO_DATETIME or a step means working the captions out again.
const DemoStep DEMO[] = {
    {"", "Start screen"},
    {"START", "START: refresh (reads the title and the clock)"},
    {"START", "START: refresh again"},
    {"SELECT", "SELECT: the editor, loaded from the clock (not while it reports a power failure)"},
    {"UP", "UP: day + 1"},
    {"RIGHT", "RIGHT: month"},
    {"UP", "UP: month + 1"},
    {"RIGHT", "RIGHT: year"},
    {"UP", "UP: year + 1"},
    {"RIGHT", "RIGHT: weekday"}, {"UP", "UP: weekday + 1"}, {"UP", "UP: weekday + 1"}, {"UP", "UP: weekday 6, a Saturday as 29/03/2025 is"},
    {"RIGHT", "RIGHT: hour"},
    {"DOWN", "DOWN: hour - 1"},
    {"START", "START: save (writes the clock and reads it back)"},
    {"START", "START: refresh (what the clock holds now)"},
};
// A cartridge without a clock (--chip none) or an empty slot (--no-cart):
// the refreshes say that no clock answers, and SELECT opens no editor.
const DemoStep DEMO_WITHOUT_CLOCK[] = {
    {"", "Start screen"},
    {"START", "START: refresh (reads the title; no clock answers)"},
    {"START", "START: refresh again"},
    {"SELECT", "SELECT: no editor opens: there is no clock to load it from"},
};
// Has to stay above 1: each key is held for one frame, and the gap is what releases it before the
// next press, which for START may be the same key.
constexpr int DEMO_GAP = 30;  // frames between steps, about half a second
constexpr const char *DEMO_DATETIME = "2024-02-28 23:59:30";

// For errors in the command line. std::exit does not unwind the stack, so destructors of main's
// locals do not run.
[[noreturn]] void fail(const std::string &message)
{
    std::cerr << "kestrin-emu: " << message << "\n";
    std::exit(2);
}

constexpr int EXIT_CANNOT_RUN = 1;

// A file or directory the run cannot use: one line.
[[noreturn]] void fail_run(const std::string &message)
{
    std::cerr << "kestrin-emu: " << message << "\n";
    std::exit(EXIT_CANNOT_RUN);
}

// Reads the items from left to right into the record, year first. Only the range of a byte is
// checked, not its digits: 1A is no BCD number but passes, which lets a test hand the program an
// invalid date.
chip_model::DateTime parse_bcd_record(const std::string &text)
{
    chip_model::DateTime d{};
    size_t pos = 0;
    for (int i = 0; i < 7; ++i) {
        const size_t comma = text.find(',', pos);
        const std::string item = text.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
        uint64_t byte = 0;
        if (!emu::parse_number(item, 16, 0xFF, &byte))
            fail("--datetime-bcd takes 7 hex bytes separated by commas");
        d[i] = (uint8_t)byte;
        // The first six items need a comma after them; without this check a short list would go on
        // reading from the start of the text, because npos + 1 is 0.
        if (i < 6 && comma == std::string::npos)
            fail("--datetime-bcd takes 7 hex bytes separated by commas");
        pos = comma + 1;
    }
    return d;
}

// A row holds one char per cell. The placeholder cell is swapped for a box that takes several
// bytes but one column, so the right border still lines up.
void print_screen(const std::array<std::string, emu::TEXT_ROWS> &rows)
{
    std::cout << "+" << std::string(emu::TEXT_COLUMNS, '-') << "+\n";
    for (const std::string &row : rows) {
        std::string shown;
        for (char c : row) {
            const unsigned char u = (unsigned char)c;
            if (u == (unsigned char)emu::PLACEHOLDER_CELL)
                shown += "\u25a1";  // the console's placeholder box
            else
                shown += c;
        }
        std::cout << "|" << shown << "|\n";
    }
    std::cout << "+" << std::string(emu::TEXT_COLUMNS, '-') << "+\n";
}

}  // namespace

// Works in a fixed order: read the options, refuse combinations that make no sense, build the
// cartridge, build the key script, check the files, then run frame by frame. Wrong options
// therefore end with status 2 before a file is touched, and later failures end with status 1.
int main(int argc, char **argv)
{
    std::string image, font, keys_text, png_dir;
    chip_model::CartOptions cart_options;
    // This tool's own options that set the clock, as given: refused with
    // the cartridge's where there is no clock for them.
    std::vector<std::string> clock_options;
    // Rival of cart_options.datetime: whichever option is read later clears the other, so at most
    // one of the two is set after the loop.
    std::optional<chip_model::DateTime> bcd_record;
    emu::Cartridge cart;
    // -1 stands for no --frames, because 0 is a length the option accepts.
    long frames = -1;
    bool frames_given = false, keys_given = false;
    bool demo = false, text = false, bus_log = false, busy = false, power_fail = false;
    // -1 stands for no --status, because 0 is a valid register value.
    int status = -1;
    std::vector<emu::BusWrite> before_start;

    // "--name value" or "--name=value", as the player takes them.
    chip_model::OptionReader args(argc, argv);
    while (args.next()) {
        const std::string a = args.name();
        // Ends the program when the value is missing, so the branches below can use the result
        // without a check.
        auto value = [&]() -> std::string {
            std::string v, error;
            if (!args.value(&v, &error))
                fail(error);
            return v;
        };
        auto no_value = [&]() {
            std::string error;
            if (!args.no_value(&error))
                fail(error);
        };
        // Notes the option's name once, however often it is given, for check_cart_options after
        // the loop.
        auto clock_option = [&]() {
            if (std::find(clock_options.begin(), clock_options.end(), a) == clock_options.end())
                clock_options.push_back(a);
        };
        // The options shared with the player are taken first, so a name that is_cart_option
        // accepts never reaches the branches below.
        if (chip_model::is_cart_option(a)) {
            std::string v, error;
            if (chip_model::cart_option_takes_value(a))
                v = value();
            else
                no_value();
            if (!chip_model::take_cart_option(a, v, &cart_options, &error))
                fail(error);
            if (a == "--datetime")
                bcd_record.reset();  // the last of the two given sets the clock
        } else if (a == "--help" || a == "-h") {
            std::cout << USAGE;
            return 0;
        } else if (a == "--image") {
            image = value();
        } else if (a == "--font") {
            font = value();
        } else if (a == "--datetime-bcd") {
            bcd_record = parse_bcd_record(value());
            cart_options.datetime.reset();
            clock_option();
        } else if (a == "--status") {
            const std::string v = value();
            uint64_t byte = 0;
            if (!emu::parse_number(v, 16, 0xFF, &byte))
                fail("--status takes one hex byte, 0 to ff, not \"" + v + "\"");
            // Only remembered here. It is applied after the cartridge's options, so its place on
            // the command line does not matter.
            status = (int)byte;
            clock_option();
        } else if (a == "--power-fail") {
            no_value();
            power_fail = true;
            clock_option();
        } else if (a == "--vba-bug-compat") {
            no_value();
            cart.vba_bug_compat = true;
        } else if (a == "--rom-at-port" || a == "--waitcnt") {
            const std::string v = value();
            uint64_t n = 0;
            if (!emu::parse_number(v, 16, 0xFFFF, &n))
                fail(a + " takes a hex halfword, 0 to ffff, not \"" + v + "\"");
            const uint16_t halfword = (uint16_t)n;
            // Appended, not replaced: a second --waitcnt adds a second write behind the first.
            if (a == "--waitcnt")
                before_start.push_back(emu::BusWrite{WAITCNT_ADDRESS, halfword});
            else
                cart.rom_at_port = halfword;
        } else if (a == "--keys") {
            keys_text = value();
            keys_given = true;
        } else if (a == "--frames") {
            const std::string v = value();
            uint64_t n = 0;
            // The upper limit also makes the cast to long below fit where long has 32 bits.
            if (!emu::parse_number(v, 10, emu::MAX_RUN_FRAMES, &n))
                fail("--frames takes a number of frames from 0 to " + std::to_string(emu::MAX_RUN_FRAMES) +
                     ", not \"" + v + "\"");
            frames = (long)n;
            frames_given = true;
        } else if (a == "--demo") {
            no_value();
            demo = true;
        } else if (a == "--text") {
            no_value();
            text = true;
        } else if (a == "--png") {
            png_dir = value();
        } else if (a == "--bus-log") {
            no_value();
            bus_log = true;
        } else if (a == "--busy") {
            no_value();
            busy = true;
        } else if (a == "--mgba-log") {
            no_value();
            emu::show_emulator_warnings(true);
        } else {
            // rfind with position 0 tests only the start of the word: "-x" is called an unknown
            // option, "x" a stray argument.
            fail((a.rfind("-", 0) == 0 ? "unknown option \"" : "takes no arguments, only options; not \"") + a +
                 "\" (see --help)");
        }
    }
    std::string error;
    // An empty slot or a cartridge without a clock with options that would
    // set nothing: refused as the player refuses them.
    if (!chip_model::check_cart_options(cart_options, clock_options, false, &error))
        fail(error);
    // The demo is a script of its own: keys or a length of one's own would be ignored.
    if (demo && keys_given)
        fail("--demo plays its own key script; it takes no --keys");
    if (demo && frames_given)
        fail("--demo plays its own key script, which sets its frames; it takes no --frames");
    // Tested after the loop, so --help works without either file.
    if (image.empty() || font.empty())
        fail("--image and --font are required");

    // The cartridge: the chip model's options over the defaults (the host's
    // local time now, or the demo's fixed moment), then this tool's own.
    cart.present = !cart_options.no_cart;
    cart.title = cart_options.title ? *cart_options.title : chip_model::make_title("KESTRIN TEST");
    cart.chip = cart_options.chip;
    chip_model::ClockCount clock;
    if (demo) {
        // The demo clock: a fixed moment, so the tour reads the same each time.
        std::string ignored;
        // The result is not looked at, as the text is a constant: DEMO_DATETIME has to stay in the
        // form --datetime takes.
        chip_model::parse_datetime(DEMO_DATETIME, &clock, &ignored);
    } else {
        // Host local time now, from the reset on.
        struct timespec now;
        clock_gettime(CLOCK_REALTIME, &now);
        // Seconds to milliseconds; the fraction of a second in tv_nsec is dropped.
        clock = chip_model::local_count_at((int64_t)now.tv_sec * 1000);
    }
    clock.at_ms = 0;  // at the reset, in the emulated console's time
    // The status is settled in layers, and the order decides who wins: the Cartridge's default,
    // then the cartridge options, then --status, then the power flag. The flag is ORed in last, so
    // --status 40 with --power-fail gives c0.
    uint8_t status_register = cart.status;
    chip_model::apply_clock_options(cart_options, 0, &clock, &status_register);
    cart.status = status_register;
    // The cartridge gets either a raw record or a running clock, not both. datetime_as_read marks
    // the record as one to be sent unchanged, invalid digits included.
    if (bcd_record) {
        cart.datetime = bcd_record;
        cart.datetime_as_read = true;
    } else {
        cart.clock = clock;
    }
    if (status >= 0)
        cart.status = (uint8_t)status;
    if (power_fail)
        cart.status |= chip_model::STATUS_POWER;

    emu::KeyScript script;
    // Frame and text, in ascending order of frames; the run walks the list once from front to
    // back.
    std::vector<std::pair<uint64_t, std::string>> captions;
    if (demo) {
        // Without a clock in the slot the editor never opens: the tour ends
        // at the SELECT that would open it, and its captions say so.
        const bool clock_in_slot = cart.present && cart.chip != emu::Cartridge::Chip::None;
        // Steps fall at frames 30, 60, 90 and so on. The first START is pressed in frame 60 and
        // its caption belongs to the screen of frame 61.
        uint64_t frame = DEMO_GAP;
        // The table and its count are chosen by the same condition and have to stay a pair.
        const DemoStep *steps = clock_in_slot ? DEMO : DEMO_WITHOUT_CLOCK;
        const size_t count = clock_in_slot ? std::size(DEMO) : std::size(DEMO_WITHOUT_CLOCK);
        for (size_t n = 0; n < count; ++n) {
            const DemoStep &step = steps[n];
            if (*step.keys)
                script.push_back(emu::KeyEvent{emu::key_bit(step.keys), frame, 1});
            // The editor shows a key's effect in the frame after it.
            captions.emplace_back(*step.keys ? frame + 1 : frame, step.caption);
            frame += DEMO_GAP;
        }
        // The captions are printed only together with the screens, so the demo turns the text on
        // by itself.
        text = true;
    } else {
        // Without --keys the text is empty and gives an empty script. A malformed one is a wrong
        // option, so it is caught here and ends with status 2, not in the handler around the run.
        try {
            script = emu::parse_key_script(keys_text);
        } catch (const std::invalid_argument &e) {
            fail(e.what());
        }
    }
    // Counts from the event that ends last, which need not be the last one written. SELECT@20+3
    // ends at 23 and gives 43 frames; an empty script gives 20. The full demo's last press ends at
    // 511 and gives 531, which leaves room for its caption at 511.
    if (frames < 0) {
        uint64_t last = 0;
        for (const emu::KeyEvent &e : script)
            last = std::max(last, e.frame + e.duration);
        frames = (long)last + 20;
    }
    // The || stops at the first failure, so error describes the image if both files are bad.
    if (!emu::check_image_file(image, &error) || !emu::check_readable_file(font, "font", &error))
        fail_run(error);
    if (!png_dir.empty()) {
        // With an error_code the call reports failure instead of throwing, and a directory that
        // already exists is no error. Doing it before the run avoids emulating frames whose
        // pictures have nowhere to go.
        std::error_code ec;
        std::filesystem::create_directories(png_dir, ec);
        if (ec)
            fail_run("cannot make the directory " + png_dir + " (" + ec.message() + ")");
    }

    try {
        emu::Session session(image, cart, font, before_start);
        // Starts as empty rows, so the first screen with any cells differs from it and counts as
        // new.
        std::array<std::string, emu::TEXT_ROWS> shown{};
        size_t next_caption = 0;
        for (long f = 0; f < frames; ++f) {
            const uint16_t keys = emu::keys_at(script, (uint64_t)f);
            session.run_frame(keys);
            // printf here and std::cout below share standard output. Their lines keep their order
            // because the two streams are synchronised by default; turning that off would mix them
            // up. This and the bus log come before the skip of frame 0, so that frame is logged
            // too.
            if (busy)
                std::printf("frame %5ld keys %03x busy %7llu%s\n", f, keys,
                            (unsigned long long)session.last_frame_busy_cycles(),
                            session.last_frame_waited() ? "" : " (still busy)");
            if (bus_log) {
                for (const bus::BusAccess &b : session.gpio_accesses())
                    std::printf("%12llu %s\n", (unsigned long long)b.cycle, bus::access_name(b).c_str());
                // Emptied after printing, or the next frame would print the same accesses again.
                session.clear_gpio_accesses();
            }
            // The first frame is short: the picture above line 126 is not drawn yet.
            if (f == 0)
                continue;
            const auto rows = session.screen_text();
            const bool changed = rows != shown;
            // Matched by equality, and next_caption moves on only after a match. A caption at
            // frame 0 or past the end of the run would hold back itself and those behind it.
            const bool captioned = next_caption < captions.size() && captions[next_caption].first == (uint64_t)f;
            // The demo shows captioned frames only, changed or not, and passes over the changes
            // between them. Without the demo there are no captions, and a change alone decides.
            if (captioned || (!demo && changed)) {
                if (text) {
                    if (captioned)
                        std::cout << "\n" << captions[next_caption].second << " (frame " << f << ")\n";
                    else
                        std::cout << "\nFrame " << f << "\n";
                    print_screen(rows);
                }
                if (!png_dir.empty()) {
                    char name[32];
                    // Five digits at least, so names sort by frame up to 99999. The highest frame,
                    // 99999999, has eight and makes 19 characters, which fits the buffer.
                    std::snprintf(name, sizeof(name), "/frame-%05ld.png", f);
                    if (!session.write_png(png_dir + name))
                        fail_run("cannot write " + png_dir + name);
                }
                shown = rows;
            }
            if (captioned)
                ++next_caption;
        }
        if (!png_dir.empty() && text)
            std::cout << "\nScreens written to " << png_dir << "/\n";
    } catch (const std::exception &e) {
        // Whatever the session throws, at its creation or in a frame, becomes one line and status
        // 1.
        fail_run(e.what());
    }
    return 0;
}
