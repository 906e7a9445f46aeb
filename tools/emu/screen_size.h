// The console's picture, as the emulator tool hands it out (240 x 160 pixels,
// 0x00BBGGRR), and the program's text grid on it: cells of 8 x 8 pixels.
#pragma once

namespace emu {

constexpr int SCREEN_WIDTH = 240;
constexpr int SCREEN_HEIGHT = 160;
constexpr int TEXT_COLUMNS = 30;
constexpr int TEXT_ROWS = 20;

}  // namespace emu
