// Keypad: sampled once a frame with scanKeys, read with keysDown.
#pragma once

#include "platform/types.h"

// KEYINPUT bit order (the register reads 0 for a pressed key).
enum {
    KEY_A = 1 << 0,
    KEY_B = 1 << 1,
    KEY_SELECT = 1 << 2,
    KEY_START = 1 << 3,
    KEY_RIGHT = 1 << 4,
    KEY_LEFT = 1 << 5,
    KEY_UP = 1 << 6,
    KEY_DOWN = 1 << 7,
    KEY_R = 1 << 8,
    KEY_L = 1 << 9,
};
enum { KEY_MASK = 0x03FF };

// Takes one sample of the keypad.
void scanKeys(void);
// Keys pressed at a sample whose previous sample saw them released, gathered
// since the last call (a key released again drops out); the set is cleared.
u16 keysDown(void);
// Keys pressed at the last sample.
u16 keysHeld(void);
// Forgets every sample: all keys count as released again (start-up state).
void keysReset(void);
