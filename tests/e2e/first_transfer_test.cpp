// The first transfer after the cartridge powers up.
//
// After power-on the direction register is 0, so a data write reaches no
// pin. Every opening drops chip select once more after its direction write,
// so the chip sees chip select low with the clock high and then rising
// whatever the direction register held: the very first START on a freshly
// inserted cartridge shows the clock, and a save that is the first transfer
// is taken.
#include "e2e_support.h"

#include "bus_decoder.h"

namespace e2e {
namespace {

const chip_model::DateTime RECORD = bcd(24, 12, 31, 2, 23, 59, 58);

class FirstTransfer : public ::testing::TestWithParam<Chip> {};

// mGBA's accurate port mode (a data write reaches only output pins, a
// direction write drives nothing) and the project's chip model agree.
TEST_P(FirstTransfer, FirstRefreshShowsTheClock)
{
    Kestrin k(cartridge(GetParam(), "POKEMON EMER", RECORD));
    const Screen first = k.press(KEY_START);
    EXPECT_EQ(" Current date is:", line(first, INFO_DATE_LABEL));
    EXPECT_EQ("   31/12/2024  wkday:  2", line(first, INFO_DATE));
    EXPECT_EQ("   23:59:58", line(first, INFO_TIME));
    EXPECT_EQ(" Power: 0  12/24: 1  IntAE: 0", line(first, INFO_FLAGS_1));
    EXPECT_EQ(" Press SELECT to edit.", line(first, INFO_EDIT_HINT));

    const std::vector<bus::BusAccess> seen = k.take_accesses();
    EXPECT_EQ(refresh_accesses(), tokens(seen));
    const std::vector<bus::BusTransfer> wire = bus::decode_transfers(seen);
    ASSERT_EQ(2u, wire.size());
    EXPECT_EQ(0x63, wire[0].command);
    EXPECT_EQ(std::vector<uint8_t>{0x40}, wire[0].data) << "the status byte as the program read it";
}

INSTANTIATE_TEST_SUITE_P(BothChips, FirstTransfer, ::testing::ValuesIn(BOTH_CHIPS), chip_name);

// The project's chip sees both transfers of the first refresh, and its read
// of the status clears the power flag.
TEST(FirstTransferProjectChip, ChipSeesTheStatusReadAtOnce)
{
    Kestrin k(cartridge(Chip::Project, "POKEMON EMER", RECORD,
                        chip_model::STATUS_POWER | chip_model::STATUS_24H));
    const Screen first = k.press(KEY_START);
    EXPECT_EQ(" Power flag raised!", line(first, INFO_POWER_WARNING));
    const auto &seen = k.session().project_chip()->transfers();
    ASSERT_EQ(2u, seen.size());
    EXPECT_EQ(chip_model::CMD_STATUS_READ, seen[0].command);
    EXPECT_EQ(chip_model::CMD_DATETIME_READ, seen[1].command);
    EXPECT_EQ(chip_model::STATUS_24H, k.session().project_chip()->status());
    EXPECT_EQ("   31/12/2024  wkday:  2", line(k.press(KEY_START), INFO_DATE));
}

// SELECT before any START opens the editor, whose load is then the first
// transfer; a save straight after is the first write, and it is taken.
TEST(FirstTransferProjectChip, FirstSaveIsTaken)
{
    Kestrin k(cartridge(Chip::Project, "POKEMON EMER", RECORD));
    EXPECT_EQ("  31 / 12 / 2024  wkd: 2", line(k.press(KEY_SELECT), EDIT_DATE));
    k.press(KEY_DOWN);  // day 30
    EXPECT_EQ(" Clock updated.", line(k.press(KEY_START), RESULT));
    EXPECT_EQ("   30/12/2024  wkday:  2", line(k.press(KEY_START), INFO_DATE));
}

// mGBA's other port mode lets a data write drive every pin whatever the
// direction register says: the opening works there too.
TEST(FirstTransferMgba, RecognisedWithVbaBugCompat)
{
    emu::Cartridge cart = cartridge(Chip::Mgba, "POKEMON EMER", RECORD);
    cart.vba_bug_compat = true;
    Kestrin k(cart);
    const Screen first = k.press(KEY_START);
    EXPECT_EQ("   31/12/2024  wkday:  2", line(first, INFO_DATE));
    EXPECT_EQ(" Power: 0  12/24: 1  IntAE: 0", line(first, INFO_FLAGS_1));
}

}  // namespace
}  // namespace e2e
