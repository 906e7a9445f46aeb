#include "emu_session.h"

#include <ctime>

#include "calendar.h"
#include "cart_rom.h"
#include "clock_datetime.h"
#include "font_decoder.h"
#include "mgba_core.h"
#include "png_writer.h"

namespace emu {

namespace {

// Seconds of the Unix epoch at which the host's local clock shows this
// moment, for mGBA's clock (it converts its time with localtime_r).
int64_t unix_time_of(const calendar::Moment &m)
{
    std::tm t{};
    t.tm_year = m.year - 1900;
    t.tm_mon = m.month - 1;
    t.tm_mday = m.day;
    t.tm_hour = m.hour;
    t.tm_min = m.minute;
    t.tm_sec = m.second;
    t.tm_isdst = -1;
    return (int64_t)std::mktime(&t);
}

// The same of a BCD record.
int64_t unix_time_of(const chip_model::DateTime &bcd)
{
    using chip_model::from_bcd;
    return unix_time_of(calendar::Moment{2000 + from_bcd(bcd[0]), from_bcd(bcd[1]), from_bcd(bcd[2] & 0x3F),
                                         from_bcd(bcd[4] & 0x3F), from_bcd(bcd[5]), from_bcd(bcd[6])});
}

}  // namespace

struct Session::Impl {
    Cartridge cart;
    std::vector<uint8_t> image;
    std::vector<uint8_t> rom;
    FontDecoder font;
    std::unique_ptr<chip_model::ClockChipModel> chip;
    std::unique_ptr<chip_model::CartGpioPort> port;
    kemu_core *core = nullptr;
    bool pulled = false;  // the cartridge is out of the slot

    std::vector<bus::BusAccess> accesses;
    uint64_t frames = 0;
    uint64_t work_start = 0;
    bool waiting = false;
    bool waited_this_frame = false;
    uint64_t last_busy = 0;
    uint64_t last_busy_start = 0;  // where the work last_busy counts began
    uint64_t wait_cycle = 0;  // when the program last called VBlankIntrWait
    std::optional<uint64_t> latest_vblank;  // exact start of the latest vertical blank
    bool work_began_at_vblank = false;      // start-up begins at the reset
    std::optional<uint64_t> wait_after_vblank;
    bool waited_work_began_at_vblank = false;

    Impl(std::vector<uint8_t> image_bytes, const Cartridge &c, FontDecoder f)
        : cart(c), image(std::move(image_bytes)), font(std::move(f))
    {
    }

    static Impl *of(void *context) { return static_cast<Impl *>(context); }

    static void on_gpio(void *context, uint64_t cycle, uint32_t address, unsigned width, bool write,
                        uint32_t *value)
    {
        Impl *s = of(context);
        if (s->port && !s->pulled && width == 16) {
            if (const auto reg = chip_model::gpio_register_at(address)) {
                if (write)
                    s->port->write(*reg, (uint16_t)*value);
                else if (s->port->control() == GPIO_CTRL_READABLE)
                    *value = s->port->read(*reg);
                // With the control register 0 the port is write-only and a read
                // gives the ROM's bytes, as the emulator's bus has them.
            }
        }
        s->accesses.push_back(bus::BusAccess{cycle, address, write, (uint16_t)*value, (uint8_t)width});
    }

    static void on_vblank_wait(void *context, uint64_t cycle)
    {
        Impl *s = of(context);
        if (s->waiting)
            return;
        s->last_busy = cycle - s->work_start;
        s->last_busy_start = s->work_start;
        s->wait_cycle = cycle;
        s->wait_after_vblank.reset();
        if (s->latest_vblank)
            s->wait_after_vblank = cycle - *s->latest_vblank;
        s->waited_work_began_at_vblank = s->work_began_at_vblank;
        s->waiting = true;
        s->waited_this_frame = true;
    }

    static void on_vblank_start(void *context, uint64_t cycle)
    {
        Impl *s = of(context);
        // Updated even while the program is busy, whereas work_start is not, so work that overruns
        // a blank is still counted from its real start. Work begun at a blank at cycle 1,000 that
        // waits at 301,000 has 300,000 busy cycles, and its wait comes 19,104 after the blank at
        // 281,896.
        s->latest_vblank = cycle;
        // The blank ends a wait in progress; a program still busy will wait
        // for the one after.
        if (s->waiting) {
            s->work_start = cycle;
            s->work_began_at_vblank = true;
            s->waiting = false;
        }
    }

    // The frame ended before the work reached a wait: what it took so far.
    void still_busy()
    {
        last_busy = kemu_cycles(core) - work_start;
        last_busy_start = work_start;
    }

    int64_t emulated_ms() const
    {
        // Multiplying first keeps the fraction of a second: 8,388,608 cycles give 500 ms, where
        // dividing first would give 0.
        return core ? (int64_t)(kemu_cycles(core) * 1000 / CYCLES_PER_SECOND) : 0;
    }
};

Session::Session(const std::string &image_path, const Cartridge &cart, const std::string &font_path,
                 const std::vector<BusWrite> &before_start)
    : impl_(new Impl(read_file(image_path), cart, FontDecoder::from_file(font_path)))
{
    Impl &s = *impl_;
    const chip_model::DateTime datetime = cart.datetime ? *cart.datetime : chip_model::local_datetime_now();
    const bool project = cart.chip == Cartridge::Chip::Project || cart.chip == Cartridge::Chip::Translated;

    kemu_setup setup{};
    setup.image = s.image.data();
    setup.image_size = s.image.size();
    if (cart.present) {
        s.rom = chip_model::make_rom(cart.title, cart.rom_at_port);
        setup.rom = s.rom.data();
        setup.rom_size = s.rom.size();
    }
    setup.mgba_rtc = cart.present && cart.chip == Cartridge::Chip::Mgba;
    setup.vba_bug_compat = cart.vba_bug_compat;
    setup.rtc_status = cart.status;
    if (setup.mgba_rtc) {
        setup.rtc_emulated = true;
        if (cart.clock) {
            // The count as it stands at the reset, to the millisecond.
            const int64_t now = cart.time_source ? cart.time_source() : 0;
            const int64_t run = now - cart.clock->at_ms;
            const int64_t whole = run >= 0 ? run / 1000 : -((999 - run) / 1000);
            const int64_t second = calendar::within_century(cart.clock->seconds + whole);
            setup.rtc_start_ms = unix_time_of(calendar::moment_at(second)) * 1000 + (run - whole * 1000);
        } else {
            setup.rtc_start_ms = unix_time_of(datetime) * 1000;
        }
    }

    std::vector<kemu_write> writes;
    for (const BusWrite &w : before_start) {
        if (w.width != 16 && w.width != 32)
            throw SessionError("a store before the start is 16 or 32 bits wide, not " +
                               std::to_string(w.width));
        writes.push_back(kemu_write{w.address, w.value, w.width});
    }
    setup.before_start = writes.data();
    setup.before_start_count = writes.size();

    kemu_hooks hooks{};
    hooks.context = &s;
    hooks.gpio = &Impl::on_gpio;
    hooks.vblank_wait = &Impl::on_vblank_wait;
    hooks.vblank_start = &Impl::on_vblank_start;

    char error[256] = "";
    s.core = kemu_create(&setup, &hooks, error, sizeof(error));
    if (!s.core)
        throw SessionError(std::string(image_path) + ": " + error);
    s.work_start = kemu_cycles(s.core);

    if (cart.present && project) {
        // The chip keeps the emulated console's time, so runs repeat exactly,
        // unless the cartridge brings a time source of its own. Its cycles
        // are the core's, console cycles (each port access charged what a
        // console's bus takes), the count the bus log is stamped with: a
        // translated clock sees the settle the log shows.
        s.chip = std::make_unique<chip_model::ClockChipModel>();
        if (cart.time_source)
            s.chip->set_time_source(cart.time_source);
        else
            s.chip->set_time_source([impl = &s] { return impl->emulated_ms(); });
        s.chip->set_cycle_source([core = s.core] { return kemu_cycles(core); });
        s.chip->set_translated(cart.chip == Cartridge::Chip::Translated ? cart.translated_settle : 0);
        if (cart.clock)
            s.chip->set_count(*cart.clock);
        else
            s.chip->set_datetime(datetime);
        s.chip->set_status(cart.status);
        s.port = std::make_unique<chip_model::CartGpioPort>(s.chip.get());
        if (cart.datetime_as_read) {
            s.chip->set_reply_filter([chip = s.chip.get(), datetime](uint8_t command, std::vector<uint8_t> &reply) {
                if (command != chip_model::CMD_DATETIME_READ || reply.size() != datetime.size())
                    return;
                for (const chip_model::Transfer &t : chip->transfers())
                    if (t.command_bits == 8 && t.command == chip_model::CMD_DATETIME_WRITE)
                        return;
                reply.assign(datetime.begin(), datetime.end());
            });
        }
    }
}

Session::~Session()
{
    // The core goes first, while the chip, port and buffers its hooks use still exist; impl_ is
    // freed after this body.
    if (impl_)
        kemu_destroy(impl_->core);
}

void Session::run_frame(uint16_t keys)
{
    Impl &s = *impl_;
    kemu_set_keys(s.core, keys);
    s.waited_this_frame = false;
    kemu_run_frame(s.core);
    ++s.frames;
    if (!s.waited_this_frame)
        s.still_busy();
}

void Session::run_frame_traced(uint16_t keys, const Trace &trace)
{
    Impl &s = *impl_;
    kemu_set_keys(s.core, keys);
    s.waited_this_frame = false;
    const uint32_t frame = kemu_frame_counter(s.core);
    // The previous frame's run ended a few cycles after this frame's work
    // began (the end-of-frame callback runs late, in the BIOS's wait): those
    // cycles count with the first instruction traced.
    uint64_t lead_in = s.waiting ? 0 : kemu_cycles(s.core) - s.work_start;
    while (kemu_frame_counter(s.core) == frame) {
        const bool busy = !s.waiting;
        const uint64_t before = kemu_cycles(s.core);
        const uint32_t address = kemu_step(s.core);
        // The frame's work ends where the wait is called, as in
        // last_frame_busy_cycles: the call itself is the wait's.
        if (busy) {
            trace(address, lead_in + (s.waiting ? s.wait_cycle : kemu_cycles(s.core)) - before);
            lead_in = 0;
        }
    }
    ++s.frames;
    if (!s.waited_this_frame)
        s.still_busy();
}

void Session::run_frames(int count, uint16_t keys)
{
    for (int i = 0; i < count; ++i)
        run_frame(keys);
}

std::array<std::string, TEXT_ROWS> Session::screen_text() const
{
    return impl_->font.decode(pixels());
}

const uint32_t *Session::pixels() const
{
    return kemu_pixels(impl_->core);
}

bool Session::write_png(const std::string &path) const
{
    return emu::write_png(path, pixels());
}

const std::vector<bus::BusAccess> &Session::gpio_accesses() const
{
    return impl_->accesses;
}

void Session::clear_gpio_accesses()
{
    impl_->accesses.clear();
}

uint64_t Session::last_frame_busy_cycles() const
{
    return impl_->last_busy;
}

uint64_t Session::last_frame_work_start() const
{
    return impl_->last_busy_start;
}

bool Session::last_frame_waited() const
{
    return impl_->waited_this_frame;
}

std::optional<uint64_t> Session::last_wait_after_vblank_start() const
{
    return impl_->wait_after_vblank;
}

bool Session::last_work_began_at_vblank() const
{
    return impl_->waited_work_began_at_vblank;
}

void Session::pull_cartridge()
{
    impl_->pulled = true;
    kemu_pull_cartridge(impl_->core);
}

void Session::store(const BusWrite &w)
{
    const kemu_write write{w.address, w.value, w.width};
    kemu_store(impl_->core, &write);
}

chip_model::ClockChipModel *Session::project_chip()
{
    // The session keeps ownership, so the pointer must not be used after the session ends.
    return impl_->chip.get();
}

uint64_t Session::frames() const
{
    return impl_->frames;
}

uint64_t Session::cycles() const
{
    return kemu_cycles(impl_->core);
}

uint16_t Session::io_register(uint32_t address) const
{
    return kemu_io_register(impl_->core, address);
}

uint8_t Session::mgba_status() const
{
    return kemu_mgba_rtc_status(impl_->core);
}

void show_emulator_warnings(bool on)
{
    kemu_show_warnings(on);
}

}  // namespace emu
