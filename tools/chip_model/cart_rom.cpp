#include "cart_rom.h"

#include <algorithm>
#include <cstring>

#include "platform/bus_facts.h"

namespace chip_model {

namespace {

// The cartridge ROM: large enough for its header, and not 1 MiB, a size that
// mGBA takes for a special mirrored cartridge type.
constexpr size_t ROM_SIZE = 64 * 1024;
constexpr size_t HEADER_ENTRY = 0x00;
constexpr uint32_t ARM_BRANCH_TO_SELF = 0xEAFFFFFE;
// mGBA keys its per-game settings on the game code: this one is no game's.
constexpr char GAME_CODE[HEADER_GAME_CODE_LEN] = {'Z', 'K', 'E', 'C'};
constexpr char MAKER_CODE[HEADER_MAKER_CODE_LEN] = {'Z', 'Z'};

}  // namespace

std::vector<uint8_t> make_rom(const CartTitle &title, uint16_t at_port)
{
    std::vector<uint8_t> rom(ROM_SIZE, 0);
    rom[HEADER_PORT_DATA_OFFSET] = (uint8_t)at_port;
    rom[HEADER_PORT_DATA_OFFSET + 1] = (uint8_t)(at_port >> 8);
    for (int i = 0; i < 4; ++i)
        rom[HEADER_ENTRY + i] = (uint8_t)(ARM_BRANCH_TO_SELF >> (8 * i));
    std::copy(title.begin(), title.end(), rom.begin() + HEADER_TITLE_OFFSET);
    std::memcpy(&rom[HEADER_GAME_CODE_OFFSET], GAME_CODE, sizeof(GAME_CODE));
    std::memcpy(&rom[HEADER_MAKER_CODE_OFFSET], MAKER_CODE, sizeof(MAKER_CODE));
    rom[HEADER_FIXED_OFFSET] = HEADER_FIXED_VALUE;
    unsigned sum = 0;
    for (size_t i = HEADER_TITLE_OFFSET; i < HEADER_COMPLEMENT_OFFSET; ++i)
        sum += rom[i];
    rom[HEADER_COMPLEMENT_OFFSET] = (uint8_t)(-(int)sum - HEADER_COMPLEMENT_BIAS);
    return rom;
}

}  // namespace chip_model
