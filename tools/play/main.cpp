// kestrin-play: Kestrin's real image in the emulator, interactive, with a
// virtual game cartridge whose clock keeps time between runs. In a window
// when there is a display, else in the terminal.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "emu_session.h"
#include "font_decoder.h"
#include "frame_pacer.h"
#include "image_check.h"
#include "keys.h"
#include "options.h"
#include "sdl_window.h"
#include "state_store.h"
#include "terminal.h"
#include "virtual_cart.h"

namespace {

using play::VirtualCart;

constexpr int EXIT_USAGE = 2;
// Neither a window nor a terminal to show the screen on: `make run` then
// falls back to the headless demo.
constexpr int EXIT_NOWHERE_TO_SHOW = 3;
// Frames an Esc may stand alone before it counts as the Esc key rather than
// the start of a sequence whose rest is still on its way.
constexpr int LONE_ESC_FRAMES = 2;
constexpr int READ_CHUNK = 256;

bool read_font(const std::string &path, std::vector<uint8_t> *font)
{
    std::FILE *f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    uint8_t buf[READ_CHUNK];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        font->insert(font->end(), buf, buf + n);
    std::fclose(f);
    return true;
}

void say(const std::string &line)
{
    std::fprintf(stderr, "kestrin-play: %s\n", line.c_str());
}

// Frames at start-up whose screen is not drawn while part of it decodes as
// no glyph: the first frame catches the console's setup half done.
constexpr int START_UP_FRAMES = 30;

bool half_drawn(const emu::Session &session)
{
    if (session.frames() > START_UP_FRAMES)
        return false;
    for (const std::string &row : session.screen_text())
        if (row.find(emu::UNKNOWN_CELL) != std::string::npos)
            return true;
    return false;
}

std::string status_line(const VirtualCart &cart, bool no_cart)
{
    if (!cart.message().empty())
        return cart.message();
    if (no_cart)
        return "No cartridge in the slot.";
    return "Cartridge kept in " + cart.path();
}

int run_terminal(emu::Session &session, VirtualCart &cart, bool no_cart)
{
    play::RawTerminal terminal;
    std::string error;
    if (!terminal.enter(STDIN_FILENO, STDOUT_FILENO, &error)) {
        say(error);
        return EXIT_FAILURE;
    }
    play::TerminalScreen screen(play::locale_is_utf8());
    play::TerminalKeyDecoder decoder;
    play::HeldKeys held;
    play::FramePacer pacer;
    int esc_frames = 0;
    auto fit_screen = [&] {
        int columns = 0, lines = 0;
        if (terminal.size(&columns, &lines))
            screen.set_size(columns, lines);
        screen.force_repaint();
    };
    fit_screen();
    pacer.start();
    for (;;) {
        char buf[READ_CHUNK];
        const int n = terminal.read_available(buf, sizeof buf);
        if (n < 0)
            break;  // the terminal went away
        decoder.feed(buf, (size_t)n);
        if (n == 0 && decoder.waiting_on_escape()) {
            if (++esc_frames >= LONE_ESC_FRAMES)
                decoder.end_of_burst();
        } else {
            esc_frames = 0;
        }
        bool quit = false;
        play::TerminalKeyDecoder::Event e;
        while (decoder.next(&e)) {
            if (e.quit)
                quit = true;
            else
                held.press(e.key);
        }
        if (quit)
            break;

        // Start-up's frame samples no keys: a press waits for the loop's first.
        session.run_frame(session.frames() == 0 ? 0 : held.next_frame());
        cart.after_frame(session);

        if (play::RawTerminal::take_resized())
            fit_screen();
        if (!half_drawn(session)) {
            const std::string out = screen.update(session.screen_text(), status_line(cart, no_cart));
            if (!out.empty())
                terminal.write_text(out);
        }
        pacer.wait_next_frame();
    }
    terminal.leave();
    return EXIT_SUCCESS;
}

int run_window(play::SdlWindow &window, emu::Session &session, VirtualCart &cart, bool no_cart)
{
    std::fprintf(stderr, "Keys: %s\n", play::KEY_HELP);
    play::FramePacer pacer;
    pacer.start();
    // Said once on standard error and shown under the picture while it stands.
    std::string shown = status_line(cart, no_cart);
    say(shown);
    window.set_message(shown);
    // Start-up's frame samples no keys: presses wait in the window for the next.
    session.run_frame(0);
    cart.after_frame(session);
    pacer.wait_next_frame();
    uint16_t keys = 0;
    while (window.poll(&keys)) {
        session.run_frame(keys);
        cart.after_frame(session);
        const std::string now = status_line(cart, no_cart);
        if (now != shown) {  // a save failed, or went through again
            shown = now;
            say(shown);
            window.set_message(shown);
        }
        if (!half_drawn(session))
            window.show(session.pixels());
        pacer.wait_next_frame();
    }
    return EXIT_SUCCESS;
}

}  // namespace

int main(int argc, char **argv)
{
    play::Options options;
    std::string error;
    if (!play::parse_options(argc, argv, &options, &error)) {
        say(error);
        return EXIT_USAGE;
    }
    if (options.help) {
        std::fputs(play::usage_text().c_str(), stdout);
        return EXIT_SUCCESS;
    }

    // A state file that is not the player's is refused before anything
    // else, and never opened when it is a FIFO or a device.
    const bool state_given = !options.state_path.empty();
    if (!state_given)
        options.state_path = play::default_state_path();
    if (!play::check_state_path(options.state_path, &error)) {
        say((state_given ? "--state " : "") + error);
        return EXIT_USAGE;
    }

    // A run that keeps the cartridge replaces the file at each save: one
    // made read-only is refused, not replaced.
    if (!options.cart.no_cart && !options.trial && !play::check_state_writable(options.state_path, &error)) {
        say((state_given ? "--state " : "") + error);
        return EXIT_USAGE;
    }

    // Everything that can refuse the run comes before the state file is
    // touched: a run that does not start leaves it as it was.
    std::unique_ptr<play::SdlWindow> window;
    if (options.display == play::Display::Window ||
        (options.display == play::Display::Auto && play::display_named())) {
        window = std::make_unique<play::SdlWindow>();
        if (!window->open(&error)) {
            if (options.display == play::Display::Window) {
                say(error);
                return EXIT_NOWHERE_TO_SHOW;
            }
            window.reset();
            if (isatty(STDIN_FILENO))
                say(error + "; using this terminal");
        }
    }
    if (!window && !isatty(STDIN_FILENO)) {
        say(options.display == play::Display::Terminal
                ? "--terminal: standard input is not a terminal"
                : "no display for a window, and standard input is not a terminal");
        return EXIT_NOWHERE_TO_SHOW;
    }
    // The screen is drawn on standard output: never into a file or a pipe.
    if (!window && !isatty(STDOUT_FILENO)) {
        say("standard output is not a terminal, and the screen is drawn there: run the player with its output "
            "on the terminal (or with --window)");
        return EXIT_USAGE;
    }
    if (!emu::check_image_file(options.image_path, &error) ||
        !emu::check_readable_file(options.font_path, "font", &error)) {
        say(error);
        return EXIT_FAILURE;
    }
    // The font too, read whole: a file that is no font refuses the run
    // before the state file is touched.
    try {
        emu::FontDecoder::from_file(options.font_path);
    } catch (const std::exception &e) {
        say(e.what());
        return EXIT_FAILURE;
    }
    // A trial never writes the kept file, so it needs no lock on it.
    play::StateLock lock;
    if (!options.cart.no_cart && !options.trial) {
        play::make_default_folder(options.state_path);
        if (!lock.take(options.state_path, &error)) {
            say(error);
            return EXIT_FAILURE;
        }
    }

    VirtualCart cart(options, play::wall_ms(), &lock);
    // The window says its line itself; a trial's line is said once, at quit
    // in the terminal (it stands under the screen meanwhile).
    if (!cart.message().empty() && !window && !options.trial)
        say(cart.message());

    emu::show_emulator_warnings(false);
    std::unique_ptr<emu::Session> session;
    try {
        session = std::make_unique<emu::Session>(options.image_path, cart.cartridge(), options.font_path);
    } catch (const std::exception &e) {
        say(e.what());
        return EXIT_FAILURE;
    }

    if (window) {
        std::vector<uint8_t> font;
        if (read_font(options.font_path, &font))
            window->set_font(font);
    }
    const int rc = window ? run_window(*window, *session, cart, options.cart.no_cart)
                          : run_terminal(*session, cart, options.cart.no_cart);
    cart.save_now(*session);
    if (options.trial && !window)
        say(play::trial_line(options));
    // Said again at the end, where it is not lost among the screens.
    if (!cart.not_kept().empty()) {
        say("the clock was not kept: " + cart.not_kept());
        return EXIT_FAILURE;
    }
    return rc;
}
