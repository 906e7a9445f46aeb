// Test equipment: a number on a command line, read whole and within its
// range. A number too large for any integer is out of range like any other,
// never an exception.
#pragma once

#include <cstdint>
#include <string>

namespace emu {

// `text` as a number in base 10 or 16, digits only, from 0 to `max`
// (at most UINT64_MAX / 16). False for anything else, a number past `max`
// however long included.
inline bool parse_number(const std::string &text, int base, uint64_t max, uint64_t *value)
{
    if (text.empty())
        return false;
    uint64_t v = 0;
    for (char c : text) {
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return false;
        v = v * (uint64_t)base + (uint64_t)digit;
        if (v > max)
            return false;  // stops before it could overflow
    }
    *value = v;
    return true;
}

}  // namespace emu
