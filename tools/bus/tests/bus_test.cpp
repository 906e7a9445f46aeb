// The bus library: naming an access, the clock transfers read back from the
// data register, the serial clock's phases.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "access_text.h"
#include "bus_access.h"
#include "bus_decoder.h"
#include "clock_chip_model.h"
#include "clock_phases.h"
#include "platform/bus_facts.h"

namespace {

using namespace access_text;

// The address of a register by its token word ("data", "dir", "ctrl").
uint32_t address_of(const std::string &word)
{
    for (auto reg : {chip_model::GpioRegister::Data, chip_model::GpioRegister::Direction,
                     chip_model::GpioRegister::Control})
        if (register_word(reg) == word)
            return chip_model::gpio_register_address(reg);
    ADD_FAILURE() << "no register " << word;
    return 0;
}

// ---- naming an access ----

TEST(AccessName, TheRegistersNameWhatAndTheValue)
{
    const struct {
        bus::BusAccess access;
        const char *name;
    } cases[] = {
        {{0, GPIO_DATA_ADDRESS, true, 5}, "GPIO_DATA write 5"},
        {{0, GPIO_DATA_ADDRESS, false, 0x62}, "GPIO_DATA read 62"},
        {{0, GPIO_DIR_ADDRESS, true, 7}, "GPIO_DIR write 7"},
        {{0, GPIO_CTRL_ADDRESS, true, 1}, "GPIO_CTRL write 1"},
        // The register's upper byte is the register; the width is said.
        {{0, GPIO_DIR_ADDRESS + 1, false, 0, 8}, "GPIO_DIR read 0 (8-bit)"},
        {{0, GPIO_DATA_ADDRESS, true, 0xFFFF, 32}, "GPIO_DATA write FFFF (32-bit)"},
        // Outside the port: the address itself.
        {{0, GPIO_PORT_END, true, 3}, "0x080000CA write 3"},
        {{0, WAITCNT_ADDRESS, true, 0x4317}, "0x04000204 write 4317"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.name, bus::access_name(c.access));
}

// Only 16-bit accesses to the data register move the pins.
TEST(AccessName, WhatIsADataAccess)
{
    EXPECT_TRUE(bus::is_data_access({0, GPIO_DATA_ADDRESS, true, 5}));
    EXPECT_TRUE(bus::is_data_access({0, GPIO_DATA_ADDRESS + 1, false, 0}));
    EXPECT_FALSE(bus::is_data_access({0, GPIO_DATA_ADDRESS, true, 5, 8}));
    EXPECT_FALSE(bus::is_data_access({0, GPIO_DATA_ADDRESS, true, 5, 32}));
    EXPECT_FALSE(bus::is_data_access({0, GPIO_DIR_ADDRESS, true, 5}));
    EXPECT_FALSE(bus::is_data_access({0, GPIO_DATA_ADDRESS - 2, true, 5}));
}

// ---- the bus decoder ----

// Accesses from their tokens, 4 cycles apart, a settle 45,000; each data
// read gives the clock high, chip select high and the next of read_bits on
// the data line.
std::vector<bus::BusAccess> on_bus(const Accesses &accesses, const std::vector<int> &read_bits = {})
{
    std::vector<bus::BusAccess> out;
    size_t next_read = 0;
    uint64_t cycle = 100;
    for (const std::string &t : accesses) {
        if (t == settle()[0]) {
            cycle += 45000;  // a write's settle is time, not an access
            continue;
        }
        bus::BusAccess a{cycle += 4, GPIO_DATA_ADDRESS, true, 0};
        if (t == "read") {
            a.write = false;
            const bool one = next_read < read_bits.size() && read_bits[next_read++];
            a.value = (uint16_t)(GPIO_PIN_CS | GPIO_PIN_SCK | (one ? GPIO_PIN_SIO : 0));
        } else {
            const size_t eq = t.find('=');
            a.address = address_of(t.substr(0, eq));
            a.value = (uint16_t)std::stoi(t.substr(eq + 1), nullptr, 16);
        }
        out.push_back(a);
    }
    return out;
}

TEST(BusDecoder, TransfersOfTheThreeClockOperations)
{
    // 0x82 read LSB first: 0 1 0 0 0 0 0 1.
    const std::vector<int> status_bits = {0, 1, 0, 0, 0, 0, 0, 1};
    std::vector<int> bits = status_bits;
    const std::vector<uint8_t> record = {0x24, 0x12, 0x31, 0x06, 0x23, 0x59, 0x58};
    for (uint8_t b : record)
        for (int i = 0; i < 8; ++i)
            bits.push_back((b >> i) & 1);
    const Accesses read_side = refresh_accesses();
    const Accesses write_side = rtc_set_accesses(bcd(30, 6, 15, 6, 8, 7, 6));
    const std::vector<bus::BusAccess> accesses = [&] {
        auto a = on_bus(read_side, bits);
        const auto w = on_bus(write_side);
        a.insert(a.end(), w.begin(), w.end());
        return a;
    }();

    const std::vector<bus::BusTransfer> t = bus::decode_transfers(accesses);
    ASSERT_EQ(3u, t.size());
    EXPECT_EQ(0x63, t[0].command);
    EXPECT_EQ(std::vector<uint8_t>{0x82}, t[0].data);
    EXPECT_EQ(0x65, t[1].command);
    EXPECT_EQ(record, t[1].data);
    EXPECT_EQ(0x64, t[2].command);
    EXPECT_EQ((std::vector<uint8_t>{0x30, 0x06, 0x15, 0x06, 0x08, 0x07, 0x06}), t[2].data);

    // Each operation's accesses, from its opening (the control write, the
    // chip-select drop) to its last bit cell.
    const size_t enable = rtc_enable_accesses().size(), get = rtc_get_accesses().size();
    EXPECT_EQ(0u, t[0].first_access);
    EXPECT_EQ(enable - 1, t[0].last_access);
    EXPECT_EQ(enable, t[1].first_access);
    EXPECT_EQ(enable + get - 1, t[1].last_access);
    EXPECT_EQ(enable + get, t[2].first_access);
    EXPECT_EQ(accesses.size() - 1, t[2].last_access);
}

// Chip select rising with the clock low, or high already, opens nothing.
TEST(BusDecoder, OnlyADropThenARiseWithTheClockHighOpens)
{
    EXPECT_TRUE(bus::decode_transfers(on_bus(ops("data=4 data=5") + send_command(0x63))).empty());
    EXPECT_TRUE(bus::decode_transfers(on_bus(ops("data=0 data=4 data=5") + send_command(0x63))).empty());
    const auto t = bus::decode_transfers(on_bus(ops("data=1 data=5") + send_command(0x63)));
    ASSERT_EQ(1u, t.size());
    EXPECT_EQ(0x63, t[0].command);
}

// ---- the clock's phases ----

// A phase runs from the write that moves the clock to the next write that
// moves it, with chip select high at both: the time from chip select rising
// to the first clock fall, repeated writes and the closing do not count.
// Those two chip-select edges are measured apart.
TEST(ClockPhases, FromEdgeToEdgeInsideATransfer)
{
    const struct {
        const char *token;
        uint64_t cycle;
    } log[] = {
        {"data=1", 0},  {"data=5", 10}, {"data=4", 16}, {"data=4", 22}, {"dir=7", 25}, {"data=4", 28},
        {"data=5", 40}, {"data=6", 57}, {"data=6", 60}, {"data=6", 63}, {"data=7", 70}, {"data=1", 90},
        {"data=1", 96}, {"data=0", 99},
    };
    std::vector<bus::BusAccess> accesses;
    for (const auto &entry : log) {
        bus::BusAccess a = on_bus(ops(entry.token))[0];
        a.cycle = entry.cycle;
        accesses.push_back(a);
    }
    const bus::ClockPhases p = bus::clock_phases(accesses);
    EXPECT_EQ(2u, p.lows);
    EXPECT_EQ(1u, p.highs);
    ASSERT_TRUE(p.shortest_low && p.shortest_high);
    EXPECT_EQ(13u, p.shortest_low->cycles);  // 6 at 57 to 7 at 70; 4 at 16 to 5 at 40 is 24
    EXPECT_EQ(7u, p.shortest_low->edge);
    EXPECT_EQ(17u, p.shortest_high->cycles);  // 5 at 40 to 6 at 57
    EXPECT_EQ(6u, p.shortest_high->edge);
    ASSERT_TRUE(p.longest_low && p.longest_high && p.longest_select);
    EXPECT_EQ(24u, p.longest_low->cycles);  // 4 at 16 to 5 at 40
    EXPECT_EQ(2u, p.longest_low->edge);
    EXPECT_EQ(17u, p.longest_high->cycles);  // the only one
    EXPECT_EQ(6u, p.longest_select->cycles);
    ASSERT_TRUE(p.shortest_select && p.shortest_deselect);
    EXPECT_EQ(6u, p.shortest_select->cycles);  // 5 at 10 to 4 at 16
    EXPECT_EQ(1u, p.shortest_select->edge);
    EXPECT_EQ(20u, p.shortest_deselect->cycles);  // 7 at 70 to 1 at 90
    EXPECT_EQ(10u, p.shortest_deselect->edge);

    EXPECT_FALSE(bus::clock_phases(on_bus(ops("data=1 data=5 data=1 data=0 data=1"))).shortest_high);
}

}  // namespace
