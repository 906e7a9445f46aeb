// Test equipment: key scripts, the keys a headless run holds in each frame.
// "START@10,SELECT@20+3,UP+RIGHT@30": keys (joined by '+') held from a frame
// for a number of frames (default 1, never 0). The bits are the keypad's
// KEY_ bits.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace emu {

// The most frames a headless run has: about 19 days of the console's time,
// far past any test, and far from any integer's limit.
constexpr uint64_t MAX_RUN_FRAMES = 100000000;

struct KeyEvent {
    uint16_t keys;
    uint64_t frame;
    uint64_t duration = 1;
};
using KeyScript = std::vector<KeyEvent>;
// Throws std::invalid_argument on a malformed script, an unknown key, a
// hold of 0 frames or an event that ends past MAX_RUN_FRAMES.
KeyScript parse_key_script(const std::string &text);
uint16_t keys_at(const KeyScript &script, uint64_t frame);
// KEY_ bit of a key name (A B SELECT START RIGHT LEFT UP DOWN R L), or 0.
uint16_t key_bit(const std::string &name);

}  // namespace emu
