// Test equipment: a cartridge header's title, from text. Runs no emulator,
// so the player parses its --title with no mGBA linked.
#pragma once

#include <string>

#include "clock_chip_model.h"

namespace chip_model {

// A title from text: up to CART_TITLE_LEN bytes, the rest 0.
CartTitle make_title(const std::string &text);
// A title typed on a command line: at most CART_TITLE_LEN bytes with C escapes
// (\n \t \\ \" \e \xHH \NNN ...), padded with zero bytes. On an error returns
// false with a one-line reason.
bool parse_title(const std::string &text, CartTitle *title, std::string *error);

}  // namespace chip_model
