// The player's window on a real X server with no window manager (Xvfb): the
// window grows at start to make room for the messages under the picture,
// and the server applies that at once, with no event to say so. The first
// picture must still be drawn whole.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "sdl_window.h"
#include "test_files.h"

namespace {

constexpr const char *XVFB = "/usr/bin/Xvfb";
constexpr int CELL = 8;          // a text cell of the console's screen, in pixels
constexpr int TEXT_COLUMNS = 30;

// An X server of the test's own, on a display it picks (-displayfd).
class Xvfb {
public:
    bool start()
    {
        int fds[2];
        if (::pipe(fds) != 0)
            return false;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);  // gone with the test, however it ends
            ::close(fds[0]);
            const int null = ::open("/dev/null", O_RDWR);
            ::dup2(null, 1);
            ::dup2(null, 2);
            const std::string fd = std::to_string(fds[1]);
            ::execl(XVFB, XVFB, "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
                    (char *)nullptr);
            ::_exit(127);
        }
        ::close(fds[1]);
        char buf[16] = {};
        const ssize_t n = ::read(fds[0], buf, sizeof buf - 1);
        ::close(fds[0]);
        if (n <= 0)
            return false;
        display_ = ":" + std::to_string(std::atoi(buf));
        return true;
    }
    ~Xvfb()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    const std::string &display() const { return display_; }

private:
    pid_t pid_ = -1;
    std::string display_;
};

// Windows come and go while the player starts (SDL makes and drops some of
// its own): an error on one that has gone is no failure, only a miss.
int ignore_x_error(Display *, XErrorEvent *)
{
    return 0;
}

// The player's top-level window, found by its title.
Window find_player(Display *x)
{
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    Window found = 0;
    if (XQueryTree(x, DefaultRootWindow(x), &root, &parent, &children, &count)) {
        for (unsigned i = 0; i < count && !found; ++i) {
            char *name = nullptr;
            if (XFetchName(x, children[i], &name) && name) {
                if (std::string(name).rfind("Kestrin", 0) == 0)
                    found = children[i];
                XFree(name);
            }
        }
        XFree(children);
    }
    return found;
}

// Whether any pixel of the cell (column, row) of the console's screen, as
// the window shows it at `scale`, is lit (the text is white on black).
bool lit(XImage *image, int scale, int column, int row)
{
    for (int y = row * CELL * scale; y < (row + 1) * CELL * scale; ++y)
        for (int x = column * CELL * scale; x < (column + 1) * CELL * scale; ++x)
            if ((XGetPixel(image, x, y) & 0xFFFFFF) > 0x808080)
                return true;
    return false;
}

// The start screen's top rows as the window shows them: row 0 blank,
// " Kestrin" on row 1, the rule on row 2 from column 1 to 28, row 3 blank.
// Drawn for the window's old size they stood three rows too high: row 1
// showed row 4's text, and row 2 none past column 25.
std::string top_rows_wrong(Display *x, Window window)
{
    XWindowAttributes at;
    if (!XGetWindowAttributes(x, window, &at))
        return "no window attributes";
    const int scale = at.width / (TEXT_COLUMNS * CELL);
    if (scale != play::WINDOW_SCALE)
        return "scale " + std::to_string(scale);
    if (at.height <= play::LCD_HEIGHT * scale)
        return "not grown for the message under the picture";
    XImage *image = XGetImage(x, window, 0, 0, at.width, at.height, AllPlanes, ZPixmap);
    if (!image)
        return "no image";
    std::string wrong;
    if (lit(image, scale, 1, 0))
        wrong += " row 0 not blank;";
    if (!lit(image, scale, 1, 1) || lit(image, scale, 9, 1))
        wrong += " row 1 not \"Kestrin\";";
    for (int column = 1; column <= 28; ++column)
        if (!lit(image, scale, column, 2))
            wrong += " no rule at column " + std::to_string(column) + ";";
    if (lit(image, scale, 1, 3))
        wrong += " row 3 not blank;";
    XDestroyImage(image);
    return wrong;
}

// The player, stopped however the test ends (a player left running would
// hold the test's output open).
struct PlayerProcess {
    pid_t pid = -1;
    ~PlayerProcess()
    {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
};

TEST(WindowPlay, WithoutAWindowManagerTheFirstPictureIsWhole)
{
    if (::access(XVFB, X_OK) != 0)
        GTEST_SKIP() << "no Xvfb (the xvfb package)";
    Xvfb server;
    ASSERT_TRUE(server.start());
    play_test::TempDir dir;
    const std::string state = dir.path() + "/cart.state";
    PlayerProcess player;
    player.pid = ::fork();
    ASSERT_GE(player.pid, 0);
    if (player.pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        ::setenv("DISPLAY", server.display().c_str(), 1);
        ::unsetenv("SDL_VIDEODRIVER");
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 0);
        ::dup2(null, 1);
        ::dup2(null, 2);
        ::execl(KESTRIN_PLAY_BINARY, KESTRIN_PLAY_BINARY, "--window", "--state", state.c_str(), (char *)nullptr);
        ::_exit(127);
    }
    Display *x = XOpenDisplay(server.display().c_str());
    ASSERT_NE(x, nullptr);
    XSetErrorHandler(ignore_x_error);
    // No key is pressed: the start screen stays as first drawn, so a picture
    // laid out wrong stays wrong. Looked at until right, or for 10 s.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    Window window = 0;
    std::string wrong = "no player window";
    while (!wrong.empty() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (!window)
            window = find_player(x);
        if (window)
            wrong = top_rows_wrong(x, window);
        if (wrong == "no window attributes" || wrong == "no image")
            window = 0;  // gone: look for it again
    }
    EXPECT_EQ(wrong, "");
    XCloseDisplay(x);
    ::kill(player.pid, SIGTERM);
    int status = 0;
    ASSERT_EQ(::waitpid(player.pid, &status, 0), player.pid);
    player.pid = -1;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

}  // namespace
