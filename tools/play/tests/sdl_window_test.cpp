#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include <SDL.h>

#include "keys.h"
#include "sdl_window.h"

namespace {

constexpr uint32_t RED = 0x000000FF;  // 0x00BBGGRR
constexpr uint32_t BLUE = 0x00FF0000;

uint32_t pixel(const std::string &argb, int width, int x, int y)
{
    uint32_t v;
    memcpy(&v, &argb[((size_t)y * width + x) * 4], 4);
    return v & 0x00FFFFFF;
}

// Needs no display: SDL's off-screen video driver renders in memory.
class SdlWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        std::string error;
        ASSERT_TRUE(window.open(&error)) << error;
        // Left half red, right half blue.
        frame.resize(play::LCD_WIDTH * play::LCD_HEIGHT);
        for (int y = 0; y < play::LCD_HEIGHT; ++y)
            for (int x = 0; x < play::LCD_WIDTH; ++x)
                frame[y * play::LCD_WIDTH + x] = x < play::LCD_WIDTH / 2 ? RED : BLUE;
    }

    play::SdlWindow window;
    std::vector<uint32_t> frame;
};

TEST_F(SdlWindowTest, TheScreenFillsAWindowOfItsOwnShape)
{
    window.present(frame.data());
    int w, h;
    std::string argb;
    ASSERT_TRUE(window.read_back(&w, &h, &argb));
    EXPECT_EQ(w, play::LCD_WIDTH * play::WINDOW_SCALE);
    EXPECT_EQ(h, play::LCD_HEIGHT * play::WINDOW_SCALE);
    EXPECT_EQ(pixel(argb, w, 0, 0), 0xFF0000u);
    EXPECT_EQ(pixel(argb, w, w / 2 - 1, h - 1), 0xFF0000u);
    EXPECT_EQ(pixel(argb, w, w / 2, 0), 0x0000FFu);
    EXPECT_EQ(pixel(argb, w, w - 1, h - 1), 0x0000FFu);
}

TEST_F(SdlWindowTest, AWideWindowKeepsTheAspectRatioWithBarsAtTheSides)
{
    window.resize(960, 320);  // 3:1, the picture is 480 x 320 in the middle
    window.present(frame.data());
    int w, h;
    std::string argb;
    ASSERT_TRUE(window.read_back(&w, &h, &argb));
    ASSERT_EQ(w, 960);
    ASSERT_EQ(h, 320);
    EXPECT_EQ(pixel(argb, w, 200, 160), 0x000000u);
    EXPECT_EQ(pixel(argb, w, 250, 160), 0xFF0000u);
    EXPECT_EQ(pixel(argb, w, 470, 10), 0xFF0000u);
    EXPECT_EQ(pixel(argb, w, 490, 310), 0x0000FFu);
    EXPECT_EQ(pixel(argb, w, 710, 160), 0x0000FFu);
    EXPECT_EQ(pixel(argb, w, 760, 160), 0x000000u);
}

TEST_F(SdlWindowTest, ATallWindowHasBarsAboveAndBelow)
{
    window.resize(480, 480);  // the picture is 480 x 320, from y = 80
    window.present(frame.data());
    int w, h;
    std::string argb;
    ASSERT_TRUE(window.read_back(&w, &h, &argb));
    EXPECT_EQ(pixel(argb, w, 100, 40), 0x000000u);
    EXPECT_EQ(pixel(argb, w, 100, 100), 0xFF0000u);
    EXPECT_EQ(pixel(argb, w, 400, 390), 0x0000FFu);
    EXPECT_EQ(pixel(argb, w, 400, 440), 0x000000u);
}

void push_key(Uint32 type, SDL_Keycode key, Uint16 mod = KMOD_NONE)
{
    SDL_Event e{};
    e.type = type;
    e.key.type = type;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = key;
    e.key.keysym.mod = mod;
    SDL_PushEvent(&e);
}

TEST_F(SdlWindowTest, KeysAreHeldFromKeyDownToKeyUp)
{
    uint16_t keys = 0xFFFF;
    ASSERT_TRUE(window.poll(&keys));
    EXPECT_EQ(keys, 0);
    push_key(SDL_KEYDOWN, SDLK_RETURN);
    push_key(SDL_KEYDOWN, SDLK_UP);
    ASSERT_TRUE(window.poll(&keys));
    EXPECT_EQ(keys, KEY_START | KEY_UP);
    ASSERT_TRUE(window.poll(&keys));  // still held: no key-up yet
    EXPECT_EQ(keys, KEY_START | KEY_UP);
    push_key(SDL_KEYUP, SDLK_RETURN);
    ASSERT_TRUE(window.poll(&keys));
    EXPECT_EQ(keys, KEY_UP);
    push_key(SDL_KEYUP, SDLK_UP);
    ASSERT_TRUE(window.poll(&keys));
    EXPECT_EQ(keys, 0);
}

TEST_F(SdlWindowTest, ATapWithinOneFrameIsStillSeenForThatFrame)
{
    uint16_t keys = 0;
    push_key(SDL_KEYDOWN, SDLK_TAB);
    push_key(SDL_KEYUP, SDLK_TAB);
    ASSERT_TRUE(window.poll(&keys));
    EXPECT_EQ(keys, KEY_SELECT);
    ASSERT_TRUE(window.poll(&keys));
    EXPECT_EQ(keys, 0);
}

// Kestrin counts a press when a key is down at one frame and was up at the
// last: each key-down gets a frame down of its own, after a frame up, even
// when several come and go between two frames.
TEST_F(SdlWindowTest, APressAndReleaseInsideOneFrameIsSeenEachTime)
{
    uint16_t keys = 0;
    // Two taps between two frames: two presses.
    for (int i = 0; i < 2; ++i) {
        push_key(SDL_KEYDOWN, SDLK_UP);
        push_key(SDL_KEYUP, SDLK_UP);
    }
    std::vector<uint16_t> frames;
    for (int f = 0; f < 5; ++f) {
        ASSERT_TRUE(window.poll(&keys));
        frames.push_back(keys);
    }
    EXPECT_EQ(frames, (std::vector<uint16_t>{KEY_UP, 0, KEY_UP, 0, 0}));

    // A key held, let go and pressed again inside one frame: a new press.
    push_key(SDL_KEYDOWN, SDLK_x);
    frames.clear();
    for (int f = 0; f < 2; ++f) {
        ASSERT_TRUE(window.poll(&keys));
        frames.push_back(keys);
    }
    push_key(SDL_KEYUP, SDLK_x);
    push_key(SDL_KEYDOWN, SDLK_x);
    for (int f = 0; f < 3; ++f) {
        ASSERT_TRUE(window.poll(&keys));
        frames.push_back(keys);
    }
    EXPECT_EQ(frames, (std::vector<uint16_t>{KEY_A, KEY_A, 0, KEY_A, KEY_A}));
    push_key(SDL_KEYUP, SDLK_x);
    ASSERT_TRUE(window.poll(&keys));
    EXPECT_EQ(keys, 0);
}

// Messages go under the picture, wrapped to its 30 columns, in the console
// font; the window grows to hold them and shrinks back.
TEST_F(SdlWindowTest, AMessageIsDrawnWholeUnderThePicture)
{
    std::vector<uint8_t> font(96 * 8, 0xFF);  // every glyph a solid block but the space
    std::fill(font.begin(), font.begin() + 8, 0);
    window.set_font(font);
    // SDL's off-screen driver draws nothing past the height the window
    // opened with: start smaller, at twice the console's size.
    constexpr int scale = 2;
    window.resize(play::LCD_WIDTH * scale, play::LCD_HEIGHT * scale);
    const std::string message = "state file /somewhere/cart.state is bad (truncated); kept it as bad";
    window.set_message(message);
    EXPECT_EQ(window.message_lines(), 3);
    window.present(frame.data());
    int w, h;
    std::string argb;
    ASSERT_TRUE(window.read_back(&w, &h, &argb));
    const int strip = 3 * 8 + 8;  // three lines and a margin above and below
    ASSERT_EQ(w, play::LCD_WIDTH * scale);
    ASSERT_EQ(h, (play::LCD_HEIGHT + strip) * scale);
    EXPECT_EQ(pixel(argb, w, 10, 10), 0xFF0000u);  // the picture, as it was
    const int first_line = (play::LCD_HEIGHT + 4 + 4) * scale;  // the margin, then half a glyph down
    EXPECT_EQ(pixel(argb, w, 4 * scale, first_line), 0xFFFFFFu);              // "s", the first letter
    EXPECT_NE(pixel(argb, w, (5 * 8 + 4) * scale, first_line), 0xFFFFFFu);    // the space after "state"
    EXPECT_EQ(pixel(argb, w, 4 * scale, first_line + 16 * scale), 0xFFFFFFu);  // "(", the third line's first

    window.set_message("");
    EXPECT_EQ(window.message_lines(), 0);
    window.present(frame.data());
    ASSERT_TRUE(window.read_back(&w, &h, &argb));
    EXPECT_EQ(h, play::LCD_HEIGHT * scale);
}

TEST_F(SdlWindowTest, EscCtrlCOrClosingTheWindowLeaves)
{
    struct Case {
        const char *name;
        SDL_Keycode key;  // SDLK_UNKNOWN: the window is closed
        Uint16 mod;
        bool leaves;
    } cases[] = {
        {"Esc", SDLK_ESCAPE, KMOD_NONE, true},
        {"Ctrl-C", SDLK_c, KMOD_LCTRL, true},
        {"right Ctrl-C", SDLK_c, KMOD_RCTRL, true},
        {"C alone", SDLK_c, KMOD_NONE, false},
        {"Ctrl-X", SDLK_x, KMOD_LCTRL, false},
        {"closing the window", SDLK_UNKNOWN, KMOD_NONE, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        uint16_t keys = 0;
        if (c.key == SDLK_UNKNOWN) {
            SDL_Event quit{};
            quit.type = SDL_QUIT;
            SDL_PushEvent(&quit);
        } else {
            push_key(SDL_KEYDOWN, c.key, c.mod);
        }
        EXPECT_EQ(window.poll(&keys), !c.leaves);
        push_key(SDL_KEYUP, c.key, c.mod);
        EXPECT_TRUE(window.poll(&keys));  // the event is spent
    }
}

TEST_F(SdlWindowTest, AStillScreenIsPresentedOnceUntilItChangesOrTheWindowIsExposed)
{
    window.show(frame.data());
    window.show(frame.data());
    EXPECT_EQ(window.presents(), 1u);
    frame[1000] = BLUE;
    window.show(frame.data());
    EXPECT_EQ(window.presents(), 2u);
    int w, h;
    std::string argb;
    ASSERT_TRUE(window.read_back(&w, &h, &argb));
    EXPECT_EQ(pixel(argb, w, (1000 % play::LCD_WIDTH) * play::WINDOW_SCALE, (1000 / play::LCD_WIDTH) * play::WINDOW_SCALE),
              0x0000FFu);
    SDL_Event exposed{};
    exposed.type = SDL_WINDOWEVENT;
    exposed.window.event = SDL_WINDOWEVENT_EXPOSED;
    SDL_PushEvent(&exposed);
    uint16_t keys;
    ASSERT_TRUE(window.poll(&keys));
    window.show(frame.data());
    EXPECT_EQ(window.presents(), 3u);
}

}  // namespace
