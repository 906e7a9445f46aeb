// kestrin-emu: runs Kestrin's multiboot image in mGBA with a virtual game
// cartridge in the slot, headless, from a key script.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>

#include "cart_title.h"
#include "clock_datetime.h"
#include "emu_session.h"
#include "font_decoder.h"
#include "image_check.h"
#include "key_script.h"
#include "option_number.h"
#include "platform/bus_facts.h"

namespace {

const std::string USAGE =
    "usage: kestrin-emu --image FILE --font FILE [options]\n"
    "\n"
    "The cartridge in the slot:\n"
    "  --title TEXT          " + std::to_string(CART_TITLE_LEN) +
    "-byte header title; C escapes such as \\n \\0 \\e \\xHH (default KESTRIN TEST);\n"
    "                        \\x takes at most two hex digits: \\x41BC is A, B, C\n"
    "  --chip KIND           project (the project's chip model, default), mgba (mGBA's clock),\n"
    "                        none (a cartridge without a clock), translated (the project's chip\n"
    "                        as an EZ-Flash Omega-like flash cart's clock: a write is kept only\n"
    "                        when chip select stays high long enough after its last bit)\n"
    "  --no-cart             an empty slot (open bus)\n"
    "  --datetime TIME       'YYYY-MM-DD HH:MM:SS', the weekday that of the date (default: host\n"
    "                        local time now; with --demo 2024-02-28 23:59:30)\n"
    "  --datetime-bcd BYTES  the clock's record as 7 hex bytes, year first: 23,02,c5,03,12,00,00\n"
    "                        (project chip: every date-time read sends them as given, invalid\n"
    "                        digits included, until Kestrin writes the date and time; mgba:\n"
    "                        made a calendar time, a field past its range carried over)\n"
    "  --status HEX          status register (default 40)\n"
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
    "                        (KEY@FRAME[+FRAMES]; keys A B SELECT START RIGHT LEFT UP DOWN R L)\n"
    "  --frames N            frames to run (default: 20 past the last key event)\n"
    "  --demo                a scripted tour: refresh twice, edit, save, refresh\n"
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

// The demo: each step's key and what it does. The captions say what the
// program is asked to do, not what the clock answers: that depends on the
// cartridge given (on the default one the first refresh shows the clock and
// the save reads back "Clock updated.").
struct DemoStep {
    const char *keys;
    const char *caption;
};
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
constexpr int DEMO_GAP = 30;  // frames between steps, about half a second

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

chip_model::CartTitle parse_title(const std::string &text)
{
    chip_model::CartTitle title{};
    std::string error;
    if (!emu::parse_title(text, &title, &error))
        fail(error);
    return title;
}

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
        if (i < 6 && comma == std::string::npos)
            fail("--datetime-bcd takes 7 hex bytes separated by commas");
        pos = comma + 1;
    }
    return d;
}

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

int main(int argc, char **argv)
{
    std::string image, font, keys_text, png_dir;
    emu::Cartridge cart;
    cart.title = emu::make_title("KESTRIN TEST");
    long frames = -1;
    bool demo = false, text = false, bus_log = false, busy = false, power_fail = false;
    int status = -1;
    std::vector<emu::BusWrite> before_start;

    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc)
                fail(a + " needs a value");
            return argv[++i];
        };
        if (a == "--help" || a == "-h") {
            std::cout << USAGE;
            return 0;
        } else if (a == "--image") {
            image = value();
        } else if (a == "--font") {
            font = value();
        } else if (a == "--title") {
            cart.title = parse_title(value());
        } else if (a == "--chip") {
            const std::string kind = value();
            cart.translated_settle = 0;
            if (kind == "project") {
                cart.chip = emu::Cartridge::Chip::Project;
            } else if (kind == "mgba") {
                cart.chip = emu::Cartridge::Chip::Mgba;
            } else if (kind == "none") {
                cart.chip = emu::Cartridge::Chip::None;
            } else if (kind == "translated") {
                cart.chip = emu::Cartridge::Chip::Project;
                cart.translated_settle = chip_model::TRANSLATED_SETTLE_CYCLES;
            } else {
                fail("--chip is project, mgba, none or translated");
            }
        } else if (a == "--no-cart") {
            cart.present = false;
        } else if (a == "--datetime") {
            try {
                cart.datetime = emu::parse_datetime(value());
                cart.datetime_as_read = false;
            } catch (const std::invalid_argument &e) {
                fail(e.what());
            }
        } else if (a == "--datetime-bcd") {
            cart.datetime = parse_bcd_record(value());
            cart.datetime_as_read = true;
        } else if (a == "--status") {
            const std::string v = value();
            uint64_t byte = 0;
            if (!emu::parse_number(v, 16, 0xFF, &byte))
                fail("--status takes one hex byte, 0 to ff, not \"" + v + "\"");
            status = (int)byte;
        } else if (a == "--power-fail") {
            power_fail = true;
        } else if (a == "--vba-bug-compat") {
            cart.vba_bug_compat = true;
        } else if (a == "--rom-at-port" || a == "--waitcnt") {
            const std::string v = value();
            uint64_t n = 0;
            if (!emu::parse_number(v, 16, 0xFFFF, &n))
                fail(a + " takes a hex halfword, 0 to ffff, not \"" + v + "\"");
            const uint16_t halfword = (uint16_t)n;
            if (a == "--waitcnt")
                before_start.push_back(emu::BusWrite{WAITCNT_ADDRESS, halfword});
            else
                cart.rom_at_port = halfword;
        } else if (a == "--keys") {
            keys_text = value();
        } else if (a == "--frames") {
            const std::string v = value();
            uint64_t n = 0;
            if (!emu::parse_number(v, 10, emu::MAX_RUN_FRAMES, &n))
                fail("--frames takes a number of frames from 0 to " + std::to_string(emu::MAX_RUN_FRAMES) +
                     ", not \"" + v + "\"");
            frames = (long)n;
        } else if (a == "--demo") {
            demo = true;
        } else if (a == "--text") {
            text = true;
        } else if (a == "--png") {
            png_dir = value();
        } else if (a == "--bus-log") {
            bus_log = true;
        } else if (a == "--busy") {
            busy = true;
        } else if (a == "--mgba-log") {
            emu::show_emulator_warnings(true);
        } else {
            fail((a.rfind("-", 0) == 0 ? "unknown option \"" : "takes no arguments, only options; not \"") + a +
                 "\" (see --help)");
        }
    }
    if (image.empty() || font.empty())
        fail("--image and --font are required");
    if (status >= 0)
        cart.status = (uint8_t)status;
    if (power_fail)
        cart.status |= chip_model::STATUS_POWER;

    emu::KeyScript script;
    std::vector<std::pair<uint64_t, std::string>> captions;
    if (demo) {
        // The demo clock: a fixed moment, so the tour reads the same each time.
        if (!cart.datetime)
            cart.datetime = emu::parse_datetime("2024-02-28 23:59:30");
        uint64_t frame = DEMO_GAP;
        for (const DemoStep &step : DEMO) {
            if (*step.keys)
                script.push_back(emu::KeyEvent{emu::key_bit(step.keys), frame, 1});
            // The editor shows a key's effect in the frame after it.
            captions.emplace_back(*step.keys ? frame + 1 : frame, step.caption);
            frame += DEMO_GAP;
        }
        text = true;
    } else {
        try {
            script = emu::parse_key_script(keys_text);
        } catch (const std::invalid_argument &e) {
            fail(e.what());
        }
    }
    if (frames < 0) {
        uint64_t last = 0;
        for (const emu::KeyEvent &e : script)
            last = std::max(last, e.frame + e.duration);
        frames = (long)last + 20;
    }
    std::string error;
    if (!emu::check_image_file(image, &error) || !emu::check_readable_file(font, "font", &error))
        fail_run(error);
    if (!png_dir.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(png_dir, ec);
        if (ec)
            fail_run("cannot make the directory " + png_dir + " (" + ec.message() + ")");
    }

    try {
        emu::Session session(image, cart, font, before_start);
        std::array<std::string, emu::TEXT_ROWS> shown{};
        size_t next_caption = 0;
        for (long f = 0; f < frames; ++f) {
            const uint16_t keys = emu::keys_at(script, (uint64_t)f);
            session.run_frame(keys);
            if (busy)
                std::printf("frame %5ld keys %03x busy %7llu%s\n", f, keys,
                            (unsigned long long)session.last_frame_busy_cycles(),
                            session.last_frame_waited() ? "" : " (still busy)");
            if (bus_log) {
                for (const bus::BusAccess &b : session.gpio_accesses())
                    std::printf("%12llu %s\n", (unsigned long long)b.cycle, bus::access_name(b).c_str());
                session.clear_gpio_accesses();
            }
            // The first frame is short: the picture above line 126 is not drawn yet.
            if (f == 0)
                continue;
            const auto rows = session.screen_text();
            const bool changed = rows != shown;
            const bool captioned = next_caption < captions.size() && captions[next_caption].first == (uint64_t)f;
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
        fail_run(e.what());
    }
    return 0;
}
