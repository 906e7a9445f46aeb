// The clock protocol as the emulated cartridge bus sees it: every access of
// a refresh, in order, and the bytes that cross the wire.
#include "e2e_support.h"

#include "bus_decoder.h"

namespace e2e {
namespace {

const chip_model::DateTime RECORD = bcd(24, 12, 31, 2, 23, 59, 58);

class RefreshOnTheBus : public ::testing::TestWithParam<Chip> {};

// rtc_enable is 88 writes and 8 reads, rtc_get 376 writes and 56 reads, each
// access one 16-bit access at its register, nothing else in between.
TEST_P(RefreshOnTheBus, AccessesAreExactlyTheDriversSequence)
{
    Kestrin k(cartridge(GetParam(), "POKEMON EMER", RECORD));
    const Accesses enable = rtc_enable_accesses();
    const Accesses get = rtc_get_accesses();
    ASSERT_EQ(88, count(enable, true));
    ASSERT_EQ(8, count(enable, false));
    ASSERT_EQ(376, count(get, true));
    ASSERT_EQ(56, count(get, false));

    // The same sequence on the first transfers after power-on and later.
    for (int refresh = 1; refresh <= 2; ++refresh) {
        SCOPED_TRACE("refresh " + std::to_string(refresh));
        k.press(KEY_START);
        const Accesses seen = tokens(k.take_accesses());
        ASSERT_EQ(enable.size() + get.size(), seen.size());
        EXPECT_EQ(enable, Accesses(seen.begin(), seen.begin() + (long)enable.size()));
        EXPECT_EQ(get, Accesses(seen.begin() + (long)enable.size(), seen.end()));
    }
    // Frames without START touch nothing.
    k.session().run_frames(5);
    EXPECT_TRUE(k.take_accesses().empty());
}

// The bytes decoded from the program's side of the bus are the ones the
// clock holds.
TEST_P(RefreshOnTheBus, BytesOnTheWireAreTheClocks)
{
    Kestrin k(cartridge(GetParam(), "POKEMON EMER", RECORD));
    k.press(KEY_START);
    k.take_accesses();
    if (auto *chip = k.session().project_chip())
        chip->clear_transfers();
    k.press(KEY_START);

    const std::vector<bus::BusTransfer> wire = bus::decode_transfers(k.take_accesses());
    ASSERT_EQ(2u, wire.size());
    EXPECT_EQ(0x63, wire[0].command);
    EXPECT_EQ(std::vector<uint8_t>{chip_model::STATUS_24H}, wire[0].data);
    EXPECT_EQ(0x65, wire[1].command);
    ASSERT_EQ(7u, wire[1].data.size());

    if (auto *chip = k.session().project_chip()) {
        // What the chip model says it sent, transfer by transfer. Each
        // operation closed its transfer: none stays open between refreshes.
        const auto &seen = chip->transfers();
        ASSERT_EQ(2u, seen.size());
        EXPECT_FALSE(chip->in_transfer());
        for (size_t i = 0; i < 2; ++i) {
            EXPECT_EQ(wire[i].command, seen[i].command) << "transfer " << i;
            EXPECT_EQ(wire[i].data, seen[i].sent) << "transfer " << i;
        }
    }
    // Both models hold the record given; the hour byte may carry the chip's
    // PM flag (bit 7), which is not a digit.
    for (size_t i = 0; i < 7; ++i) {
        const uint8_t digits = i == 4 ? wire[1].data[i] & 0x3F : wire[1].data[i];
        EXPECT_EQ(RECORD[i], digits) << "record byte " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(BothChips, RefreshOnTheBus, ::testing::ValuesIn(BOTH_CHIPS), chip_name);

// Each data read is the access right after a clock-high write (the bit
// cell's sample), and the emulator's cycle counts run forward.
TEST(BusTiming, ReadsFollowTheirClockHighWrite)
{
    Kestrin k(cartridge(Chip::Project, "POKEMON EMER", RECORD));
    k.press(KEY_START);
    const std::vector<bus::BusAccess> seen = k.take_accesses();
    ASSERT_FALSE(seen.empty());
    for (size_t i = 1; i < seen.size(); ++i) {
        EXPECT_LT(seen[i - 1].cycle, seen[i].cycle) << "access " << i;
        if (!seen[i].write) {
            EXPECT_TRUE(seen[i - 1].write && seen[i - 1].address == GPIO_DATA_ADDRESS &&
                        seen[i - 1].value == 5)
                << "read " << i << " does not follow the clock-high write";
        }
    }
}

}  // namespace
}  // namespace e2e
