// The rig a test binary runs on: each binary links one implementation.
#pragma once

#include <memory>

#include "rig.h"

namespace robustness {

std::unique_ptr<Rig> test_rig();
// Length of the random run unless KESTRIN_FRAMES says otherwise.
long test_rig_default_frames();

}  // namespace robustness
