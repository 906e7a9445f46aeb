/*
 * Supplies the title tests expect: the cartridge's own, or an empty slot's.
 */
#include "rig.h"

#include "cart_title.h"

namespace robustness {

chip_model::CartTitle title_read(const CartSpec &cart)
{
    return cart.slot == chip_model::SlotKind::Empty ? chip_model::make_title("P") : cart.title;
}

}  // namespace robustness
