// Saves that a cartridge may not keep: a flash cart's translated clock, which
// keeps a write only when chip select stays high long enough after its last
// bit, and a cartridge pulled between the save and its read-back.
#include "e2e_support.h"

namespace e2e {
namespace {

// A settle that no save of Kestrin's waits out: the driver keeps chip select
// high at most 50,000 cycles after a write's last bit.
constexpr uint64_t LONGER_THAN_THE_DRIVERS_SETTLE = 60000;

const chip_model::DateTime RECORD = bcd(24, 12, 31, 2, 23, 59, 58);
// The day one down from RECORD's, as the editor saves it after one DOWN.
const chip_model::DateTime RECORD_DAY_DOWN = bcd(24, 12, 30, 2, 23, 59, 58);

emu::Cartridge translated_cart(uint8_t status = chip_model::STATUS_24H,
                               uint64_t settle = chip_model::TRANSLATED_SETTLE_CYCLES)
{
    emu::Cartridge cart = cartridge(Chip::Translated, "POKEMON EMER", RECORD, status);
    cart.translated_settle = settle;
    return cart;
}

// The editor opened on the clock and the day stepped down one; the accesses
// so far forgotten.
void edit_day_down(Kestrin &k)
{
    k.refresh();
    k.press(KEY_SELECT);
    ASSERT_EQ("  30 / 12 / 2024  wkd: 2", line(k.press(KEY_DOWN), EDIT_DATE));
    k.take_accesses();
}

// A save on an EZ-Flash Omega-like cart: the writes wait out its settle, so
// it keeps them, the screen says so, and a later reading shows the clock
// set. A clock in 12-hour mode gets the games' reset and status 0x40 first,
// a second write to keep.
TEST(TranslatedCart, KeepsTheSaveAndReadsItBack)
{
    for (const uint8_t status : {uint8_t{chip_model::STATUS_24H}, uint8_t{0x00}}) {
        SCOPED_TRACE("status " + std::to_string(status));
        Kestrin k(translated_cart(status));
        edit_day_down(k);
        EXPECT_EQ(text(clock_updated_screen()), text(k.press(KEY_START)));
        chip_model::ClockChipModel &chip = *k.session().project_chip();
        EXPECT_EQ(0, chip.lost_writes());
        EXPECT_EQ(chip_model::STATUS_24H, chip.status());
        const Screen after = k.refresh();
        EXPECT_EQ("   30/12/2024  wkday:  2", line(after, INFO_DATE));
        EXPECT_EQ("   23:59:58", line(after, INFO_TIME));
        EXPECT_EQ(FLAGS_24H.line1, line(after, INFO_FLAGS_1));
    }
}

// A cart whose clock needs longer than the driver waits loses the writes,
// and the read-back shows the clock as the lost writes leave it: as it was,
// or, for a clock in 12-hour mode, as the reset (which has no data to lose)
// left it. This is what every save on such a cart would say without the
// settle.
TEST(TranslatedCart, ASettleLongerThanTheDriversLosesTheSave)
{
    struct Case {
        uint8_t status;
        int lost;  // the status write and the date-time write
        const char *read_back, *date;
    };
    const Case cases[] = {
        {chip_model::STATUS_24H, 1, "   31/12/2024  23:59:58", "   31/12/2024  wkday:  2"},
        {0x00, 2, "   01/01/2000  00:00:00", "   01/01/2000  wkday:  0"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE("status " + std::to_string(c.status));
        Kestrin k(translated_cart(c.status, LONGER_THAN_THE_DRIVERS_SETTLE));
        edit_day_down(k);
        EXPECT_EQ(text(not_updated_screen(c.read_back)), text(k.press(KEY_START)));
        EXPECT_EQ(c.lost, k.session().project_chip()->lost_writes());
        EXPECT_EQ(c.date, line(k.refresh(), INFO_DATE));
    }
}

// The cartridge pulled, or swapped for another with a clock, between the
// save's frame and the next, which reads the clock back: the screen tells
// what the slot holds then, never "Clock updated.".
TEST(TranslatedCart, ACartridgeChangedBeforeTheReadBackIsToldAsItIs)
{
    struct Case {
        const char *what;
        void (*change)(emu::Session &);
        const char *read_back;
    };
    const Case cases[] = {
        {"pulled", [](emu::Session &s) { s.pull_cartridge(); }, "   No clock answers."},
        {"another clock",
         [](emu::Session &s) { s.project_chip()->set_datetime(bcd(30, 6, 15, 6, 8, 7, 6)); },
         "   15/06/2030  08:07:06"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Kestrin k(translated_cart());
        edit_day_down(k);
        const Screen editor = k.screen();
        k.session().run_frame(KEY_START);
        EXPECT_EQ(text(editor), text(k.screen())) << "the save's frame draws the editor only";
        const std::vector<chip_model::Transfer> &seen = k.session().project_chip()->transfers();
        ASSERT_FALSE(seen.empty());
        EXPECT_EQ(chip_model::CMD_DATETIME_WRITE, seen.back().command);
        EXPECT_EQ(std::vector<uint8_t>(RECORD_DAY_DOWN.begin(), RECORD_DAY_DOWN.end()), seen.back().received);
        EXPECT_EQ(0, k.session().project_chip()->lost_writes()) << "the write was kept";

        c.change(k.session());
        k.session().run_frame(0);
        EXPECT_EQ(text(not_updated_screen(c.read_back)), text(k.screen()));
    }
}

std::vector<uint16_t> values_read(const std::vector<bus::BusAccess> &accesses)
{
    std::vector<uint16_t> values;
    for (const bus::BusAccess &a : accesses)
        if (!a.write)
            values.push_back(a.value);
    return values;
}

// The harness's pull, checked against a session that starts with the slot
// empty (whose open bus the screens' tests check): the same screen, the
// same values read from the port, with either clock in the slot before.
TEST(PulledCartridge, ReadsAsAnEmptySlot)
{
    emu::Cartridge empty;
    empty.present = false;
    Kestrin never_there(empty);
    const Screen expected = never_there.refresh();
    ASSERT_EQ(text(no_clock_screen("   P")), text(expected));
    const std::vector<uint16_t> open_bus = values_read(never_there.take_accesses());
    ASSERT_EQ(8u + 56u, open_bus.size());

    for (const Chip chip : BOTH_CHIPS) {
        SCOPED_TRACE(chip == Chip::Project ? "project's chip" : "mGBA's clock");
        Kestrin k(cartridge(chip, "POKEMON EMER", RECORD));
        ASSERT_EQ("   POKEMON EMER", line(k.refresh(), INFO_TITLE));
        k.session().pull_cartridge();
        k.take_accesses();
        EXPECT_EQ(text(expected), text(k.refresh()));
        EXPECT_EQ(open_bus, values_read(k.take_accesses()));
        if (chip == Chip::Project) {
            EXPECT_EQ(2u, k.session().project_chip()->transfers().size())
                << "the chip out of the slot saw only the refresh before the pull";
        }
    }
}

}  // namespace
}  // namespace e2e
