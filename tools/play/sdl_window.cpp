#include "sdl_window.h"

#include <cstdlib>
#include <cstring>

#include <SDL.h>

#include "keys.h"
#include "terminal.h"

namespace play {

namespace {

constexpr const char *WINDOW_TITLE =
    "Kestrin - arrows pad, Enter START, Tab/Bksp SELECT, X=A Z=B A=L S=R, Esc quit";

// The console font's glyphs, and the messages drawn with them.
constexpr size_t GLYPH_COUNT = 96;
constexpr int GLYPH_SIZE = 8;
constexpr int MESSAGE_MARGIN = 4;
constexpr uint32_t MESSAGE_PAPER = 0x00302020;  // 0x00BBGGRR: dark blue-grey
constexpr uint32_t MESSAGE_INK = 0x00FFFFFF;

// A variable that is set but empty counts as not set.
bool env_set(const char *name)
{
    const char *v = std::getenv(name);
    return v && v[0];
}

}  // namespace

bool display_named()
{
    return env_set("DISPLAY") || env_set("WAYLAND_DISPLAY");
}

// The 0 for other keys matters to poll(): it changes no bit of held_ and adds no press.
uint16_t pad_key_for_sdl(int key)
{
    switch (key) {
    case SDLK_UP:
        return KEY_UP;
    case SDLK_DOWN:
        return KEY_DOWN;
    case SDLK_LEFT:
        return KEY_LEFT;
    case SDLK_RIGHT:
        return KEY_RIGHT;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        return KEY_START;
    case SDLK_BACKSPACE:
    case SDLK_TAB:
        return KEY_SELECT;
    case SDLK_x:
        return KEY_A;
    case SDLK_z:
        return KEY_B;
    case SDLK_a:
        return KEY_L;
    case SDLK_s:
        return KEY_R;
    default:
        return 0;
    }
}

// Textures go before their renderer, the renderer before its window, and the video subsystem last.
// The checks let this clean up after an open() that stopped partway.
SdlWindow::~SdlWindow()
{
    if (message_texture_)
        SDL_DestroyTexture(message_texture_);
    if (texture_)
        SDL_DestroyTexture(texture_);
    if (renderer_)
        SDL_DestroyRenderer(renderer_);
    if (window_)
        SDL_DestroyWindow(window_);
    if (sdl_started_)
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool SdlWindow::open(std::string *error)
{
    // Left to itself SDL falls back to drivers that show nothing (offscreen,
    // dummy) when no display answers, and its Wayland attempt complains on
    // standard error when WAYLAND_DISPLAY is unset. So try only the displays
    // the environment names, unless SDL_VIDEODRIVER chooses a driver.
    if (!env_set("SDL_VIDEODRIVER")) {
        std::string drivers;
        if (env_set("DISPLAY"))
            drivers = "x11";
        if (env_set("WAYLAND_DISPLAY"))
            drivers += drivers.empty() ? "wayland" : ",wayland";
        if (drivers.empty()) {
            *error = "no display for a window (neither DISPLAY nor WAYLAND_DISPLAY is set)";
            return false;
        }
        SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        // SDL's own words ("x11 not available") name no display: say which
        // ones were tried, by the variables that named them.
        std::vector<std::string> tried;
        if (env_set("SDL_VIDEODRIVER"))
            tried.push_back(std::string("SDL_VIDEODRIVER=") + std::getenv("SDL_VIDEODRIVER") + " (" +
                            SDL_GetError() + ")");
        else {
            if (env_set("DISPLAY"))
                tried.push_back(std::string("the X display ") + std::getenv("DISPLAY") + " (DISPLAY)");
            if (env_set("WAYLAND_DISPLAY"))
                tried.push_back(std::string("the Wayland display ") + std::getenv("WAYLAND_DISPLAY") +
                                " (WAYLAND_DISPLAY)");
        }
        *error = "no display for a window: " +
                 (tried.size() > 1 ? "neither " + tried[0] + " nor " + tried[1] + " can be opened"
                                   : tried[0] + " cannot be opened");
        return false;
    }
    sdl_started_ = true;
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    window_ = SDL_CreateWindow(WINDOW_TITLE, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               LCD_WIDTH * WINDOW_SCALE, LCD_HEIGHT * WINDOW_SCALE,
                               SDL_WINDOW_RESIZABLE);
    if (!window_) {
        *error = std::string("no window: ") + SDL_GetError();
        return false;
    }
    renderer_ = SDL_CreateRenderer(window_, -1, 0);
    if (!renderer_) {
        *error = std::string("no renderer: ") + SDL_GetError();
        return false;
    }
    // The logical size letterboxes: the picture keeps 3:2 in any window.
    SDL_RenderSetLogicalSize(renderer_, LCD_WIDTH, LCD_HEIGHT);
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_XBGR8888, SDL_TEXTUREACCESS_STREAMING,
                                 LCD_WIDTH, LCD_HEIGHT);
    if (!texture_) {
        *error = std::string("no texture: ") + SDL_GetError();
        return false;
    }
    return true;
}

// Meant to be called once per emulated frame, since each call moves the waiting presses on by one
// step. Two quick taps between frames leave presses_ at 2: the next four calls report the key
// down, up, down, up.
bool SdlWindow::poll(uint16_t *keys)
{
    bool keep_going = true;
    SDL_Event e;
    // The queue is drained even after a request to quit, and *keys is still filled in.
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
        case SDL_QUIT:
            keep_going = false;
            break;
        case SDL_KEYDOWN:
            if (e.key.keysym.sym == SDLK_ESCAPE ||
                (e.key.keysym.sym == SDLK_c && (e.key.keysym.mod & KMOD_CTRL))) {
                keep_going = false;
            } else if (!e.key.repeat) {
                // Auto-repeat events do not get here; counted as presses, they would make a held
                // key flicker up and down.
                const uint16_t k = pad_key_for_sdl(e.key.keysym.sym);
                held_ |= k;
                for (int b = 0; b < PAD_KEY_COUNT; ++b)
                    if ((k & (1u << b)) && presses_[b] < MAX_WAITING_PRESSES)
                        ++presses_[b];
            }
            break;
        case SDL_KEYUP:
            held_ &= (uint16_t)~pad_key_for_sdl(e.key.keysym.sym);
            break;
        case SDL_WINDOWEVENT:
            stale_ = true;  // exposed, resized, shown: what is there may be gone
            break;
        default:
            break;
        }
    }
    uint16_t down = 0;
    for (int b = 0; b < PAD_KEY_COUNT; ++b) {
        const uint16_t bit = (uint16_t)(1u << b);
        // While presses wait, held_ is not consulted: the key goes down if it was up in the last
        // frame, and otherwise stays up for one frame. Once none wait, a held key simply stays
        // down.
        if (presses_[b] > 0) {
            // A new press shows after a frame up, whatever the keyboard says.
            if (!(reported_ & bit)) {
                down |= bit;
                --presses_[b];
            }
        } else if ((held_ & bit) && (reported_ & bit)) {
            down |= bit;  // the last press, held on
        }
    }
    reported_ = down;
    *keys = down;
    return keep_going;
}

// Frames presented after a resize whatever they show: enough for the
// renderer's buffer to take the window's new size.
constexpr int RESIZE_REDRAWS = 3;

// Two lines take 2 * 8 + 2 * 4 = 24 pixels. No lines give 0, which brings the logical size back to
// the bare picture.
int SdlWindow::strip_height() const
{
    return message_lines_ > 0 ? message_lines_ * GLYPH_SIZE + 2 * MESSAGE_MARGIN : 0;
}

void SdlWindow::set_logical_size()
{
    SDL_RenderSetLogicalSize(renderer_, LCD_WIDTH, LCD_HEIGHT + strip_height());
}

void SdlWindow::set_message(const std::string &text)
{
    if (font_.size() < GLYPH_COUNT * GLYPH_SIZE)
        return;  // nothing to draw it with: standard error has it
    const std::vector<std::string> lines = wrap_words(text, LCD_WIDTH / GLYPH_SIZE);
    const int old_lines = message_lines_;
    if (message_texture_) {
        SDL_DestroyTexture(message_texture_);
        message_texture_ = nullptr;
    }
    message_lines_ = (int)lines.size();
    if (message_lines_ > 0) {
        const int h = strip_height();
        std::vector<uint32_t> pixels((size_t)LCD_WIDTH * h, MESSAGE_PAPER);
        for (int l = 0; l < message_lines_; ++l) {
            for (size_t c = 0; c < lines[l].size() && c < (size_t)(LCD_WIDTH / GLYPH_SIZE); ++c) {
                const unsigned char ch = (unsigned char)lines[l][c];
                const size_t glyph = ch >= 0x20 && ch < 0x7F ? ch - 0x20 : GLYPH_COUNT - 1;
                for (int y = 0; y < GLYPH_SIZE; ++y) {
                    const uint8_t bits = font_[glyph * GLYPH_SIZE + y];
                    for (int x = 0; x < GLYPH_SIZE; ++x)
                        if (bits & (0x80 >> x))
                            pixels[(size_t)(MESSAGE_MARGIN + l * GLYPH_SIZE + y) * LCD_WIDTH + c * GLYPH_SIZE + x] =
                                MESSAGE_INK;
                }
            }
        }
        message_texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_XBGR8888, SDL_TEXTUREACCESS_STATIC,
                                             LCD_WIDTH, h);
        if (message_texture_)
            SDL_UpdateTexture(message_texture_, nullptr, pixels.data(), LCD_WIDTH * (int)sizeof(uint32_t));
    }
    if (message_lines_ != old_lines) {
        // The picture keeps its width; the window grows or shrinks by the strip.
        int w = 0, h = 0;
        SDL_GetWindowSize(window_, &w, &h);
        SDL_SetWindowSize(window_, w, w * (LCD_HEIGHT + strip_height()) / LCD_WIDTH);
        set_logical_size();
        // Without a window manager the X server resizes at once and sends
        // no event, and the renderer's buffer keeps the old size for the
        // first presents after: those are laid out wrong (the picture's top
        // rows above the window). The frames after present again.
        redraws_ = RESIZE_REDRAWS;
    }
    stale_ = true;
}

// Fills the back buffer from the textures but does not present it, so that read_back() can use it
// too. The black clear is what shows as bars around the picture.
void SdlWindow::draw()
{
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    const SDL_Rect lcd = {0, 0, LCD_WIDTH, LCD_HEIGHT};
    SDL_RenderCopy(renderer_, texture_, nullptr, &lcd);
    if (message_texture_) {
        const SDL_Rect strip = {0, LCD_HEIGHT, LCD_WIDTH, strip_height()};
        SDL_RenderCopy(renderer_, message_texture_, nullptr, &strip);
    }
}

void SdlWindow::present(const uint32_t *pixels)
{
    SDL_UpdateTexture(texture_, nullptr, pixels, LCD_WIDTH * (int)sizeof(uint32_t));
    draw();
    SDL_RenderPresent(renderer_);
    ++presents_;
}

void SdlWindow::show(const uint32_t *pixels)
{
    const size_t n = (size_t)LCD_WIDTH * LCD_HEIGHT;
    if (redraws_ > 0) {
        --redraws_;
        stale_ = true;
    }
    if (!stale_ && shown_.size() == n && std::memcmp(shown_.data(), pixels, n * sizeof *pixels) == 0)
        return;
    shown_.assign(pixels, pixels + n);
    stale_ = false;
    present(pixels);
}

void SdlWindow::resize(int width, int height)
{
    SDL_SetWindowSize(window_, width, height);
}

bool SdlWindow::read_back(int *width, int *height, std::string *argb)
{
    int w = 0, h = 0;
    if (SDL_GetRendererOutputSize(renderer_, &w, &h) != 0)
        return false;
    argb->assign((size_t)w * h * 4, '\0');
    // What a present leaves behind is undefined: draw again, then read the
    // whole output rather than the logical area.
    draw();
    SDL_RenderSetLogicalSize(renderer_, 0, 0);
    SDL_RenderSetViewport(renderer_, nullptr);
    const int rc = SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, &(*argb)[0], w * 4);
    // Restored whether or not the read succeeded; otherwise later frames would be drawn unscaled.
    set_logical_size();
    *width = w;
    *height = h;
    return rc == 0;
}

}  // namespace play
