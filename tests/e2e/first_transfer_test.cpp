// The first transfer after the cartridge powers up.
//
// rtc_enable opens with GPIO_DATA 1 then 5 and only then writes GPIO_DIR 7.
// After power-on the direction register is 0, so those two data writes reach
// no pin: the chip never sees chip select drop and rise with the clock high,
// and the status read is not a transfer for it. The program samples the
// undriven data line, which floats high: the status byte reads 0xFF and the
// first refresh shows the power flag. rtc_get's opening writes GPIO_DIR while
// chip select is low, so it is seen, and from then on the direction register
// is set and every opening works. The games' own driver opens a transfer in
// the same order, and the program keeps it.
#include "e2e_support.h"

namespace e2e {
namespace {

const chip_model::DateTime RECORD = bcd(24, 12, 31, 2, 23, 59, 58);

const char FIRST_REFRESH[] = R"(
 Kestrin
 ----------------------------

 Cart Inserted is:
   POKEMON EMER

 Power flag raised!

 Battery probably dead.

 Power: 1  12/24: 1  IntAE: 1
 IntME: 1  IntFE: 1


 Press START to refresh.
)";

class FirstTransfer : public ::testing::TestWithParam<Chip> {};

// mGBA's accurate port mode and the project's chip model agree on it.
TEST_P(FirstTransfer, FirstRefreshReadsTheFloatingDataLine)
{
    Kestrin k(cartridge(GetParam(), "POKEMON EMER", RECORD));
    EXPECT_EQ(text(grid(FIRST_REFRESH)), text(k.press(KEY_START)));

    const std::vector<emu::BusTransfer> wire = emu::decode_transfers(k.take_accesses());
    ASSERT_EQ(2u, wire.size());
    EXPECT_EQ(0x63, wire[0].command);
    EXPECT_EQ(std::vector<uint8_t>{0xFF}, wire[0].data) << "the status byte as the program read it";
    // The date-time read of the same refresh is already recognised.
    ASSERT_EQ(7u, wire[1].data.size());
    EXPECT_EQ(RECORD[2], wire[1].data[2]);

    const Screen second = k.press(KEY_START);
    EXPECT_EQ(" Current date is:", line(second, 7));
    EXPECT_EQ("   31/12/2024  wkday:  2", line(second, 8));
    EXPECT_EQ(" Press SELECT to edit.", line(second, 17));
}

INSTANTIATE_TEST_SUITE_P(BothChips, FirstTransfer, ::testing::ValuesIn(BOTH_CHIPS), chip_name);

// The chip saw only the date-time read of the first refresh: its status
// register, power flag included, is untouched by it.
TEST(FirstTransferProjectChip, ChipSeesOnlyTheDateTimeRead)
{
    Kestrin k(cartridge(Chip::Project, "POKEMON EMER", RECORD,
                        chip_model::STATUS_POWER | chip_model::STATUS_24H));
    k.press(KEY_START);
    const auto &seen = k.session().project_chip()->transfers();
    ASSERT_EQ(1u, seen.size());
    EXPECT_EQ(chip_model::CMD_DATETIME_READ, seen[0].command);
    EXPECT_EQ(chip_model::STATUS_POWER | chip_model::STATUS_24H, k.session().project_chip()->status());

    // The second refresh reads the real status: the flag shows, and the
    // read clears it in the chip.
    const Screen second = k.press(KEY_START);
    EXPECT_EQ(" Power flag raised!", line(second, 7));
    EXPECT_EQ(" Power: 1  12/24: 1  IntAE: 0", line(second, 11));
    EXPECT_EQ(chip_model::STATUS_24H, k.session().project_chip()->status());
}

// mGBA's other port mode lets a data write drive every pin whatever the
// direction register says: the first opening is then seen.
TEST(FirstTransferMgba, RecognisedWithVbaBugCompat)
{
    emu::Cartridge cart = cartridge(Chip::Mgba, "POKEMON EMER", RECORD);
    cart.vba_bug_compat = true;
    Kestrin k(cart);
    const Screen first = k.press(KEY_START);
    EXPECT_EQ("   31/12/2024  wkday:  2", line(first, 8));
    EXPECT_EQ(" Power: 0  12/24: 1  IntAE: 0", line(first, 11));
}

}  // namespace
}  // namespace e2e
