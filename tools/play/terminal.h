// The terminal front end: raw keyboard input and the 30 x 20 text screen.
//
// The terminal is put back exactly as it was found (its termios settings, the
// normal screen, the cursor) on every way out: a normal return, Esc or
// Ctrl-C, and SIGTERM, SIGINT, SIGHUP, SIGQUIT or SIGABRT, whose handler
// restores the terminal and then lets the signal take its default course.
#pragma once

#include <array>
#include <string>
#include <vector>

#include <termios.h>

namespace play {

constexpr int SCREEN_COLUMNS = 30;
constexpr int SCREEN_ROWS = 20;

class RawTerminal {
public:
    RawTerminal() = default;
    RawTerminal(const RawTerminal &) = delete;
    RawTerminal &operator=(const RawTerminal &) = delete;
    ~RawTerminal() { leave(); }

    // Takes over the terminal on in_fd (a tty) and out_fd. Only one at a time.
    bool enter(int in_fd, int out_fd, std::string *error);
    void leave();
    bool active() const { return active_; }

    // Reads what is there without waiting; returns the bytes read (0 if none,
    // -1 once the terminal is gone).
    int read_available(char *buf, int size);
    void write_text(const std::string &text);
    // The terminal's size; false when it cannot be told.
    bool size(int *columns, int *lines) const;
    // Set when the window size changed since the last call.
    static bool take_resized();

private:
    bool active_ = false;
    int in_fd_ = -1;
    int out_fd_ = -1;
};

// Text broken into lines of at most `width` bytes at spaces (the space at
// a break is dropped); a word longer than a line is broken inside, never
// inside a UTF-8 character. Width 0: one line.
std::vector<std::string> wrap_words(const std::string &text, int width);

// Draws the screen text between bars with the key help beside it and the
// messages under it, wrapped to the terminal's width; only when something
// changed since the last draw.
class TerminalScreen {
public:
    // Lines for messages under the screen in the smallest terminal, and
    // the width that gives them: room for a message that names a state
    // file twice (a bad file and where it went).
    static constexpr int MIN_MESSAGE_LINES = 4;
    static constexpr int MIN_COLUMNS = 67;

    explicit TerminalScreen(bool utf8) : utf8_(utf8) {}

    // The size the drawing needs: the screen and MIN_MESSAGE_LINES.
    static int needed_columns();
    static int needed_lines();
    // The terminal's size (0: unknown, taken as large enough). A smaller
    // terminal gets only "terminal too small: needs W×H" until it grows, as
    // wrapped lines would scramble the screen; messages longer than the
    // lines under the screen are cut where they end.
    void set_size(int columns, int lines);

    // The bytes that bring the terminal up to date: empty when nothing
    // changed. A full repaint after force_repaint().
    std::string update(const std::array<std::string, SCREEN_ROWS> &rows, const std::string &status);
    void force_repaint() { painted_ = false; }

    // One row, padded or cut to the screen's width; bytes with no printable
    // ASCII glyph as a placeholder.
    std::string cell_text(const std::string &row) const;

private:
    bool utf8_;
    bool painted_ = false;
    bool too_small_shown_ = false;
    int columns_ = 0;
    int lines_ = 0;
    std::array<std::string, SCREEN_ROWS> rows_;
    std::string status_;
};

// Whether the locale's character set is UTF-8.
bool locale_is_utf8();

}  // namespace play
