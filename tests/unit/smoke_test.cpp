/*
 * Runs the program against a modelled clock cartridge, gives Start on two separated frames and
 * prints the screen text captured on each frame.
 */
#include <gtest/gtest.h>

#include "cart_clock.h"
#include "clock_chip_model.h"
#include "host_platform.h"
#include "platform/input.h"

TEST(Smoke, StartThenRefresh)
{
    chip_model::ClockChipModel chip;
    // BCD for 2024-12-31 23:59:58, weekday 6: two seconds before the year turns.
    chip.set_datetime({0x24, 0x12, 0x31, 0x06, 0x23, 0x59, 0x58});
    chip_model::CartGpioPort port(&chip);
    host::insert_cartridge({'P', 'O', 'K', 'E', 'M', 'O', 'N', ' ', 'E', 'M', 'E', 'R'}, &port);
    std::vector<std::string> screens;
    host::run([&](int frame) {
        screens.push_back(host::screen_text());
        host::set_keys(frame == 0 || frame == 2 ? KEY_START : 0);
        if (frame == 4)
            throw host::EndOfRun{};
    });
    for (auto &s : screens)
        printf("-----\n%s\n", s.c_str());
}
