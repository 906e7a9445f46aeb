// The keypad's key bits, in KEYINPUT bit order (the register reads 0 for a
// pressed key). Nothing else, so that the test equipment that presses keys
// takes them from here too.
#pragma once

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
