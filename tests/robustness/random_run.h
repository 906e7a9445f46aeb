// Long random runs: random key presses, several at once and held ones
// included, against a chip that answers valid values most of the time and
// garbage sometimes, with every frame held to the front-end model.
#pragma once

#include <cstdint>
#include <string>

#include "front_end_model.h"
#include "rig.h"

namespace robustness {

struct RandomRunReport {
    long frames = 0;  // frames run and checked
    double seconds = 0;
    bool ok = true;
    std::string failure;  // with the seed, the frame and the last keys
    FrontEndModel::Counts counts;
    long replies = 0, garbled_status = 0, garbled_datetime = 0, edge_dates = 0;
    // The worst frame of work but a save's, and the worst save's frame (it
    // may take three settles).
    uint64_t worst_busy_cycles = 0;
    long worst_busy_frame = -1;
    std::string worst_busy_what;  // the state and keys of that frame
    uint64_t worst_save_cycles = 0;
    long worst_save_frame = -1;
    long long_frames = 0;         // frames whose work outlasted one display frame
};

// Seed and length: the defaults, unless KESTRIN_SEED or KESTRIN_FRAMES say
// otherwise (decimal, or hexadecimal with 0x).
uint64_t run_seed();
long run_frames(long default_frames);

// On a cartridge with a clock (that answers garbage now and then), a
// cartridge without one, or an empty slot.
RandomRunReport random_run(Rig &rig, uint64_t seed, long frames,
                           chip_model::SlotKind slot = chip_model::SlotKind::Clock);
const char *slot_name(chip_model::SlotKind slot);

std::string summary(const char *rig_name, uint64_t seed, chip_model::SlotKind slot, const RandomRunReport &report);

}  // namespace robustness
