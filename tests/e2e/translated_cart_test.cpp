// Saves that a cartridge may not keep: a flash cart's translated clock, which
// keeps a write only when chip select stays high long enough after its last
// bit, and a cartridge pulled between the save and its read-back.
#include "e2e_support.h"

namespace e2e {
namespace {

const chip_model::DateTime RECORD = bcd(24, 12, 31, 2, 23, 59, 58);

// The harness's pull, checked against a session that starts with the slot
// empty: the same screen (the open bus's title "P", no clock) and the same
// open-bus reads of the port.
TEST(PulledCartridge, ReadsAsAnEmptySlot)
{
    emu::Cartridge empty;
    empty.present = false;
    Kestrin never_there(empty);
    const Screen expected = never_there.refresh();
    ASSERT_EQ(text(no_clock_screen("   P")), text(expected));

    Kestrin k(cartridge(Chip::Project, "POKEMON EMER", RECORD));
    ASSERT_EQ("   POKEMON EMER", line(k.refresh(), INFO_TITLE));
    k.session().pull_cartridge();
    k.take_accesses();
    EXPECT_EQ(text(expected), text(k.refresh()));
    int reads = 0;
    for (const emu::BusAccess &a : k.take_accesses())
        if (!a.write) {
            EXPECT_EQ(0x0062, a.value) << "read at cycle " << a.cycle;
            ++reads;
        }
    EXPECT_EQ(8 + 56, reads);
    EXPECT_EQ(2u, k.session().project_chip()->transfers().size())
        << "the chip out of the slot saw only the refresh before the pull";
}

}  // namespace
}  // namespace e2e
