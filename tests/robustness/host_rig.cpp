// The host build: the program's own main, frame by frame, with the simulated
// chip behind the simulated GPIO port.
#include <utility>

#include "host_harness.h"
#include "platform/bus_facts.h"
#include "rig.h"

namespace robustness {

namespace {

class HostRig : public Rig {
public:
    const char *name() const override { return "host"; }

    void run(const CartSpec &cart, const Keys &keys, const OnFrame &on_frame) override
    {
        chip_model::ClockChipModel chip;
        long frame_now = 0;
        chip.set_status(cart.status);  // first: it says how the hour byte reads
        chip.set_datetime(cart.datetime);
        // The console's frames: the clock runs as in the emulator.
        chip.set_time_source([&frame_now] { return frame_now * CYCLES_PER_FRAME * 1000 / CYCLES_PER_SECOND; });
        chip.set_reply_filter(cart.filter);
        chip_model::CartGpioPort port(&chip);
        switch (cart.slot) {
        case chip_model::SlotKind::Clock:
            host::insert_cartridge(cart.title, &port);
            break;
        case chip_model::SlotKind::NoClock:
            host::insert_cartridge_without_clock(cart.title, cart.rom_at_port);
            break;
        case chip_model::SlotKind::Empty:
            host::remove_cartridge();
            break;
        }

        FrameResult result;
        host::set_keys(keys(0));
        host::run([&](int frame) {
            std::vector<host::GpioAccess> &log = host::gpio_log();
            result.accesses = host::bus_accesses(log);
            // Kept empty, so that a long run does not pile up its history.
            log.clear();
            host::title_reads().clear();
            chip.clear_transfers();

            const std::array<std::string, CONSOLE_HEIGHT> rows = host::screen();
            for (size_t r = 0; r < rows.size(); ++r)
                result.screen[r] = rows[r];
            if (!on_frame(frame, result))
                throw host::EndOfRun{};
            frame_now = frame + 1;
            host::set_keys(keys(frame + 1));
        });
        host::remove_cartridge();
        host::set_keys(0);
    }
};

}  // namespace

std::unique_ptr<Rig> test_rig()
{
    return std::make_unique<HostRig>();
}

long test_rig_default_frames()
{
    return 1000000;
}
}  // namespace robustness
