// Test equipment: key scripts, the keys a headless run holds in each frame.
// "START@10,SELECT@20+3,UP+RIGHT@30": keys (joined by '+') held from a frame
// for a number of frames (default 1). The bits are the keypad's KEY_ bits.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace emu {

struct KeyEvent {
    uint16_t keys;
    uint64_t frame;
    uint64_t duration = 1;
};
using KeyScript = std::vector<KeyEvent>;
// Throws std::invalid_argument on a malformed script or an unknown key.
KeyScript parse_key_script(const std::string &text);
uint16_t keys_at(const KeyScript &script, uint64_t frame);
// KEY_ bit of a key name (A B SELECT START RIGHT LEFT UP DOWN R L), or 0.
uint16_t key_bit(const std::string &name);

}  // namespace emu
