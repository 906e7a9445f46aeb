/*
 * Runs a DS emulator on a private virtual display, presses its keys and reads its two screens back
 * as text grids. Construction goes in a fixed order: a working folder, the display, the emulator,
 * then its window, since each step uses what the one before stored. After that, key presses go out
 * through xdotool or a joystick pipe, while captures come back as a picture that is cut into two
 * screens and decoded with a font. Failures surface as SessionError, and end() undoes the set-up
 * whether construction fails or the session is destroyed.
 */
#include "desmume_session.h"

#include <fcntl.h>
#include <linux/joystick.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <thread>

#include "font_decoder.h"

// POSIX leaves this declaration to the program. It stands outside the namespaces so that it names
// the C library's own variable.
extern char **environ;

namespace ds_e2e {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr int DISPLAY_ATTEMPTS = 3;
// Applies to each attempt, so three silent starts take about 30 seconds, plus the time to stop
// each server.
constexpr milliseconds DISPLAY_DEADLINE{10000};
constexpr milliseconds WINDOW_DEADLINE{20000};
constexpr milliseconds COMMAND_DEADLINE{10000};
constexpr milliseconds STOP_DEADLINE{3000};
constexpr milliseconds POLL_STEP{20};

// The window: both screens, the top one first, nothing between them.
constexpr int DS_WIDTH = 256, DS_SCREEN_HEIGHT = 192;
// Offset in pixels of the text grid inside one screen, the same for both; decode_screen adds the
// screen's own top row to it.
constexpr int GRID_LEFT = 8, GRID_TOP = 16;
// desmume-cli's joystick table: joystick 0, button 5 is SELECT.
constexpr int PAD_SELECT_BUTTON = 5;

[[noreturn]] void fail(const std::string &what)
{
    throw SessionError(what);
}

// What a child does between fork and exec: die with the test process, and
// its standard output and error to these descriptors when given.
void child_setup(int out_fd, int err_fd)
{
    // The setting survives the exec. Linux ties it to the thread that forked, so a session must be
    // created on a thread that outlives it, or its programs are killed early.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The copies dup2 makes lose the close-on-exec flag, so these streams stay open in the new
    // program while the original descriptors close.
    if (out_fd >= 0)
        dup2(out_fd, STDOUT_FILENO);
    if (err_fd >= 0)
        dup2(err_fd, STDERR_FILENO);
}

// The result points into the strings of args and ends with the null that exec needs. The caller
// must keep args alive and unchanged for as long as the pointers are used.
std::vector<char *> c_args(std::vector<std::string> &args)
{
    std::vector<char *> out;
    for (std::string &a : args)
        out.push_back(a.data());
    out.push_back(nullptr);
    return out;
}

// The environment with these variables set (or replaced).
std::vector<std::string> environment_with(const std::map<std::string, std::string> &set)
{
    std::vector<std::string> env;
    for (char **e = environ; *e; ++e) {
        const std::string entry = *e;
        // Compares only the part before the equals sign: with DISPLAY in the set, an inherited
        // "DISPLAY=:0" is dropped here and the new value is appended below, so the name never
        // appears twice.
        if (!set.count(entry.substr(0, entry.find('='))))
            env.push_back(entry);
    }
    for (const auto &[name, value] : set)
        env.push_back(name + "=" + value);
    return env;
}

// Also reaps the child, so it reports a given exit only once. Callers that get true must then
// forget the pid, because the system may reuse it.
bool exited(pid_t pid)
{
    int status;
    return waitpid(pid, &status, WNOHANG) == pid;
}

// Runs a short command to its end (killed at the deadline) and returns its
// standard output; throws when it fails.
std::string run(std::vector<std::string> args, const std::string &display)
{
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0)
        fail("pipe: " + std::string(std::strerror(errno)));
    std::vector<std::string> env = environment_with({{"DISPLAY", display}});
    // Built before the fork, so that the child only makes system calls; allocating memory there
    // could hang if another thread held the allocator's lock at the fork.
    std::vector<char *> argv = c_args(args), envp = c_args(env);
    const pid_t pid = fork();
    if (pid == 0) {
        // Its complaints (xdotool's about the focus on a display without a
        // window manager) go nowhere; a failure shows in its status.
        const int null_fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
        child_setup(out[1], null_fd);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    // The parent must drop its own write end, or the read below would never see the end of the
    // output.
    close(out[1]);
    std::string output;
    const auto deadline = Clock::now() + COMMAND_DEADLINE;
    bool timed_out = false;
    for (;;) {
        // Recomputed on each round, so output arriving in small pieces cannot stretch the total
        // beyond COMMAND_DEADLINE. A poll that times out comes back here and ends the loop.
        const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            timed_out = true;
            break;
        }
        pollfd p{out[0], POLLIN, 0};
        if (poll(&p, 1, (int)left) <= 0)
            continue;
        char buf[65536];
        const ssize_t n = read(out[0], buf, sizeof buf);
        if (n <= 0)
            break;
        output.append(buf, (size_t)n);
    }
    close(out[0]);
    if (timed_out)
        kill(pid, SIGKILL);
    int status = 0;
    // Reaps the child on the timeout path too, before anything is thrown, so no zombie is left
    // behind.
    waitpid(pid, &status, 0);
    if (timed_out)
        fail(args[0] + " did not finish in time");
    // The message carries the raw wait status, not the exit code: an exit with 1 shows as 256, and
    // a failed exec (127) as 32512.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        fail(args[0] + " failed (" + std::to_string(status) + ")");
    return output;
}

// One screen's grid out of the window's picture (a binary PPM).
screens::Screen decode_screen(const emu::FontDecoder &font, const std::vector<uint8_t> &rgb, int top)
{
    std::vector<uint32_t> pixels((size_t)emu::SCREEN_WIDTH * emu::SCREEN_HEIGHT);
    for (int y = 0; y < emu::SCREEN_HEIGHT; ++y)
        for (int x = 0; x < emu::SCREEN_WIDTH; ++x) {
            // Three bytes a pixel, in rows of 256. For the lower screen (top 192) the grid's first
            // pixel is in row 192 + 16 = 208, column 8: pixel 53256, byte 159768.
            const uint8_t *p = &rgb[3 * ((size_t)(top + GRID_TOP + y) * DS_WIDTH + GRID_LEFT + x)];
            // Red goes in the lowest byte: the bytes 1, 2, 3 become 0x030201.
            pixels[(size_t)y * emu::SCREEN_WIDTH + x] = p[0] | p[1] << 8 | p[2] << 16;
        }
    const auto rows = font.decode(pixels.data());
    screens::Screen screen;
    for (int r = 0; r < screens::SCREEN_ROWS; ++r)
        screen[(size_t)r] = rows[(size_t)r];
    return screen;
}

}  // namespace

DesmumeSession::DesmumeSession(const Equipment &equipment, const Options &options) : equipment_(equipment)
{
    // In the build tree: what a killed test leaves goes with the build.
    std::error_code made;
    // An error is not checked here, because mkdtemp fails in its turn if the directory is missing,
    // and that is reported.
    std::filesystem::create_directories(equipment_.sessions, made);
    std::string folder = equipment_.sessions + "/desmume-XXXXXX";
    if (!mkdtemp(folder.data()))
        fail("cannot make a folder for the session in " + equipment_.sessions + ": " + std::strerror(errno));
    // Stored before anything starts, so that end() can remove the folder whatever fails next.
    folder_ = folder;
    try {
        start_display();
        start_emulator(options);
        find_window(WINDOW_DEADLINE);
    } catch (...) {
        // A destructor does not run for an object whose constructor threw, so the processes and
        // the folder have to be cleared here.
        end();
        throw;
    }
}

DesmumeSession::~DesmumeSession()
{
    end();
}

void DesmumeSession::end()
{
    // The emulator is a client of the display, so it goes first. The folder goes last, when
    // neither process can still write to it. Each step resets its member, which makes a second
    // call harmless.
    stop(desmume_);
    stop(xvfb_);
    if (pad_fd_ >= 0)
        close(pad_fd_);
    pad_fd_ = -1;
    if (!folder_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
        folder_.clear();
    }
}

void DesmumeSession::stop(pid_t &pid)
{
    // Zero and negative values mean groups of processes to kill(), so a pid that was never set or
    // was already cleared must not get past this point.
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    const auto deadline = Clock::now() + STOP_DEADLINE;
    bool gone = false;
    // Polls every 20 ms for up to 3 seconds; exited() reaps the process as soon as it is gone.
    // Only a process that outlasts this gets SIGKILL, and then the wait can block.
    while (!(gone = exited(pid)) && Clock::now() < deadline)
        std::this_thread::sleep_for(POLL_STEP);
    if (!gone) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    pid = -1;
}

void DesmumeSession::start_display()
{
    std::string why;
    for (int attempt = 0; attempt < DISPLAY_ATTEMPTS; ++attempt) {
        // Xvfb writes the number of the display it took to this pipe.
        int number[2];
        if (pipe2(number, O_CLOEXEC) != 0)
            fail("pipe: " + std::string(std::strerror(errno)));
        // With -noreset the server keeps its state when its last client leaves, which happens
        // whenever a short xdotool call is the only one connected.
        std::vector<std::string> args = {equipment_.xvfb, "-displayfd", std::to_string(number[1]), "-screen",
                                         "0",             "512x512x24", "-nolisten",              "tcp",
                                         "-noreset"};
        std::vector<char *> argv = c_args(args);
        const std::string log_path = folder_ + "/xvfb.log";
        const int log_fd = open(log_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        const pid_t pid = fork();
        if (pid == 0) {
            child_setup(log_fd, log_fd);
            // Descriptor flags belong to one process, so clearing close-on-exec here leaves the
            // parent's descriptor as it was.
            fcntl(number[1], F_SETFD, 0);  // the one descriptor it keeps
            execv(argv[0], argv.data());
            _exit(127);
        }
        // Without this, a server that dies early would not show as the end of the pipe, and the
        // loop would wait for the full deadline.
        close(number[1]);
        if (log_fd >= 0)
            close(log_fd);
        xvfb_ = pid;
        std::string text;
        const auto deadline = Clock::now() + DISPLAY_DEADLINE;
        // The newline marks a complete number: reads may bring "9" and then "9\n", and only then
        // is the display ":99".
        while (text.find('\n') == std::string::npos && Clock::now() < deadline) {
            pollfd p{number[0], POLLIN, 0};
            if (poll(&p, 1, (int)POLL_STEP.count()) > 0) {
                char buf[32];
                const ssize_t n = read(number[0], buf, sizeof buf);
                if (n <= 0)
                    break;  // it closed the pipe without a number: it failed
                text.append(buf, (size_t)n);
            }
        }
        close(number[0]);
        if (text.find('\n') != std::string::npos) {
            display_ = ":" + text.substr(0, text.find('\n'));
            return;
        }
        why = "Xvfb gave no display number";
        stop(xvfb_);
    }
    fail(why + " in " + std::to_string(DISPLAY_ATTEMPTS) + " attempts");
}

void DesmumeSession::start_emulator(const Options &options)
{
    std::vector<std::string> args = {equipment_.desmume, "--disable-sound", "--load-type=1"};
    // The image is copied into the session's folder because the emulator takes a path, while the
    // option holds bytes. The stream closes at the end of this block, before the fork.
    if (options.slot2) {
        const std::string rom = folder_ + "/slot2.gba";
        std::ofstream out(rom, std::ios::binary);
        out.write((const char *)options.slot2->data(), (std::streamsize)options.slot2->size());
        if (!out)
            fail("cannot write " + rom);
        args.push_back("--gbaslot-rom=" + rom);
    }
    // desmume-cli trips over some relative image paths: always a full one.
    args.push_back(std::filesystem::absolute(options.nds).string());

    pad_path_ = folder_ + "/pad";
    if (mkfifo(pad_path_.c_str(), 0600) != 0)
        fail("mkfifo: " + std::string(std::strerror(errno)));
    // Open for both ends, so that neither this nor SDL's open waits for the
    // other, and SDL never sees the pipe's end.
    pad_fd_ = open(pad_path_.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (pad_fd_ < 0)
        fail("cannot open the virtual joystick: " + std::string(std::strerror(errno)));

    // These reach the emulator alone, so the test's own clock and tools keep the real time. The
    // "@" makes the faked clock start at the given time and run on from there, while the monotonic
    // clock stays real.
    std::vector<std::string> env = environment_with({
        {"DISPLAY", display_},
        // Its configuration (which could name other keys) and save files.
        {"HOME", folder_},
        {"XDG_CONFIG_HOME", folder_ + "/.config"},
        {"TZ", "UTC"},
        {"FAKETIME", "@" + options.fake_time},
        {"FAKETIME_DONT_FAKE_MONOTONIC", "1"},
        {"LD_PRELOAD", equipment_.faketime_library + " " + equipment_.pad_library},
        {"SDL_JOYSTICK_DEVICE", pad_path_},
        {"SDL_AUDIODRIVER", "dummy"},
    });
    std::vector<char *> argv = c_args(args), envp = c_args(env);
    const std::string log_path = folder_ + "/desmume.log";
    const int log_fd = open(log_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (log_fd < 0)
        fail("cannot write " + log_path);
    const pid_t pid = fork();
    if (pid == 0) {
        // Comes before chdir, so that a failure from here on still writes to the log. Exit code
        // 126 means the folder could not be entered, 127 that the program could not be started.
        child_setup(log_fd, log_fd);
        // Its save files go to the working folder too.
        if (chdir(folder_.c_str()) != 0)
            _exit(126);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    close(log_fd);
    desmume_ = pid;
}

void DesmumeSession::find_window(milliseconds deadline)
{
    const auto end = Clock::now() + deadline;
    while (Clock::now() < end) {
        // Checked first on each round, so that an emulator that dies at start is reported at once
        // with its log instead of after the whole deadline.
        if (exited(desmume_)) {
            desmume_ = -1;
            fail("desmume-cli ended before its window opened:\n" + log());
        }
        std::string found;
        try {
            found = run({equipment_.xdotool, "search", "--name", "^Desmume"}, display_);
        } catch (const SessionError &) {
            // None yet: xdotool fails when nothing matches.
        }
        // Only the first id found is taken, and it is kept for later rounds even if capturing it
        // fails at first.
        std::istringstream ids(found);
        if (window_.empty())
            ids >> window_;
        // Found, and shown: a capture of it works.
        if (!window_.empty()) {
            try {
                capture();
                return;
            } catch (const SessionError &) {
            }
        }
        std::this_thread::sleep_for(milliseconds(100));
    }
    fail("desmume-cli showed no window in time:\n" + log());
}

Screens DesmumeSession::capture()
{
    if (exited(desmume_)) {
        desmume_ = -1;
        fail("desmume-cli has ended:\n" + log());
    }
    const std::string ppm = run({equipment_.import, "-window", window_, "-depth", "8", "ppm:-"}, display_);
    // P6 <width> <height> <max>, one blank, then the pixels.
    std::istringstream header(ppm);
    std::string magic;
    int width = 0, height = 0, max = 0;
    header >> magic >> width >> height >> max;
    // Reading stops right after the maximum, so one more byte skips the blank. For "P6\n256
    // 384\n255\n" that gives 14 + 1 = 15, and the picture must then hold at least 15 + 294912
    // bytes.
    const size_t start = (size_t)header.tellg() + 1;
    if (magic != "P6" || max != 255 || width != DS_WIDTH || height < 2 * DS_SCREEN_HEIGHT ||
        ppm.size() < start + (size_t)width * height * 3)
        fail("the window's picture is not the two screens (" + magic + " " + std::to_string(width) + "x" +
             std::to_string(height) + ")");
    const std::vector<uint8_t> rgb(ppm.begin() + (std::ptrdiff_t)start, ppm.end());
    // Loaded at the first capture and shared by all sessions in the process, so the font path of
    // the first one counts.
    static const emu::FontDecoder font = emu::FontDecoder::from_file(equipment_.font);
    return {decode_screen(font, rgb, 0), decode_screen(font, rgb, DS_SCREEN_HEIGHT)};
}

std::optional<Screens> DesmumeSession::wait_for(const std::function<bool(const Screens &)> &done,
                                                milliseconds deadline, Screens *last)
{
    // The screens are captured and tested before the time is checked, so even a zero deadline
    // gives one try. On a timeout, last holds the final screens that were refused, for use in a
    // message.
    const auto end = Clock::now() + deadline;
    for (;;) {
        const Screens now = capture();
        if (last)
            *last = now;
        if (done(now))
            return now;
        if (Clock::now() >= end)
            return std::nullopt;
        std::this_thread::sleep_for(POLL_STEP);
    }
}

// SELECT has no name here and must not be passed in; press and release send it to the joystick
// instead.
void DesmumeSession::keyboard(const char *action, Key key)
{
    // desmume-cli's keyboard table.
    const char *name = nullptr;
    switch (key) {
    case Key::START: name = "Return"; break;
    case Key::A: name = "x"; break;
    case Key::B: name = "z"; break;
    case Key::UP: name = "Up"; break;
    case Key::DOWN: name = "Down"; break;
    case Key::LEFT: name = "Left"; break;
    case Key::RIGHT: name = "Right"; break;
    case Key::SELECT: break;
    }
    run({equipment_.xdotool, action, "--window", window_, name}, display_);
}

void DesmumeSession::pad_button(int button, bool down)
{
    // Zeroed first, so the time field is 0. Pressing SELECT writes type 1, number 5, value 1. The
    // pipe is non-blocking: when it is full the write fails at once rather than hanging the test.
    js_event event{};
    event.type = JS_EVENT_BUTTON;
    event.number = (uint8_t)button;
    event.value = down ? 1 : 0;
    // Far below the pipe's atomic size: written whole or not at all.
    if (write(pad_fd_, &event, sizeof event) != (ssize_t)sizeof event)
        fail("cannot write to the virtual joystick: " + std::string(std::strerror(errno)));
}

void DesmumeSession::press(Key key)
{
    if (key == Key::SELECT)
        pad_button(PAD_SELECT_BUTTON, true);
    else
        keyboard("keydown", key);
}

void DesmumeSession::release(Key key)
{
    if (key == Key::SELECT)
        pad_button(PAD_SELECT_BUTTON, false);
    else
        keyboard("keyup", key);
}

bool DesmumeSession::pad_events_taken(milliseconds deadline)
{
    const auto end = Clock::now() + deadline;
    for (;;) {
        // Counts the bytes still in the pipe, 8 for each event, so zero means the reader has taken
        // them all; it does not show that the game has acted on them. Starting at -1 keeps a
        // failed call from passing as empty.
        int unread = -1;
        if (ioctl(pad_fd_, FIONREAD, &unread) == 0 && unread == 0)
            return true;
        if (Clock::now() >= end)
            return false;
        std::this_thread::sleep_for(POLL_STEP);
    }
}

std::string DesmumeSession::log() const
{
    // A log that cannot be opened reads as empty text, so building an error message does not
    // itself fail.
    std::ifstream in(folder_ + "/desmume.log");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // ALSA's complaints about a machine without sound say nothing here.
    std::istringstream lines(text);
    std::string line, out;
    // The match counts only at the start of a line; the same words further in are kept.
    while (std::getline(lines, line))
        if (line.rfind("ALSA lib", 0) != 0)
            out += line + "\n";
    return out;
}

}  // namespace ds_e2e

namespace ds_e2e {

Equipment built_equipment()
{
    // The values are matched to the fields of Equipment by position, so their order must follow
    // its declaration. The build has to define each of these macros.
    return {DS_E2E_DESMUME, DS_E2E_XVFB,     DS_E2E_XDOTOOL, DS_E2E_IMPORT,
            DS_E2E_FAKETIME_LIBRARY, DS_E2E_PAD_LIBRARY, DS_E2E_FONT, DS_E2E_SESSIONS};
}

}  // namespace ds_e2e
