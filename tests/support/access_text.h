// GPIO access sequences as text, for comparing what a bus saw with what the
// clock protocol says it must see. One token per access: "ctrl=1", "dir=7",
// "data=5", "read" (what a read returned is not part of the sequence; a read
// of another register is "read dir" or "read ctrl").
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace access_text {

using Accesses = std::vector<std::string>;

Accesses ops(const std::string &text);          // "ctrl=1 data=1 data=5 dir=7"
Accesses data_writes(const std::string &text);  // "4 4 4 5" -> data=4 data=4 ...
// The bit cells of bits sent, in wire order: "0110 0011" (blanks ignored).
// Each bit d: three clock-low writes of 4 + 2d, then the clock-high 5 + 2d.
Accesses send_bits(const std::string &wire_bits);
Accesses send_command(uint8_t command);  // most significant bit first
Accesses send_data(uint8_t byte);        // least significant bit first
// n bytes received: per bit, five clock-low writes of 4, the clock-high 5,
// then the read.
Accesses receive_bytes(int n);
// The closing of every clock operation: chip select low with the clock
// high, written twice.
Accesses closing();
Accesses operator+(Accesses a, const Accesses &b);
int count(const Accesses &accesses, bool writes);

// The first difference, with some context, or success.
::testing::AssertionResult same_accesses(const Accesses &actual, const Accesses &expected);

}  // namespace access_text
