/*
 * Runs the tests on the host rig, a million frames by default.
 */
#include "test_rig.h"

namespace robustness {

std::unique_ptr<Rig> test_rig()
{
    return make_host_rig();
}

long test_rig_default_frames()
{
    return 1000000;
}

}  // namespace robustness
