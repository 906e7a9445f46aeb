// Keys for the player: what a terminal sends, turned into keypad presses.
//
// Terminal: arrows = pad, Enter = START, Backspace or Tab = SELECT, X = A,
// Z = B, A = L, S = R (the emulator's usual layout), Esc or Ctrl-C = quit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

#include "platform/key_bits.h"

namespace play {

extern const char *const KEY_HELP;

// Bytes from a terminal in raw mode, decoded into key presses. A lone Esc is
// told from the start of an escape sequence only by what follows it, so an
// Esc at the end of the input waits for more (or for end_of_burst()).
class TerminalKeyDecoder {
public:
    struct Event {
        uint16_t key = 0;  // one KEY_ bit, or 0 with quit
        bool quit = false;
    };

    void feed(const char *bytes, size_t n);
    // The next complete event; false when none is ready.
    bool next(Event *event);
    // No more bytes are coming soon: an Esc still waiting is a lone Esc.
    void end_of_burst();
    bool waiting_on_escape() const;

private:
    std::string buffer_;
    bool burst_over_ = false;
};

// Presses from a terminal come without releases. Kestrin acts on a press
// itself (the keys down now and not at its last sample, one sample a frame),
// so each is held for one frame, then released for one so that a second
// press of the same key is a new one. Presses that come faster than that
// wait in a queue; only past half a second of them are any dropped, so that
// a key left to auto-repeat faster than the queue drains stops soon after it
// is let go.
class HeldKeys {
public:
    static constexpr int HOLD_FRAMES = 1;
    static constexpr int RELEASE_FRAMES = 1;
    static constexpr size_t MAX_WAITING = 30 / (HOLD_FRAMES + RELEASE_FRAMES);  // half a second

    void press(uint16_t key);
    // The keys down during the next frame.
    uint16_t next_frame();
    bool idle() const { return current_ == 0 && gap_ == 0 && waiting_.empty(); }

private:
    std::deque<uint16_t> waiting_;
    uint16_t current_ = 0;
    int frames_left_ = 0;
    int gap_ = 0;
};

}  // namespace play
