// The cartridge in the player's slot, kept in the state file between runs.
//
// The project's chip model sits on the bus with the host's wall clock as its
// time source, so its clock ticks in real time, and what Kestrin writes is
// what it reads back, status flags included. After every frame the chip is
// compared with the state last saved: when Kestrin changed it (a date-time
// or status write, or a status read that cleared the power flag) the state
// is saved at once, so a kill loses nothing.
#pragma once

#include <string>

#include "emu_session.h"
#include "options.h"
#include "state_store.h"

namespace play {

// The clock of a state moved on to wall time to_ms, by whole seconds.
CartState advanced(const CartState &state, int64_t to_ms);
// Whether two states are the same cartridge with the same running clock.
bool same_cart(const CartState &a, const CartState &b);
// The cartridge options (--title, --datetime, --dead-battery, --12-hour)
// over a state, as the chip model puts them on any cartridge
// (chip_model::apply_clock_options).
CartState with_options(const Options &options, CartState state, int64_t now_ms);

class VirtualCart {
public:
    // Loads the state file (unless the slot is empty) and applies the
    // options over it, saving the result unless the run is a trial.
    // message() then holds what the user should read. With the run's lock
    // on the state file, each save moves the lock to the new file.
    VirtualCart(const Options &options, int64_t now_ms, StateLock *lock = nullptr);

    // The cartridge for the session: the chip's kind and the kept count as
    // they are, its clock on the wall clock.
    emu::Cartridge cartridge() const;
    // Saves when the chip no longer matches the state last saved.
    void after_frame(emu::Session &session);
    // Saves the chip's state now (on leaving).
    bool save_now(emu::Session &session);

    const std::string &path() const { return path_; }
    const CartState &state() const { return state_; }
    // One line for the user: why the state could not be loaded or saved
    // (where a bad file was kept included), or that the cartridge is a
    // trial one.
    const std::string &message() const { return message_; }
    bool saving() const { return may_save_; }
    // Empty while the clock is being kept; else why it is not (one line,
    // with where a bad state file was kept).
    const std::string &not_kept() const { return not_kept_; }
    uint64_t saves() const { return saves_; }

private:
    CartState read_chip(emu::Session &session) const;
    bool save(const CartState &state);

    Options options_;
    StateLock *lock_ = nullptr;
    std::string path_;
    CartState state_;
    bool may_save_ = true;
    std::string message_;
    std::string load_message_;
    std::string kept_bad_as_;
    std::string not_kept_;
    uint64_t saves_ = 0;
};

}  // namespace play
