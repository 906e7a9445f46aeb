/*
 * Takes over a tty in raw mode, polls it for keys and composes the text screen as escape
 * sequences. enter() fills file-level state that the signal handlers and leave() share, which is
 * why one terminal at a time can be taken. The terminal_taken flag decides whether there is
 * anything to undo, and whoever clears it first does the undoing. TerminalScreen does no output
 * itself: update() returns bytes, and write_text() is what sends bytes to the terminal. A resize
 * travels from the SIGWINCH handler through a flag to take_resized(), and a new size passed to
 * set_size() forces a full repaint.
 */
#include "terminal.h"

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstring>

#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "keys.h"

namespace play {

namespace {

// Alternate screen on, cursor hidden; and back.
constexpr char ENTER_SEQUENCE[] = "\x1b[?1049h\x1b[?25l\x1b[2J";
constexpr char LEAVE_SEQUENCE[] = "\x1b[?25h\x1b[?1049l";
constexpr char HOME[] = "\x1b[H";
constexpr char CLEAR_SCREEN[] = "\x1b[2J";
constexpr char CLEAR_TO_LINE_END[] = "\x1b[K";
constexpr char CLEAR_BELOW[] = "\x1b[J";
constexpr char PLACEHOLDER_UTF8[] = "\xe2\x96\x92";  // a shaded block
constexpr char PLACEHOLDER_ASCII = '?';

// The key help, beside the screen's top rows.
constexpr int HELP_GAP = 2;
// Entry r is drawn beside screen row r, so entries beyond SCREEN_ROWS would not appear.
constexpr const char *KEY_HELP_BESIDE[] = {
    "arrows    pad", "Enter     START", "Tab/Bksp  SELECT", "X  Z      A  B", "A  S      L  R", "Esc       quit",
};
constexpr int KEY_HELP_LINES = (int)(sizeof KEY_HELP_BESIDE / sizeof KEY_HELP_BESIDE[0]);

// previous_actions runs parallel to this list: index i in one belongs to index i in the other.
constexpr int RESTORED_SIGNALS[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGABRT};

// What the signal handler needs, set before the handlers go in.
struct termios saved_termios;
volatile sig_atomic_t terminal_taken = 0;
// A flag and not a count: several resizes before the next take_resized() become one.
volatile sig_atomic_t resized = 0;
int saved_in_fd = -1;
int saved_out_fd = -1;
struct sigaction previous_actions[sizeof RESTORED_SIGNALS / sizeof RESTORED_SIGNALS[0]];
struct sigaction previous_winch;

// Async-signal-safe: tcsetattr and write only.
void restore_terminal_now()
{
    if (!terminal_taken)
        return;
    // Cleared before the work, so a later call from leave() or another handler finds nothing to
    // undo.
    terminal_taken = 0;
    tcsetattr(saved_in_fd, TCSANOW, &saved_termios);
    // The size less one leaves out the string's terminating zero byte.
    const ssize_t ignored = write(saved_out_fd, LEAVE_SEQUENCE, sizeof LEAVE_SEQUENCE - 1);
    (void)ignored;
}

void on_fatal_signal(int sig)
{
    const int saved_errno = errno;
    restore_terminal_now();
    // Die of the same signal, as the default action would have it: the
    // signal stays blocked until this handler returns, then takes effect.
    signal(sig, SIG_DFL);
    raise(sig);
    errno = saved_errno;
}

void on_winch(int)
{
    resized = 1;
}

// write() may accept part of the data, so the loop goes on from where it stopped. An interrupted
// call is retried; any other error drops the rest, and the caller is not told.
void write_all(int fd, const char *data, size_t n)
{
    while (n > 0) {
        const ssize_t w = ::write(fd, data, n);
        if (w < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        data += w;
        n -= (size_t)w;
    }
}

}  // namespace

// A process starts in the "C" locale, so the environment's locale must be set before nl_langinfo()
// can report its codeset. Only LC_CTYPE changes, which leaves number formatting and the like
// alone.
bool locale_is_utf8()
{
    std::setlocale(LC_CTYPE, "");
    const char *codeset = nl_langinfo(CODESET);
    return codeset && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

// Writes *error only when it returns false. A failure leaves the terminal unchanged and the
// earlier signal actions in place.
bool RawTerminal::enter(int in_fd, int out_fd, std::string *error)
{
    // The first test catches a second enter() on this object, the other one made while another
    // object holds the terminal.
    if (active_ || terminal_taken) {
        *error = "the terminal is already taken";
        return false;
    }
    if (!isatty(in_fd)) {
        *error = "standard input is not a terminal";
        return false;
    }
    struct termios original;
    if (tcgetattr(in_fd, &original) != 0) {
        *error = std::string("cannot read the terminal settings (") + std::strerror(errno) + ")";
        return false;
    }
    struct termios raw = original;
    // Without ICRNL, Enter arrives as CR; without IXON, Ctrl-S and Ctrl-Q arrive as bytes and do
    // not stop the output.
    raw.c_iflag &= (tcflag_t) ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    // Without ICANON, bytes arrive before a line is finished. Without ISIG, Ctrl-C is the byte
    // 0x03 and raises no SIGINT.
    raw.c_lflag &= (tcflag_t) ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    raw.c_oflag &= (tcflag_t)~OPOST;  // the screen is drawn with explicit CR LF
    // CSIZE is a mask of several bits, so it is cleared before CS8 is put in.
    raw.c_cflag = (raw.c_cflag & (tcflag_t)~(CSIZE | PARENB)) | CS8;
    // With both at zero, read() returns at once, and gives 0 when nothing is there.
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;

    saved_termios = original;
    saved_in_fd = in_fd;
    saved_out_fd = out_fd;
    in_fd_ = in_fd;
    out_fd_ = out_fd;

    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = on_fatal_signal;
    sigemptyset(&sa.sa_mask);
    // Each handler runs with all of these signals blocked, so a different one cannot interrupt the
    // restoring.
    for (int sig : RESTORED_SIGNALS)
        sigaddset(&sa.sa_mask, sig);
    for (size_t i = 0; i < sizeof RESTORED_SIGNALS / sizeof RESTORED_SIGNALS[0]; ++i)
        sigaction(RESTORED_SIGNALS[i], &sa, &previous_actions[i]);
    struct sigaction winch;
    // Zero flags leave out SA_RESTART, so a resize can interrupt a call with EINTR; write_all()
    // and read_available() retry it.
    std::memset(&winch, 0, sizeof winch);
    winch.sa_handler = on_winch;
    sigemptyset(&winch.sa_mask);
    sigaction(SIGWINCH, &winch, &previous_winch);

    // Settings first, then the flag: a signal in between finds nothing to undo.
    if (tcsetattr(in_fd, TCSAFLUSH, &raw) != 0) {
        *error = std::string("cannot set the terminal to raw mode (") + std::strerror(errno) + ")";
        for (size_t i = 0; i < sizeof RESTORED_SIGNALS / sizeof RESTORED_SIGNALS[0]; ++i)
            sigaction(RESTORED_SIGNALS[i], &previous_actions[i], nullptr);
        sigaction(SIGWINCH, &previous_winch, nullptr);
        return false;
    }
    // Set before ENTER_SEQUENCE is written, so a signal during that write still brings the normal
    // screen back.
    terminal_taken = 1;
    active_ = true;
    write_all(out_fd_, ENTER_SEQUENCE, sizeof ENTER_SEQUENCE - 1);
    return true;
}

// Does nothing unless enter() succeeded, so the destructor can call it after an explicit leave().
void RawTerminal::leave()
{
    if (!active_)
        return;
    active_ = false;
    // Block the signals while undoing, so a handler never runs half-way.
    sigset_t block, old;
    sigemptyset(&block);
    for (int sig : RESTORED_SIGNALS)
        sigaddset(&block, sig);
    sigprocmask(SIG_BLOCK, &block, &old);
    restore_terminal_now();
    for (size_t i = 0; i < sizeof RESTORED_SIGNALS / sizeof RESTORED_SIGNALS[0]; ++i)
        sigaction(RESTORED_SIGNALS[i], &previous_actions[i], nullptr);
    sigaction(SIGWINCH, &previous_winch, nullptr);
    // A signal held back until now is delivered here, to its earlier action, with the terminal
    // already restored.
    sigprocmask(SIG_SETMASK, &old, nullptr);
}

int RawTerminal::read_available(char *buf, int size)
{
    struct pollfd p = {in_fd_, POLLIN, 0};
    int ready;
    while ((ready = ::poll(&p, 1, 0)) < 0 && errno == EINTR) {
    }
    if (ready <= 0)
        return 0;
    // Tested for POLLIN and not for a hang-up, so bytes still waiting after a hang-up are read
    // first.
    if (!(p.revents & POLLIN))
        return -1;  // hung up or failed
    for (;;) {
        const ssize_t n = ::read(in_fd_, buf, (size_t)size);
        if (n > 0)
            return (int)n;
        if (n == 0)
            return -1;  // readable with nothing to read: the end
        if (errno == EINTR)
            continue;
        return errno == EAGAIN ? 0 : -1;
    }
}

void RawTerminal::write_text(const std::string &text)
{
    write_all(out_fd_, text.data(), text.size());
}

bool RawTerminal::size(int *columns, int *lines) const
{
    struct winsize ws;
    // A size of zero counts as unknown. On false, neither output is written.
    if (::ioctl(out_fd_, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0 || ws.ws_row == 0)
        return false;
    *columns = ws.ws_col;
    *lines = ws.ws_row;
    return true;
}

bool RawTerminal::take_resized()
{
    if (!resized)
        return false;
    resized = 0;
    return true;
}

// Gives SCREEN_COLUMNS cells whatever the row's length: "AB" becomes AB and 28 spaces. Each byte
// is one cell, so a two-byte UTF-8 character gives two placeholders.
std::string TerminalScreen::cell_text(const std::string &row) const
{
    std::string out;
    for (int i = 0; i < SCREEN_COLUMNS; ++i) {
        const unsigned char c = i < (int)row.size() ? (unsigned char)row[i] : ' ';
        if (c >= 0x20 && c <= 0x7E)
            out += (char)c;
        else if (utf8_)
            out += PLACEHOLDER_UTF8;
        else
            out += PLACEHOLDER_ASCII;
    }
    return out;
}

int TerminalScreen::needed_columns()
{
    return MIN_COLUMNS;
}

int TerminalScreen::needed_lines()
{
    return SCREEN_ROWS + MIN_MESSAGE_LINES;
}

void TerminalScreen::set_size(int columns, int lines)
{
    // Text wrapped for the old size lies in the wrong places, so the next update() clears the
    // screen.
    if (columns != columns_ || lines != lines_)
        painted_ = false;
    columns_ = columns;
    lines_ = lines;
}

namespace {

// The cells a line takes: one a character (UTF-8's continuation bytes take none).
size_t cells_of(const std::string &line)
{
    size_t cells = 0;
    // Continuation bytes have the form 10xxxxxx. The five bytes C3 A9 E2 80 A6 are two characters,
    // so two cells.
    for (char c : line)
        cells += ((unsigned char)c & 0xC0) != 0x80 ? 1 : 0;
    return cells;
}

void drop_last_character(std::string *line)
{
    while (!line->empty() && ((unsigned char)line->back() & 0xC0) == 0x80)
        line->pop_back();
    if (!line->empty())
        line->pop_back();
}

}  // namespace

std::vector<std::string> wrap_words(const std::string &text, int width)
{
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        const size_t left = text.size() - at;
        if (width <= 0 || left <= (size_t)width) {
            lines.push_back(text.substr(at));
            break;
        }
        // The search starts one past the width, as a space there ends a line that is exactly full:
        // "abc def" at width 3 gives "abc" and "def". A space at or before the line's start is no
        // break, or the line would be empty.
        size_t end = text.rfind(' ', at + (size_t)width);
        if (end != std::string::npos && end > at) {
            lines.push_back(text.substr(at, end - at));
            at = end + 1;
            continue;
        }
        // No space to break at: break the word, at a character's start.
        end = at + (size_t)width;
        // Backs up to a lead byte but keeps at least one byte, so the loop moves on. At width 2,
        // "aéb" breaks into "a", "é" and "b".
        while (end > at + 1 && ((unsigned char)text[end] & 0xC0) == 0x80)
            --end;
        lines.push_back(text.substr(at, end - at));
        at = end;
    }
    return lines;
}

std::string TerminalScreen::update(const std::array<std::string, SCREEN_ROWS> &rows,
                                   const std::string &status)
{
    if (columns_ > 0 && (columns_ < needed_columns() || lines_ < needed_lines())) {
        // The notice is drawn once, then not again until the size changes or a repaint is forced.
        if (painted_ && too_small_shown_)
            return "";
        painted_ = true;
        too_small_shown_ = true;
        return std::string(CLEAR_SCREEN) + HOME + "terminal too small: needs " +
               std::to_string(needed_columns()) + (utf8_ ? "\xc3\x97" : "x") + std::to_string(needed_lines());
    }
    if (too_small_shown_) {
        too_small_shown_ = false;
        painted_ = false;
    }
    if (painted_ && rows == rows_ && status == status_)
        return "";
    // Over an earlier drawing the text is written in place, and each line clears its own tail.
    std::string out = painted_ ? HOME : std::string(CLEAR_SCREEN) + HOME;
    for (int r = 0; r < SCREEN_ROWS; ++r) {
        out += "|" + cell_text(rows[r]) + "|";
        if (r < KEY_HELP_LINES)
            out += std::string(HELP_GAP, ' ') + KEY_HELP_BESIDE[r];
        out += CLEAR_TO_LINE_END;
        out += "\r\n";
    }
    // The messages under the screen, as many lines as there are. A line that
    // fills the width leaves the cursor waiting to wrap on its last cell,
    // where clearing to the line's end would erase that cell: such a line
    // needs no clearing.
    std::vector<std::string> lines = wrap_words(status, columns_);
    // A terminal of 24 lines leaves room for 4. With the height unknown, nothing is cut.
    const size_t room = lines_ > 0 ? (size_t)(lines_ - SCREEN_ROWS) : lines.size();
    if (lines.size() > room) {
        lines.resize(room);
        // More than there is room for: the last line says that it goes on.
        if (!lines.empty()) {
            const std::string more = utf8_ ? "\xe2\x80\xa6" : "...";
            const size_t more_cells = utf8_ ? 1 : 3;
            std::string &last = lines.back();
            // At 67 columns a full last line gives up one character for the ellipsis, or three for
            // the dots; spaces before the mark go too.
            while (!last.empty() && (cells_of(last) + more_cells > (size_t)columns_ || last.back() == ' '))
                drop_last_character(&last);
            last += more;
        }
    }
    for (size_t i = 0; i < lines.size(); ++i) {
        // Breaks go between lines, not after the last, where one on the bottom line would scroll
        // the screen.
        if (i > 0)
            out += "\r\n";
        out += lines[i];
        if (columns_ <= 0 || cells_of(lines[i]) < (size_t)columns_)
            out += CLEAR_TO_LINE_END;
    }
    // Below: what an earlier, longer message left.
    if (lines.empty() || lines_ <= 0)
        out += CLEAR_BELOW;
    else if (lines.size() < room)
        out += std::string("\r\n") + CLEAR_BELOW;
    // Remembered as drawn on return, so bytes the caller does not send are missing until something
    // changes or a repaint is forced.
    rows_ = rows;
    status_ = status;
    painted_ = true;
    return out;
}

}  // namespace play
