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
    const int64_t whole = floor_div(to_ms - state.clock.at_ms, 1000);
    if (whole <= 0)
        return s;  // a clock never runs backwards
    const int64_t seconds = state.clock.seconds + whole;
    s.clock.seconds = calendar::within_century(seconds);
    s.clock.weekday = calendar::weekday_after(state.clock.weekday, state.clock.seconds, seconds);
    s.clock.at_ms = state.clock.at_ms + whole * 1000;
    return s;
}

bool same_cart(const CartState &a, const CartState &b)
{
    if (a.title != b.title || a.status != b.status)
        return false;
    const int64_t later = a.clock.at_ms > b.clock.at_ms ? a.clock.at_ms : b.clock.at_ms;
    return advanced(a, later) == advanced(b, later);
}

CartState with_options(const Options &options, CartState state, int64_t now_ms)
{
    if (options.cart.title)
        state.title = *options.cart.title;
    chip_model::apply_clock_options(options.cart, now_ms, &state.clock, &state.status);
    return state;
}

VirtualCart::VirtualCart(const Options &options, int64_t now_ms, StateLock *lock) : options_(options), lock_(lock)
{
    path_ = resolve_links(options.state_path.empty() ? default_state_path() : options.state_path);
    if (options.cart.no_cart) {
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
    c.present = !options_.cart.no_cart;
    c.title = state_.title;
    c.status = state_.status;
    c.chip = options_.cart.chip;
    // Both chips start from the kept count, on the wall clock. The project's
    // runs on it; mGBA's runs on with the emulated time (the paced frames,
    // so near enough real time) and ignores writes.
    c.clock = state_.clock;
    c.time_source = wall_ms;
    return c;
}

CartState VirtualCart::read_chip(emu::Session &session) const
{
    CartState s = state_;
    if (chip_model::ClockChipModel *chip = session.project_chip()) {
        s.clock = chip->count();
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
