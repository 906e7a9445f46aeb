// Test equipment: the text of the emulated screen, decoded with the project's
// 1bpp font file (96 glyphs of 8 bytes, row 0 first, bit 7 the leftmost
// pixel; glyph i is console tile i: characters 0x20..0x7E, then the
// placeholder glyph). Runs no emulator: it reads a picture.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "screen_size.h"
#include "session_error.h"

namespace emu {

// What a decoded screen cell shows when it matches no glyph of the font, and
// for the console's placeholder glyph (the last glyph of the font file).
constexpr char UNKNOWN_CELL = '?';
constexpr char PLACEHOLDER_CELL = '\x7f';

// Throws SessionError for a font file it cannot read or use.
class FontDecoder {
public:
    explicit FontDecoder(const std::vector<uint8_t> &font);
    static FontDecoder from_file(const std::string &path);
    // The cells of a 240 x 160 picture: each decoded by exact pixel match
    // (unknown cell -> UNKNOWN_CELL, placeholder glyph -> PLACEHOLDER_CELL).
    // The background colour is the picture's most frequent one; every other
    // pixel counts as ink.
    std::array<std::string, TEXT_ROWS> decode(const uint32_t *pixels) const;

private:
    std::vector<std::pair<uint64_t, char>> glyphs_;  // ink mask -> character, sorted
};

}  // namespace emu
