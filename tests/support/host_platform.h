// The host harness, by the name the tests include it under.
#pragma once

#include "host_harness.h"
