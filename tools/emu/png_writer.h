// Test equipment: the emulated screen as a PNG file (8-bit RGB), with libpng.
#pragma once

#include <cstdint>
#include <string>

namespace emu {

// pixels: 240 x 160, 0x00BBGGRR. False when the file cannot be written.
bool write_png(const std::string &path, const uint32_t *pixels);

}  // namespace emu
