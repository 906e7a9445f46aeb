/*
 * Turns raw terminal bytes into key and quit events, and spreads key presses over frames. The
 * decoder buffers what it is fed, and next() takes one event at a time off the front, keeping an
 * unfinished escape sequence for later bytes. The caller passes each key to HeldKeys, which hands
 * out one key mask per frame.
 */
#include "keys.h"

namespace play {

namespace {

constexpr char ESC = 0x1B;
constexpr char CTRL_C = 0x03;
constexpr char BACKSPACE = 0x7F;
constexpr char CTRL_H = 0x08;

uint16_t plain_key(char c)
{
    switch (c) {
    case '\r':
    case '\n':
        return KEY_START;
    case BACKSPACE:
    case CTRL_H:
    case '\t':
        return KEY_SELECT;
    case 'x':
    case 'X':
        return KEY_A;
    case 'z':
    case 'Z':
        return KEY_B;
    case 'a':
    case 'A':
        return KEY_L;
    case 's':
    case 'S':
        return KEY_R;
    default:
        return 0;
    }
}

uint16_t arrow_key(char final_byte)
{
    switch (final_byte) {
    case 'A':
        return KEY_UP;
    case 'B':
        return KEY_DOWN;
    case 'C':
        return KEY_RIGHT;
    case 'D':
        return KEY_LEFT;
    default:
        return 0;
    }
}

}  // namespace

const char *const KEY_HELP =
    "arrows pad  Enter START  Tab/Bksp SELECT  X=A Z=B A=L S=R  Esc quit";

// Clears the end-of-burst mark even when n is 0, so end_of_burst() has to come after feed() and
// before next().
void TerminalKeyDecoder::feed(const char *bytes, size_t n)
{
    buffer_.append(bytes, n);
    burst_over_ = false;
}

void TerminalKeyDecoder::end_of_burst()
{
    burst_over_ = true;
}

bool TerminalKeyDecoder::waiting_on_escape() const
{
    return !buffer_.empty() && buffer_[0] == ESC;
}

bool TerminalKeyDecoder::next(Event *event)
{
    while (!buffer_.empty()) {
        const char c = buffer_[0];
        if (c == CTRL_C) {
            buffer_.erase(0, 1);
            *event = Event{0, true};
            return true;
        }
        if (c != ESC) {
            buffer_.erase(0, 1);
            // A byte that maps to no key is dropped, and the loop goes on to the next one.
            if (const uint16_t key = plain_key(c)) {
                *event = Event{key, false};
                return true;
            }
            continue;
        }
        if (buffer_.size() == 1) {
            if (!burst_over_)
                return false;
            buffer_.clear();
            *event = Event{0, true};
            return true;
        }
        const char intro = buffer_[1];
        if (intro == '[' || intro == 'O') {
            // CSI: parameters and intermediates 0x20..0x3F, then a final byte
            // 0x40..0x7E. SS3 (ESC O) has just the final byte.
            size_t i = 2;
            // Parameters are skipped, not interpreted: ESC [ 1 ; 5 A stops at i = 5 and counts as
            // a plain up arrow.
            if (intro == '[')
                while (i < buffer_.size() && buffer_[i] >= 0x20 && buffer_[i] <= 0x3F)
                    ++i;
            if (i >= buffer_.size()) {
                if (!burst_over_)
                    return false;
                buffer_.clear();  // a sequence cut short: drop it
                return false;
            }
            const char final_byte = buffer_[i];
            // The whole sequence goes, known or not, so the tail of ESC [ 3 ~ is not read as typed
            // keys.
            buffer_.erase(0, i + 1);
            if (const uint16_t key = arrow_key(final_byte)) {
                *event = Event{key, false};
                return true;
            }
            continue;
        }
        // Only one Esc is removed; the second may itself begin a sequence.
        if (intro == ESC) {
            // Esc pressed twice: the first one is a lone Esc.
            buffer_.erase(0, 1);
            *event = Event{0, true};
            return true;
        }
        buffer_.erase(0, 2);  // Alt with a key: not one of ours
    }
    return false;
}

void HeldKeys::press(uint16_t key)
{
    if (waiting_.size() < MAX_WAITING)
        waiting_.push_back(key);
}

// Two queued presses of A come out as A, 0, A: the gap frame is counted down before the queue is
// looked at again.
uint16_t HeldKeys::next_frame()
{
    if (current_ == 0) {
        if (gap_ > 0) {
            --gap_;
            return 0;
        }
        if (waiting_.empty())
            return 0;
        current_ = waiting_.front();
        waiting_.pop_front();
        frames_left_ = HOLD_FRAMES;
    }
    const uint16_t down = current_;
    if (--frames_left_ == 0) {
        current_ = 0;
        gap_ = RELEASE_FRAMES;
    }
    return down;
}

}  // namespace play
