// The window front end: the 240 x 160 screen scaled to the window, keeping
// its aspect ratio (bars fill the rest), with real key-down and key-up.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

namespace play {

constexpr int LCD_WIDTH = 240;
constexpr int LCD_HEIGHT = 160;
constexpr int WINDOW_SCALE = 3;  // the window's first size

class SdlWindow {
public:
    SdlWindow() = default;
    SdlWindow(const SdlWindow &) = delete;
    SdlWindow &operator=(const SdlWindow &) = delete;
    ~SdlWindow();

    // Fails (with a one-line reason) when there is no display to open a
    // window on. SDL_VIDEODRIVER, when set, chooses SDL's driver (the tests
    // use "offscreen").
    bool open(std::string *error);
    // Handles pending events; *keys becomes the keys held now, plus any that
    // went down and up again since the last call (so a quick tap is not
    // lost). Returns false when the user closed the window or pressed Esc
    // or Ctrl-C.
    bool poll(uint16_t *keys);
    // Shows a frame: 240 x 160 pixels, 0x00BBGGRR each.
    void present(const uint32_t *pixels);
    // present(), but only when the frame differs from the last one shown or
    // the window was exposed or resized since: a still screen costs nothing
    // to keep up.
    void show(const uint32_t *pixels);
    uint64_t presents() const { return presents_; }
    // The window's contents as the last frame presented fills it, 4 bytes
    // a pixel (0xAARRGGBB in host order), for tests.
    bool read_back(int *width, int *height, std::string *argb);
    void resize(int width, int height);

private:
    void draw();

    SDL_Window *window_ = nullptr;
    SDL_Renderer *renderer_ = nullptr;
    SDL_Texture *texture_ = nullptr;
    bool sdl_started_ = false;
    uint16_t held_ = 0;
    uint16_t tapped_ = 0;
    std::vector<uint32_t> shown_;  // the frame last presented
    bool stale_ = true;            // the window needs drawing whatever the frame
    uint64_t presents_ = 0;
};

// Whether the environment names a display (DISPLAY or WAYLAND_DISPLAY).
bool display_named();

// Which keypad bit an SDL key stands for (0: none).
uint16_t pad_key_for_sdl(int sdl_keycode);

}  // namespace play
