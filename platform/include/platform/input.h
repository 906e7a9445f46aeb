// Keypad: sampled once a frame with scanKeys, read with keysDown.
#pragma once

#include "platform/key_bits.h"
#include "platform/types.h"

// Takes one sample of the keypad.
void scanKeys(void);
// Keys pressed at a sample whose previous sample saw them released, gathered
// since the last call (a key released again drops out); the set is cleared.
u16 keysDown(void);
// Keys pressed at the last sample.
u16 keysHeld(void);
// Forgets every sample: all keys count as released again (start-up state).
void keysReset(void);
