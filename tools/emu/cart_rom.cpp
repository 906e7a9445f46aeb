#include "cart_rom.h"

#include <algorithm>
#include <cstring>

namespace emu {

namespace {

// The cartridge ROM: large enough for its header, and not 1 MiB, a size that
// mGBA takes for a special mirrored cartridge type.
constexpr size_t ROM_SIZE = 64 * 1024;
constexpr size_t HEADER_ENTRY = 0x00;
constexpr size_t HEADER_TITLE = 0xA0;
constexpr size_t HEADER_GAME_CODE = 0xAC;
constexpr size_t HEADER_MAKER_CODE = 0xB0;
constexpr size_t HEADER_FIXED = 0xB2;
constexpr size_t HEADER_COMPLEMENT = 0xBD;
constexpr uint8_t HEADER_FIXED_VALUE = 0x96;
constexpr uint8_t COMPLEMENT_BIAS = 0x19;
constexpr uint32_t ARM_BRANCH_TO_SELF = 0xEAFFFFFE;
// mGBA keys its per-game settings on the game code: this one is no game's.
constexpr char GAME_CODE[4] = {'Z', 'K', 'E', 'C'};
constexpr char MAKER_CODE[2] = {'Z', 'Z'};

constexpr size_t PORT_DATA_OFFSET = 0xC4;

}  // namespace

std::vector<uint8_t> make_rom(const std::array<uint8_t, 12> &title, uint16_t at_port)
{
    std::vector<uint8_t> rom(ROM_SIZE, 0);
    rom[PORT_DATA_OFFSET] = (uint8_t)at_port;
    rom[PORT_DATA_OFFSET + 1] = (uint8_t)(at_port >> 8);
    for (int i = 0; i < 4; ++i)
        rom[HEADER_ENTRY + i] = (uint8_t)(ARM_BRANCH_TO_SELF >> (8 * i));
    std::copy(title.begin(), title.end(), rom.begin() + HEADER_TITLE);
    std::memcpy(&rom[HEADER_GAME_CODE], GAME_CODE, sizeof(GAME_CODE));
    std::memcpy(&rom[HEADER_MAKER_CODE], MAKER_CODE, sizeof(MAKER_CODE));
    rom[HEADER_FIXED] = HEADER_FIXED_VALUE;
    unsigned sum = 0;
    for (size_t i = HEADER_TITLE; i < HEADER_COMPLEMENT; ++i)
        sum += rom[i];
    rom[HEADER_COMPLEMENT] = (uint8_t)(-(int)sum - COMPLEMENT_BIAS);
    return rom;
}

}  // namespace emu
