#include "rig.h"

#include "cart_title.h"

namespace robustness {

std::array<uint8_t, 12> title_read(const CartSpec &cart)
{
    return cart.slot == chip_model::SlotKind::Empty ? emu::make_title("P") : cart.title;
}

}  // namespace robustness
