// The real image in the emulator (tools/emu), with the project's chip model
// on the cartridge's GPIO port, started as the end-to-end tests start it.
#include <stdexcept>

#include "e2e_support.h"
#include "rig.h"

namespace robustness {

namespace {

// A program frame whose work outlasts its frame misses one vertical blank
// and waits for the next; more than this many emulator frames for one
// program frame is a hang.
constexpr int MAX_FRAMES_PER_WORK = 8;
constexpr int MAX_BOOT_FRAMES = 16;

class EmulatorRig : public Rig {
public:
    const char *name() const override { return "emulator"; }

    void run(const CartSpec &cart, const Keys &keys, const OnFrame &on_frame) override
    {
        emu::Cartridge c;
        c.present = cart.slot != chip_model::SlotKind::Empty;
        c.title = cart.title;
        c.chip = cart.slot == chip_model::SlotKind::Clock ? emu::Cartridge::Chip::Project
                                                          : emu::Cartridge::Chip::None;
        c.rom_at_port = cart.rom_at_port;
        c.datetime = cart.datetime;
        c.status = cart.status;
        e2e::Kestrin kestrin(c, {}, e2e::From::Reset);
        emu::Session &session = kestrin.session();
        if (chip_model::ClockChipModel *chip = session.project_chip())
            chip->set_reply_filter(cart.filter);

        boot(session);


        FrameResult result;
        for (long frame = 0;; ++frame) {
            run_program_frame(session, keys(frame));

            result.accesses = session.gpio_accesses();
            session.clear_gpio_accesses();
            const std::array<std::string, emu::TEXT_ROWS> rows = session.screen_text();
            for (size_t r = 0; r < rows.size(); ++r)
                result.screen[r] = rows[r];
            result.busy_cycles = session.last_frame_busy_cycles();
            result.display_frames = spent_;
            if (!on_frame(frame, result))
                return;
        }
    }

private:
    // The emulator starts mid-picture (the BIOS-skip start leaves the video
    // at line 126), and start-up with the first frame's work outlasts the
    // rest of that picture: it waits for a vertical blank so close to the
    // next one that the wait takes the one after, and the session counts the
    // frame it sleeps through as busy. So the rig runs idle frames, no key
    // held, until a frame has done its work and waited within the frame;
    // the program's next frame is the rig's frame 0. With no key held
    // before it, the program sees the same key edges as from a cold start.
    static void boot(emu::Session &session)
    {
        for (int frame = 0; frame < MAX_BOOT_FRAMES; ++frame) {
            session.run_frame(0);
            if (session.last_frame_waited() && session.last_frame_busy_cycles() < CYCLES_PER_FRAME) {
                session.clear_gpio_accesses();
                return;
            }
        }
        throw std::runtime_error("the program did not settle into its frame loop");
    }

    // One program frame: its work may take more than one emulator frame; the
    // keys it sampled are those held when it began.
    void run_program_frame(emu::Session &session, uint16_t held)
    {
        spent_ = 0;
        do {
            session.run_frame(held);
            ++spent_;
        } while (!session.last_frame_waited() && spent_ < MAX_FRAMES_PER_WORK);
    }

    int spent_ = 0;
};

}  // namespace

std::unique_ptr<Rig> test_rig()
{
    return std::make_unique<EmulatorRig>();
}

long test_rig_default_frames()
{
    return 20000;
}

}  // namespace robustness
