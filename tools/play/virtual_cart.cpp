#include "virtual_cart.h"

#include "calendar.h"

namespace play {

namespace {

int64_t floor_div(int64_t a, int64_t b)
{
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}

}  // namespace

CartState advanced(const CartState &state, int64_t to_ms)
{
    CartState s = state;
    const int64_t whole = floor_div(to_ms - state.clock_at_ms, 1000);
    if (whole <= 0)
        return s;  // a clock never runs backwards
    const int64_t seconds = state.clock_seconds + whole;
    s.clock_seconds = calendar::within_century(seconds);
    s.clock_weekday = calendar::weekday_after(state.clock_weekday, state.clock_seconds, seconds);
    s.clock_at_ms = state.clock_at_ms + whole * 1000;
    return s;
}

bool same_cart(const CartState &a, const CartState &b)
{
    if (a.title != b.title || a.status != b.status)
        return false;
    const int64_t later = a.clock_at_ms > b.clock_at_ms ? a.clock_at_ms : b.clock_at_ms;
    return advanced(a, later) == advanced(b, later);
}

CartState with_options(const Options &options, CartState state, int64_t now_ms)
{
    if (options.title)
        state.title = *options.title;
    if (options.datetime) {
        state.clock_seconds = options.datetime->seconds;
        state.clock_weekday = options.datetime->weekday;
        state.clock_at_ms = now_ms;
    }
    if (options.dead_battery) {
        // The chip model's power-on after a battery change, unless a date
        // and time were given too.
        state.status = chip_model::STATUS_BATTERY_CHANGED;
        if (!options.datetime) {
            state.clock_seconds = 0;
            state.clock_weekday = 0;
            state.clock_at_ms = now_ms;
        }
    }
    if (options.twelve_hour) {
        state.status &= (uint8_t)~chip_model::STATUS_24H;
        // A working clock, unless the battery was just changed: that chip
        // is in 12-hour mode already, with its power flag.
        if (!options.dead_battery)
            state.status &= (uint8_t)~chip_model::STATUS_POWER;
    }
    return state;
}

VirtualCart::VirtualCart(const Options &options, int64_t now_ms, StateLock *lock) : options_(options), lock_(lock)
{
    path_ = resolve_links(options.state_path.empty() ? default_state_path() : options.state_path);
    if (options.no_cart) {
        may_save_ = false;  // nothing in the slot: the kept cartridge waits
        if (options.trial)
            message_ = load_message_ = trial_line(options);
        return;
    }
    if (options.trial) {
        // The kept cartridge with the options over it, and never saved: the
        // kept file, even a bad one, stays as it is.
        if (!peek_state(path_, &state_))
            state_ = fresh_cart(now_ms);
        may_save_ = false;
        message_ = trial_line(options);
    } else {
        const LoadResult loaded = load_state(path_, now_ms);
        state_ = loaded.state;
        message_ = loaded.message;
        kept_bad_as_ = loaded.kept_as;
        may_save_ = loaded.outcome != LoadResult::Outcome::Unreadable &&
                    loaded.outcome != LoadResult::Outcome::Foreign;
        if (!may_save_) {
            not_kept_ = loaded.message;
            message_ = loaded.message + "; using a fresh clock that is not kept";
        }
    }
    load_message_ = message_;
    state_ = with_options(options, state_, now_ms);
    if (may_save_)
        save(state_);
}

emu::Cartridge VirtualCart::cartridge() const
{
    emu::Cartridge c;
    c.present = !options_.no_cart;
    c.title = state_.title;
    c.status = state_.status;
    // Both chips start from the kept clock. mGBA's runs on with the emulated
    // time (the paced frames, so near enough real time) and ignores writes;
    // the project's is put on the wall clock by attach().
    c.chip = options_.chip == ChipKind::Mgba   ? emu::Cartridge::Chip::Mgba
             : options_.chip == ChipKind::None ? emu::Cartridge::Chip::None
                                               : emu::Cartridge::Chip::Project;
    if (options_.chip == ChipKind::Translated)
        c.translated_settle = chip_model::TRANSLATED_SETTLE_CYCLES;
    const CartState now = advanced(state_, wall_ms());
    c.datetime = chip_model::datetime_at(now.clock_seconds, now.clock_weekday);
    return c;
}

void VirtualCart::attach(emu::Session &session)
{
    chip_model::ClockChipModel *chip = session.project_chip();
    if (!chip)
        return;
    chip->set_time_source(wall_ms);
    chip->set_count({state_.clock_seconds, state_.clock_weekday, state_.clock_at_ms});
    chip->set_status(state_.status);
}

CartState VirtualCart::read_chip(emu::Session &session) const
{
    CartState s = state_;
    if (chip_model::ClockChipModel *chip = session.project_chip()) {
        const chip_model::ClockChipModel::Count c = chip->count();
        s.clock_seconds = c.seconds;
        s.clock_weekday = c.weekday;
        s.clock_at_ms = c.at_ms;
        s.status = chip->status();
    } else {
        // mGBA's clock takes no writes: the kept clock runs on untouched.
        s = advanced(state_, wall_ms());
    }
    return s;
}

void VirtualCart::after_frame(emu::Session &session)
{
    if (!may_save_ || !session.project_chip())
        return;
    const CartState now = read_chip(session);
    if (!same_cart(now, state_))
        save(now);
}

bool VirtualCart::save_now(emu::Session &session)
{
    if (!may_save_)
        return false;
    return save(read_chip(session));
}

bool VirtualCart::save(const CartState &state)
{
    // Taken as saved even when the write fails, so that a full disk is not
    // retried every frame; the next change or the exit tries again.
    state_ = state;
    std::string error;
    if (!save_state(path_, state, &error, lock_)) {
        const std::string failed = "cannot save the cartridge: " + error;
        // Where a bad file went stays said, whatever fails after.
        not_kept_ = failed + (kept_bad_as_.empty() ? "" : "; the bad state file is kept as " + kept_bad_as_);
        message_ = (load_message_.empty() ? "" : load_message_ + "; ") + failed + "; the clock is not kept";
        return false;
    }
    if (!not_kept_.empty()) {  // a save that failed before has now gone through
        not_kept_.clear();
        message_ = load_message_;
    }
    ++saves_;
    return true;
}

}  // namespace play
