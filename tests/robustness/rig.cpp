/*
 * Converts title text to the header's twelve bytes and gives the title the program would read from
 * a slot.
 */
#include "rig.h"

namespace robustness {

std::array<uint8_t, 12> title_bytes(const std::string &text)
{
    std::array<uint8_t, 12> t{};
    for (size_t i = 0; i < t.size() && i < text.size(); ++i)
        t[i] = (uint8_t)text[i];
    return t;
}

std::array<uint8_t, 12> title_read(const CartSpec &cart)
{
    return cart.slot == chip_model::SlotKind::Empty ? title_bytes("P") : cart.title;
}

}  // namespace robustness
