/*
 * Runs a program on a pseudo-terminal and rebuilds its current screen from the bytes it draws.
 * start() opens the terminal and forks; after that, keys go in through the master side and pump()
 * collects what comes back in output_. Only wait_for() and wait_exit() pump, so the screen and
 * message readers see no more than those two have gathered. The exit status is reaped once, by
 * whichever of the two sees the end first, and exited_ keeps the pid from being waited for or
 * killed again.
 */
#include "play_process.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace play_test {

namespace {

// The cursor-home sequence is taken as the start of a paint: last_paint() looks for the last one
// in the output.
constexpr char HOME[] = "\x1b[H";
constexpr char CTRL_H = 0x08;

// Drops escape sequences (CSI and the two-byte ones) from terminal output.
std::string strip_escapes(const std::string &s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\x1b') {
            out += s[i];
            continue;
        }
        // The inner loop stops on the final byte and the outer ++i steps over it: in "\x1b[31mA"
        // it stops at 'm' and 'A' is the next character kept. A sequence cut off by the end of the
        // text is dropped.
        if (i + 1 < s.size() && s[i + 1] == '[') {
            i += 2;
            while (i < s.size() && !(s[i] >= 0x40 && s[i] <= 0x7E))
                ++i;
        } else {
            ++i;
        }
    }
    return out;
}

std::vector<std::string> lines_of(const std::string &s)
{
    std::vector<std::string> lines;
    std::string line;
    for (char c : s) {
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else if (c != '\r') {
            line += c;
        }
    }
    // The rest after the last line feed counts as a line even when empty: "a\n" gives "a" and "",
    // and an empty text gives one empty line.
    lines.push_back(line);
    return lines;
}

}  // namespace

PlayProcess::~PlayProcess()
{
    if (running()) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0)
        ::close(master_);
    if (slave_ >= 0)
        ::close(slave_);
}

void PlayProcess::set_env(const std::string &name, const std::string &value)
{
    env_.emplace_back(name, value);
}

void PlayProcess::resize(int columns, int lines)
{
    struct winsize ws = {(unsigned short)lines, (unsigned short)columns, 0, 0};
    // The terminal then signals its foreground process, kestrin-play.
    ioctl(master_, TIOCSWINSZ, &ws);
}

void PlayProcess::start(const std::vector<std::string> &args, int columns, int lines)
{
    struct winsize ws = {(unsigned short)lines, (unsigned short)columns, 0, 0};
    if (openpty(&master_, &slave_, nullptr, nullptr, &ws) != 0)
        throw std::runtime_error(std::string("openpty: ") + std::strerror(errno));
    // Settings a little off the defaults, so that only a restore of exactly
    // these (not of "sane" ones) passes.
    struct termios t;
    tcgetattr(slave_, &t);
    t.c_iflag &= (tcflag_t)~IXON;
    t.c_lflag &= (tcflag_t)~ECHOCTL;
    t.c_cc[VERASE] = CTRL_H;
    tcsetattr(slave_, TCSANOW, &t);
    // Read back after the change, so that initial_ holds what the terminal really took.
    tcgetattr(slave_, &initial_);
    // A copy of the master in the child would keep the terminal from hanging up when the test
    // closes its own.
    fcntl(master_, F_SETFD, FD_CLOEXEC);

    pid_ = fork();
    if (pid_ < 0)
        throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
    if (pid_ == 0) {
        // Only a session leader without a controlling terminal can take one, so this must come
        // before TIOCSCTTY.
        setsid();
        ioctl(slave_, TIOCSCTTY, 0);
        dup2(slave_, STDIN_FILENO);
        dup2(slave_, STDOUT_FILENO);
        dup2(slave_, STDERR_FILENO);
        if (slave_ > STDERR_FILENO)
            close(slave_);
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        setenv("TERM", "xterm", 1);
        setenv("LC_ALL", "C", 1);
        // Applied last, so a test's own values win over the ones set above.
        for (const auto &e : env_)
            setenv(e.first.c_str(), e.second.c_str(), 1);
        // _exit() skips the exit handlers and the buffered output copied from the test process.
        // 126 tells a failed setup from 127, a failed exec.
        if (!dir_.empty() && chdir(dir_.c_str()) != 0)
            _exit(126);
        if (file_size_limit_ >= 0) {
            // The write then fails with EFBIG, which the signal would turn into the end.
            const struct rlimit limit = {(rlim_t)file_size_limit_, (rlim_t)file_size_limit_};
            // Both the ignored signal and the limit outlast execv().
            signal(SIGXFSZ, SIG_IGN);
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
                _exit(126);
        }
        std::vector<char *> argv;
        for (const std::string &a : args)
            argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        // No search of PATH: args[0] must be the path of the binary.
        execv(argv[0], argv.data());
        _exit(127);
    }
}

void PlayProcess::send(const std::string &bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno != EINTR)
            throw std::runtime_error(std::string("write to the terminal: ") + std::strerror(errno));
        if (n > 0)
            done += (size_t)n;
    }
}

void PlayProcess::pump(int timeout_ms)
{
    // One poll and at most one read; a timeout or an error leaves output_ as it was.
    struct pollfd p = {master_, POLLIN, 0};
    if (::poll(&p, 1, timeout_ms) <= 0)
        return;
    char buf[65536];
    const ssize_t n = ::read(master_, buf, sizeof buf);
    if (n > 0)
        output_.append(buf, (size_t)n);
}

bool PlayProcess::wait_for(const std::function<bool(const Screen &)> &ready,
                           std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // Tested before the deadline, so output from the last pump still counts and a zero timeout
        // gets one look.
        if (ready(screen()))
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        if (!exited_ && pid_ > 0 && ::waitpid(pid_, &status_, WNOHANG) == pid_)
            exited_ = true;
        pump(20);
    }
}

bool PlayProcess::wait_for_text(const std::string &text, std::chrono::milliseconds timeout)
{
    // Looks inside the box only, and rows are joined by line feeds: text that runs over two rows
    // is not found, nor is a message below.
    return wait_for([&](const Screen &s) { return joined(s).find(text) != std::string::npos; }, timeout);
}

std::string PlayProcess::last_paint() const
{
    const size_t at = output_.rfind(HOME);
    return at == std::string::npos ? "" : strip_escapes(output_.substr(at));
}

Screen PlayProcess::screen() const
{
    Screen s;
    const std::vector<std::string> lines = lines_of(last_paint());
    // 20 rows between bars, the key help beside the first.
    for (int r = 0; r < BOX_ROWS; ++r) {
        const size_t i = (size_t)r;
        // A row needs its bars at columns 0 and 31, so at least 32 characters; one that lacks them
        // stays empty in the result.
        if (i < lines.size() && lines[i].size() >= BOX_COLUMNS + 2 && lines[i][0] == '|' &&
            lines[i][BOX_COLUMNS + 1] == '|')
            s[r] = lines[i].substr(1, BOX_COLUMNS);
    }
    return s;
}

std::vector<std::string> PlayProcess::message_lines() const
{
    std::vector<std::string> lines = lines_of(last_paint());
    if (lines.size() <= BOX_ROWS)
        return {};
    // With 23 lines of which the last is empty, 20 go as the box, one as blank, and two are the
    // message.
    lines.erase(lines.begin(), lines.begin() + BOX_ROWS);
    while (!lines.empty() && lines.back().empty())
        lines.pop_back();
    return lines;
}

std::string PlayProcess::status_line() const
{
    std::string joined_lines;
    for (const std::string &line : message_lines())
        joined_lines += (joined_lines.empty() ? "" : " ") + line;
    return joined_lines;
}

std::string PlayProcess::screen_dump() const
{
    return joined(screen()) + "[" + status_line() + "]";
}

int PlayProcess::wait_exit(std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!exited_) {
        if (::waitpid(pid_, &status_, WNOHANG) == pid_) {
            exited_ = true;
            break;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &status_, 0);
            exited_ = true;
            throw std::runtime_error("kestrin-play did not end in time");
        }
        // Keeps draining while it waits: a process blocked on a full terminal would never end.
        pump(20);
    }
    // What it wrote on the way out.
    for (int i = 0; i < 5; ++i)
        pump(10);
    return status_;
}

void PlayProcess::kill_with(int sig)
{
    ::kill(pid_, sig);
}

struct termios PlayProcess::current_settings() const
{
    struct termios t;
    tcgetattr(slave_, &t);
    return t;
}

bool same_settings(const struct termios &a, const struct termios &b)
{
    // Compared by field, since a memcmp of the whole struct would take in padding too.
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 &&
           cfgetispeed(&a) == cfgetispeed(&b) && cfgetospeed(&a) == cfgetospeed(&b);
}

std::string joined(const Screen &s)
{
    std::string out;
    for (const std::string &row : s)
        out += row + "\n";
    return out;
}

}  // namespace play_test
