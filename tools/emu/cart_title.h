// Test equipment: a cartridge header's title, from text. Runs no emulator,
// so the player parses its --title with no mGBA linked.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace emu {

// A title from text: up to 12 bytes, the rest 0.
std::array<uint8_t, 12> make_title(const std::string &text);
// A title typed on a command line: at most 12 bytes with C escapes
// (\n \t \\ \" \e \xHH \NNN ...), padded with zero bytes. On an error returns
// false with a one-line reason.
bool parse_title(const std::string &text, std::array<uint8_t, 12> *title, std::string *error);

}  // namespace emu
