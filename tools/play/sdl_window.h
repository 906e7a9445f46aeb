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
    // Handles pending events; *keys becomes the keys down for the next
    // frame. Kestrin acts on a key that is down at one frame's sample and
    // was up at the last, so every key-down counts as a press of its own:
    // down for a frame even when it went up again before it, then up for a
    // frame before the next press of that key (presses of one key that come
    // faster wait, up to half a second of them). A key still held after its
    // press stays down. Returns false when the user closed the window or
    // pressed Esc or Ctrl-C.
    bool poll(uint16_t *keys);
    // Messages under the picture, wrapped to its width, drawn with the
    // console font (96 glyphs of 8 bytes, as the font file holds them).
    // The window grows to make room and shrinks back when they go.
    void set_font(const std::vector<uint8_t> &font) { font_ = font; }
    void set_message(const std::string &text);
    int message_lines() const { return message_lines_; }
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
    int strip_height() const;  // the messages' part of the picture, in its pixels
    void set_logical_size();

    static constexpr int PAD_KEY_COUNT = 10;
    static constexpr int MAX_WAITING_PRESSES = 15;  // half a second of presses and gaps

    SDL_Window *window_ = nullptr;
    SDL_Renderer *renderer_ = nullptr;
    SDL_Texture *texture_ = nullptr;
    bool sdl_started_ = false;
    uint16_t held_ = 0;      // keys down on the keyboard now
    uint16_t reported_ = 0;  // keys down in the last frame
    uint8_t presses_[PAD_KEY_COUNT] = {};  // presses not yet shown, per key
    std::vector<uint8_t> font_;
    SDL_Texture *message_texture_ = nullptr;
    int message_lines_ = 0;
    std::vector<uint32_t> shown_;  // the frame last presented
    bool stale_ = true;            // the window needs drawing whatever the frame
    int redraws_ = 0;              // frames still to present whatever they show (after a resize)
    uint64_t presents_ = 0;
};

// Whether the environment names a display (DISPLAY or WAYLAND_DISPLAY).
bool display_named();

// Which keypad bit an SDL key stands for (0: none).
uint16_t pad_key_for_sdl(int sdl_keycode);

}  // namespace play
