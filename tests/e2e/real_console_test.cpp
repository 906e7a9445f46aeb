// What a real console and a real cartridge need of the program, beyond what
// the emulators' models ask: the games' closing after every operation, the
// games' status after a switch to 24-hour mode, wait states that do not
// depend on the loader, and the clock at the games' own pace.
#include "e2e_support.h"

#include "clock_phases.h"
#include "driver_limits.h"

namespace e2e {
namespace {

// The games' pace and the settles (driver_limits.h).
using bus::PHASE_LONGEST;
using bus::PHASE_SHORTEST;
using bus::SETTLE_LONGEST;
using bus::SETTLE_SHORTEST;

const chip_model::DateTime RECORD = bcd(24, 12, 31, 2, 23, 59, 58);

// A clock in 12-hour mode with every interrupt bit set: a save writes the
// status first.
emu::Cartridge twelve_hour_cart()
{
    return cartridge(Chip::Project, "POKEMON RUBY", bcd(24, 6, 15, 6, 9, 30, 0),
                     chip_model::STATUS_INTAE | chip_model::STATUS_INTME | chip_model::STATUS_INTFE);
}

// Each press and exactly what it puts on the bus: every operation, the
// status write among them, ends with chip select low written twice, and
// the chip is left deselected.
TEST(Closing, EveryOperationEndsWithChipSelectLowTwice)
{
    Kestrin k(twelve_hour_cart());
    const chip_model::DateTime saved = bcd(24, 6, 16, 6, 9, 30, 0);
    struct Step {
        const char *what;
        uint16_t key;
        Accesses bus;
        int row;
        const char *shows;
    };
    const Step steps[] = {
        {"refresh", KEY_START, refresh_accesses(), INFO_DATE_LABEL, " Current date is:"},
        {"editor load", KEY_SELECT, refresh_accesses(), ROW_HEADING, " Edit Real-Time Clock"},
        {"UP", KEY_UP, {}, EDIT_DATE, "  16 / 06 / 2024  wkd: 6"},
        {"save", KEY_START, save_accesses(saved, true) + refresh_accesses(), RESULT, " Clock updated."},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        EXPECT_EQ(step.shows, line(k.press(step.key), step.row));
        const std::vector<bus::BusAccess> seen = k.take_accesses();
        EXPECT_TRUE(same_accesses(tokens(seen), step.bus));
        for (const bus::BusTransfer &transfer : bus::decode_transfers(seen)) {
            ASSERT_GE(transfer.last_access, 1u);
            for (const size_t i : {transfer.last_access - 1, transfer.last_access}) {
                const bus::BusAccess &a = seen[i];
                EXPECT_TRUE(a.write && a.address == GPIO_DATA_ADDRESS && a.value == 1)
                    << "command " << (int)transfer.command << ", access " << i;
            }
        }
        EXPECT_FALSE(k.session().project_chip()->in_transfer());
    }
}

// The save resets a 12-hour clock and switches it to 24-hour mode with
// exactly 0x40, as the games do: the interrupt bits it had are not kept.
TEST(StatusWrite, TwelveHourClockGetsExactly0x40)
{
    Kestrin k(twelve_hour_cart());
    EXPECT_EQ(" Power: 0  12/24: 0  IntAE: 1", line(k.refresh(), INFO_FLAGS_1));
    k.press(KEY_SELECT);
    k.take_accesses();
    EXPECT_EQ(" Clock updated.", line(k.press(KEY_START), RESULT));
    const std::vector<bus::BusTransfer> wire = bus::decode_transfers(k.take_accesses());
    ASSERT_EQ(7u, wire.size());
    EXPECT_EQ(0x60, wire[2].command);
    EXPECT_EQ(0, wire[2].payload_bits);
    EXPECT_EQ(0x62, wire[3].command);
    EXPECT_EQ(std::vector<uint8_t>{0x40}, wire[3].data);
    EXPECT_EQ(0x64, wire[4].command);
    EXPECT_EQ(0x40, k.session().project_chip()->status());
    const Screen after = k.refresh();
    EXPECT_EQ("   09:30:00", line(after, INFO_TIME));
    EXPECT_EQ(" Power: 0  12/24: 1  IntAE: 0", line(after, INFO_FLAGS_1));
    EXPECT_EQ(" IntME: 0  IntFE: 0", line(after, INFO_FLAGS_2));
}

// The emulator tool makes the loader's store: the image finds it in force.
TEST(LoaderWaitcnt, IsInForceWhenTheImageStarts)
{
    Kestrin k(twelve_hour_cart(), {{WAITCNT_ADDRESS, FLASH_CART_MENU_WAITCNT}}, From::Reset);
    EXPECT_EQ(FLASH_CART_MENU_WAITCNT, k.session().io_register(WAITCNT_ADDRESS));
}

// Whatever WAITCNT the loader left, start-up puts back 0, and every clock
// phase inside every transfer of a refresh, an editor load and a save with
// a reset and a status write lasts the games' pace, measured on the bus:
// chip select's rise to the first clock edge too, and the last clock edge
// to chip select's fall after each read. The same holds with a loader's
// faster wait states in force, as the waits do not depend on them. Each
// write (the status and the date-time) and the reset holds chip select for
// the settle before its closing, and nothing else does.
TEST(LoaderWaitcnt, StartUpPutsBackZeroAndEveryPhaseKeepsTheGamesPace)
{
    struct Case {
        const char *what;
        std::vector<emu::BusWrite> loader;
        uint16_t in_force;  // WAITCNT while the transfers run
    };
    const Case cases[] = {
        {"a clean start", {}, 0},
        {"WAITCNT 0x4317 at entry", {{WAITCNT_ADDRESS, FLASH_CART_MENU_WAITCNT}}, 0},
        {"WAITCNT 0x4317 in force", {}, FLASH_CART_MENU_WAITCNT},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Kestrin k(twelve_hour_cart(), c.loader);
        EXPECT_EQ(0, k.session().io_register(WAITCNT_ADDRESS)) << "after start-up";
        if (c.in_force)
            k.session().store({WAITCNT_ADDRESS, c.in_force});
        std::vector<bus::BusAccess> seen;
        for (const uint16_t key : {KEY_START, KEY_SELECT, KEY_UP, KEY_START}) {
            k.press(key);
            const std::vector<bus::BusAccess> frame = k.take_accesses();
            seen.insert(seen.end(), frame.begin(), frame.end());
        }
        EXPECT_EQ(c.in_force, k.session().io_register(WAITCNT_ADDRESS));
        EXPECT_EQ(" Clock updated.", line(k.screen(), RESULT));
        const bus::ClockPhases phases = bus::clock_phases(seen);
        // Every bit cell of the 11 transfers (408 bits: 4 status reads of
        // 16, 4 date-time reads of 64, the reset's 8, a status write of 16
        // and a date-time write of 64) has a clock-low phase, and all but
        // the last of each transfer a clock-high one that another bit ends.
        ASSERT_TRUE(phases.shortest_low && phases.shortest_high && phases.longest_low && phases.longest_high);
        EXPECT_EQ(408u, phases.lows);
        EXPECT_EQ(408u - 11, phases.highs);
        EXPECT_GE(phases.shortest_low->cycles, PHASE_SHORTEST) << "at access " << phases.shortest_low->edge;
        EXPECT_GE(phases.shortest_high->cycles, PHASE_SHORTEST) << "at access " << phases.shortest_high->edge;
        EXPECT_LE(phases.longest_low->cycles, PHASE_LONGEST) << "at access " << phases.longest_low->edge;
        EXPECT_LE(phases.longest_high->cycles, PHASE_LONGEST) << "at access " << phases.longest_high->edge;
        ASSERT_TRUE(phases.shortest_select && phases.longest_select);
        EXPECT_GE(phases.shortest_select->cycles, PHASE_SHORTEST) << "at access " << phases.shortest_select->edge;
        EXPECT_LE(phases.longest_select->cycles, PHASE_LONGEST) << "at access " << phases.longest_select->edge;

        const std::vector<bus::BusTransfer> transfers = bus::decode_transfers(seen);
        ASSERT_EQ(transfers.size(), phases.deselects.size());
        int settles = 0;
        for (size_t i = 0; i < transfers.size(); ++i) {
            const uint8_t command = transfers[i].command;
            const uint64_t held = phases.deselects[i].cycles;
            if (command == chip_model::CMD_STATUS_WRITE || command == chip_model::CMD_DATETIME_WRITE ||
                command == chip_model::CMD_RESET) {
                ++settles;
                EXPECT_GE(held, SETTLE_SHORTEST) << "command " << (int)command;
                EXPECT_LE(held, SETTLE_LONGEST) << "command " << (int)command;
            } else {
                EXPECT_GE(held, PHASE_SHORTEST) << "command " << (int)command << ": the last phase";
                EXPECT_LE(held, PHASE_LONGEST) << "command " << (int)command << ": no settle";
            }
        }
        EXPECT_EQ(3, settles);
    }
}

// The project's chip counts on from the save: the write's record reaches its
// counter when the closing drops chip select, and the count restarts from
// the divider's reset, so the read-back in the same frame is what was sent,
// and a refresh a second later is one second on.
TEST(SaveThenRefresh, TheClockRunsOnFromTheSecondWritten)
{
    Kestrin k(cartridge(Chip::Project, "POKEMON EMER", RECORD));
    EXPECT_EQ("  23 : 59 : 58", line(k.press(KEY_SELECT), EDIT_TIME));
    k.press(KEY_DOWN);  // day 30
    EXPECT_EQ(" Clock updated.", line(k.press(KEY_START), RESULT));
    k.session().run_frames(58);  // with the press's two frames, about 1.02 s after the save
    const Screen s = k.refresh();
    EXPECT_EQ("   30/12/2024  wkday:  2", line(s, INFO_DATE));
    EXPECT_EQ("   23:59:59", line(s, INFO_TIME));
}

}  // namespace
}  // namespace e2e
