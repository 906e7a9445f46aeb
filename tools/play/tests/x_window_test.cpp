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

TEST(WindowPlay, WithoutAWindowManagerTheFirstPictureIsWhole)
{
    if (::access(XVFB, X_OK) != 0)
        GTEST_SKIP() << "no Xvfb (the xvfb package)";
    Xvfb server;
    ASSERT_TRUE(server.start());
    play_test::TempDir dir;
    const std::string state = dir.path() + "/cart.state";
    const pid_t player = ::fork();
    ASSERT_GE(player, 0);
    if (player == 0) {
        ::setenv("DISPLAY", server.display().c_str(), 1);
        ::unsetenv("SDL_VIDEODRIVER");
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 0);
        ::dup2(null, 2);
        ::execl(KESTRIN_PLAY_BINARY, KESTRIN_PLAY_BINARY, "--window", "--state", state.c_str(), (char *)nullptr);
        ::_exit(127);
    }
    Display *x = XOpenDisplay(server.display().c_str());
    ASSERT_NE(x, nullptr);
    Window window = 0;
    for (int tries = 0; tries < 100 && !window; ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        window = find_player(x);
    }
    ASSERT_NE(window, 0u) << "no player window";
    // Start-up, and the frames the player holds back while the screen is
    // half set up; no key is pressed, so the start screen stays as drawn.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    XWindowAttributes at;
    ASSERT_TRUE(XGetWindowAttributes(x, window, &at));
    const int scale = at.width / (TEXT_COLUMNS * CELL);
    EXPECT_EQ(scale, play::WINDOW_SCALE);
    EXPECT_GT(at.height, 160 * scale) << "grown for the message under the picture";
    XImage *image = XGetImage(x, window, 0, 0, at.width, at.height, AllPlanes, ZPixmap);
    ASSERT_NE(image, nullptr);
    // The start screen's top rows: row 0 blank, " Kestrin" on row 1, the
    // rule on row 2 from column 1 to 28, row 3 blank. Drawn for the old
    // window's size, they stood three rows too high: row 1 showed row 4's
    // text, and row 2 none past column 25.
    EXPECT_FALSE(lit(image, scale, 1, 0));
    EXPECT_TRUE(lit(image, scale, 1, 1));   // K
    EXPECT_FALSE(lit(image, scale, 9, 1));  // past "Kestrin"
    for (int column = 1; column <= 28; ++column)
        EXPECT_TRUE(lit(image, scale, column, 2)) << "the rule at column " << column;
    EXPECT_FALSE(lit(image, scale, 1, 3));
    XDestroyImage(image);
    XCloseDisplay(x);
    ::kill(player, SIGTERM);
    int status = 0;
    ASSERT_EQ(::waitpid(player, &status, 0), player);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

}  // namespace
