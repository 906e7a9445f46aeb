// Test equipment: Kestrin's DS image in DeSmuME (Debian's desmume-cli 0.9.11)
// on a virtual X display of its own, with a GBA cartridge image in slot 2 or
// none, the host's clock faked, keys pressed and both screens read as text.
//
// - The display: Xvfb picks a free number itself (-displayfd); a start that
//   fails is tried again, nothing else is.
// - The clock: DeSmuME's DS clock is the host's local time, so the emulator
//   runs under libfaketime, started at the given time (it runs on from
//   there), with TZ=UTC; the monotonic clock stays real, for the frame pace.
// - Keys: START, A, B and the pad through the window's keyboard (Enter, X, Z,
//   the arrows, with xdotool); SELECT, which no keyboard key reaches in
//   desmume-cli, as button 5 of a virtual joystick: a named pipe that SDL
//   reads js_event records from (virtual_pad.c makes it pass for a joystick);
//   SDL numbers the device it is given before any it finds, so the pipe is
//   joystick 0 even beside a real one.
// - Screens: the window captured with ImageMagick's import (256 x 384, the
//   top screen above the bottom one); each screen's 30 x 20 grid, its cell
//   (0, 0) at pixel (8, 16), decoded against the build's font
//   (emu::FontDecoder: most frequent colour is the paper).
// Every wait has a deadline; the emulator and the display are killed, and the
// session's folder (the emulator's home and working folder) removed, when the
// session ends; both die with the test process if it dies first, and the
// folder of a killed test stays in the build tree.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "screens.h"

namespace ds_e2e {

// Thrown when the emulator or its display cannot be started or used.
class SessionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What the session runs: the paths come from the build (ds_e2e_paths.h).
struct Equipment {
    std::string desmume, xvfb, xdotool, import, faketime_library, pad_library, font;
    std::string sessions;  // where each session makes its folder
};
// The build's equipment.
Equipment built_equipment();

struct Options {
    std::string nds;                            // the DS image
    std::optional<std::vector<uint8_t>> slot2;  // the GBA cartridge's ROM; none: an empty slot 2
    std::string fake_time;                      // "YYYY-MM-DD hh:mm:ss", the host's time at the start
};

struct Screens {
    screens::Screen top, bottom;
};

enum class Key { START, A, B, UP, DOWN, LEFT, RIGHT, SELECT };

class DesmumeSession {
public:
    DesmumeSession(const Equipment &equipment, const Options &options);
    ~DesmumeSession();
    DesmumeSession(const DesmumeSession &) = delete;
    DesmumeSession &operator=(const DesmumeSession &) = delete;

    // Both screens as they are now.
    Screens capture();
    // Captures until `done` holds for a capture, and returns that capture;
    // std::nullopt when the deadline passes first (the last capture in
    // `last`).
    std::optional<Screens> wait_for(const std::function<bool(const Screens &)> &done,
                                    std::chrono::milliseconds deadline, Screens *last = nullptr);

    void press(Key key);
    void release(Key key);
    // Whether the emulator has taken every event written to the virtual
    // joystick (SDL reads them at its next event poll), waiting up to the
    // deadline.
    bool pad_events_taken(std::chrono::milliseconds deadline);

    // The emulator's output so far, for failure messages.
    std::string log() const;

private:
    void start_display();
    void start_emulator(const Options &options);
    void find_window(std::chrono::milliseconds deadline);
    void keyboard(const char *action, Key key);
    void pad_button(int button, bool down);
    void stop(pid_t &pid);
    // Kills what the session started and removes its folder.
    void end();

    Equipment equipment_;
    std::string folder_;
    std::string display_;
    std::string window_;
    std::string pad_path_;
    int pad_fd_ = -1;
    pid_t xvfb_ = -1;
    pid_t desmume_ = -1;
};

}  // namespace ds_e2e
