// Hostile cartridges: an empty slot, chips that answer nonsense, titles full
// of bytes that are not text. Each case is a short key script with the screen
// the user must see after each key, the state the program ends in and the
// records it writes to the clock (none, unless the user saved).
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "front_end_model.h"
#include "rig.h"

namespace robustness {

struct Expect {
    enum Kind { Exactly, StartScreen } kind = Exactly;
    Screen screen{};
};

// One key press (held for a frame, then released for a frame) and what the
// screen shows once it has taken effect.
struct Step {
    uint16_t keys;
    Expect after;
};

struct HostileCase {
    std::string name;  // a test name: letters, digits and underscores
    CartSpec cart;
    std::vector<Step> steps;
    State state_after;
    std::vector<Record> writes;  // date-time records on the bus, clock form
    // The title is printable, so no text may stand outside the layout.
    bool keeps_layout = true;
};

std::vector<HostileCase> hostile_cases();
// For test names and messages: the case's name only.
void PrintTo(const HostileCase &c, std::ostream *out);

}  // namespace robustness
