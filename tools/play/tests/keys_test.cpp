#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "keys.h"

namespace {

using play::TerminalKeyDecoder;

// "Q" stands for a quit event.
std::string decode(const std::string &bytes, bool burst_over)
{
    TerminalKeyDecoder d;
    d.feed(bytes.data(), bytes.size());
    if (burst_over)
        d.end_of_burst();
    std::string out;
    TerminalKeyDecoder::Event e;
    while (d.next(&e)) {
        if (e.quit) {
            out += 'Q';
            continue;
        }
        switch (e.key) {
        case KEY_UP: out += 'U'; break;
        case KEY_DOWN: out += 'D'; break;
        case KEY_LEFT: out += 'L'; break;
        case KEY_RIGHT: out += 'R'; break;
        case KEY_START: out += 'T'; break;
        case KEY_SELECT: out += 'S'; break;
        case KEY_A: out += 'a'; break;
        case KEY_B: out += 'b'; break;
        case KEY_L: out += 'l'; break;
        case KEY_R: out += 'r'; break;
        default: out += '?'; break;
        }
    }
    return out;
}

TEST(TerminalKeys, BytesToPresses)
{
    struct Case {
        std::string bytes;
        const char *events;
    } cases[] = {
        {"\x1b[A\x1b[B\x1b[C\x1b[D", "UDRL"},
        {"\x1bOA\x1bOD", "UL"},                  // application cursor mode
        {"\x1b[1;5A\x1b[1;2C", "UR"},            // with modifiers: still arrows
        {"\r\n", "TT"},                          // Enter, either way it arrives
        {"\x7f\x08\t", "SSS"},                   // Backspace (both codes) and Tab
        {"xXzZaAsS", "aabbllrr"},
        {"\x1b[3~\x1b[15~", ""},                 // Delete, F5: not keys of ours
        {"hello", ""},                           // letters that are no key of ours
        {std::string("\x03", 1), "Q"},
        {"\x1b\x1b[A", "QU"},                    // Esc, then an arrow
        {"x\x03x", "aQa"},
        {"\x1bx", ""},                           // Alt-x
    };
    for (const Case &c : cases)
        EXPECT_EQ(decode(c.bytes, true), c.events) << "bytes: " << c.bytes.size();
}

TEST(TerminalKeys, LoneEscWaitsForTheEndOfTheBurst)
{
    TerminalKeyDecoder d;
    TerminalKeyDecoder::Event e;
    d.feed("\x1b", 1);
    EXPECT_FALSE(d.next(&e));
    EXPECT_TRUE(d.waiting_on_escape());
    d.end_of_burst();
    ASSERT_TRUE(d.next(&e));
    EXPECT_TRUE(e.quit);
    EXPECT_FALSE(d.waiting_on_escape());
}

TEST(TerminalKeys, SequenceSplitAcrossReads)
{
    TerminalKeyDecoder d;
    TerminalKeyDecoder::Event e;
    d.feed("\x1b", 1);
    EXPECT_FALSE(d.next(&e));
    d.feed("[", 1);
    EXPECT_FALSE(d.next(&e));
    d.feed("B", 1);
    ASSERT_TRUE(d.next(&e));
    EXPECT_FALSE(e.quit);
    EXPECT_EQ(e.key, KEY_DOWN);
}

// One frame's keys as a character: '.' none, 'U' up, 'T' start.
std::string frames(play::HeldKeys &h, int n)
{
    std::string out;
    for (int i = 0; i < n; ++i) {
        const uint16_t k = h.next_frame();
        out += k == 0 ? '.' : k == KEY_UP ? 'U' : k == KEY_START ? 'T' : '?';
    }
    return out;
}

TEST(HeldKeys, APressIsHeldForOneFrameThenReleased)
{
    play::HeldKeys h;
    EXPECT_EQ(frames(h, 3), "...");
    h.press(KEY_UP);
    EXPECT_EQ(frames(h, 4), "U...");
    EXPECT_TRUE(h.idle());
}

TEST(HeldKeys, TwoQuickPressesOfOneKeyAreTwoPresses)
{
    play::HeldKeys h;
    h.press(KEY_UP);
    h.press(KEY_UP);
    // A released frame between them makes the second a new press.
    EXPECT_EQ(frames(h, 5), "U.U..");
}

TEST(HeldKeys, DifferentKeysFollowInOrder)
{
    play::HeldKeys h;
    h.press(KEY_START);
    h.press(KEY_UP);
    EXPECT_EQ(frames(h, 1), "T");
    h.press(KEY_START);
    EXPECT_EQ(frames(h, 6), ".U.T..");
}

// The presses the program sees: frames with the key down after one without
// (it acts on a key that is down now and was not at its last sample).
int presses_seen(const std::string &frames)
{
    int n = 0;
    for (size_t i = 0; i < frames.size(); ++i)
        n += frames[i] != '.' && (i == 0 || frames[i - 1] == '.');
    return n;
}

// Presses typed at short intervals, down to one a frame (faster than anyone
// types): every one reaches the program as a press of its own.
TEST(HeldKeys, QuickPressesAreNeitherLostNorMerged)
{
    struct Case {
        int presses;
        int every_frames;
    } cases[] = {
        {14, 5},  // 80 ms apart
        {14, 2},
        {14, 1},
        {(int)play::HeldKeys::MAX_WAITING, 1},
        {3, 0},   // in one read from the terminal
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.presses) + " presses every " + std::to_string(c.every_frames) + " frames");
        play::HeldKeys h;
        std::string seen;
        for (int p = 0; p < c.presses; ++p) {
            h.press(KEY_UP);
            if (c.every_frames)
                seen += frames(h, c.every_frames);
        }
        seen += frames(h, 2 * c.presses + 2);
        EXPECT_TRUE(h.idle());
        EXPECT_EQ(presses_seen(seen), c.presses) << seen;
    }
}

TEST(HeldKeys, AutoRepeatStopsSoonAfterTheKeyIsLetGo)
{
    // A terminal repeating a held key every frame or every two frames for
    // two seconds.
    for (const int every : {1, 2}) {
        SCOPED_TRACE("every " + std::to_string(every) + " frames");
        play::HeldKeys h;
        std::string seen;
        for (int f = 0; f < 120; ++f) {
            if (f % every == 0)
                h.press(KEY_UP);
            seen += frames(h, 1);
        }
        // Then at most the waiting presses, and quiet.
        const std::string after = frames(h, 2 * (int)play::HeldKeys::MAX_WAITING + 7);
        EXPECT_TRUE(h.idle());
        EXPECT_EQ(after.substr(after.size() - 7), ".......");
        // Each press in the run is a whole one: one frame down, one up.
        EXPECT_EQ(seen.substr(0, 14), "U.U.U.U.U.U.U.");
    }
}

}  // namespace
