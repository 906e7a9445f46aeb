// The player's virtual cartridge, kept between runs in a small text file.
//
//   # Kestrin player: the virtual cartridge in the slot
//   format 1
//   title 4b45535452494e2044454d4f     12 bytes, hex
//   status 40                          the clock's status register, hex
//   clock-seconds 771777000            the clock, in seconds since 2000
//   clock-weekday 6                    its weekday at that second
//   clock-at 1718461800123             host wall time (ms since 1970) at
//   end                                which the clock showed that second
//
// The clock runs on between runs: on loading it has advanced by the wall time
// that passed since clock-at. Lines may come in any order; "end" comes last,
// so a file cut short is told from a complete one.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace play {

constexpr uint8_t STATUS_FRESH = 0x40;  // 24-hour mode, power flag clear
constexpr uint8_t STATUS_POWER_FLAG = 0x80;
constexpr int64_t SECONDS_PER_DAY = 86400;
constexpr int64_t SECONDS_IN_CENTURY = 36525 * SECONDS_PER_DAY;  // 2000..2099
constexpr int64_t UNIX_SECONDS_AT_2000 = 946684800;
constexpr int WEEKDAY_2000_01_01 = 6;  // a Saturday, counting 0 = Sunday

struct CartState {
    std::array<uint8_t, 12> title{};
    uint8_t status = STATUS_FRESH;
    int64_t clock_seconds = 0;  // since 2000-01-01 00:00:00, below SECONDS_IN_CENTURY
    int clock_weekday = 0;      // 0..6
    int64_t clock_at_ms = 0;    // host wall time, ms since 1970

    bool operator==(const CartState &o) const;
};

// Host wall time in ms since 1970.
int64_t wall_ms();

// A fresh cartridge: the default title and a clock at the host's local time
// (its weekday counted with 0 = Sunday), power flag clear.
CartState fresh_cart(int64_t now_ms);
extern const std::array<uint8_t, 12> DEFAULT_TITLE;

std::string format_state(const CartState &state);
// Parses a state file's text. On failure returns false and says why in *why
// (without the file's name).
bool parse_state(const std::string &text, CartState *state, std::string *why);

// $XDG_DATA_HOME/kestrin/cart.state, else ~/.local/share/kestrin/cart.state.
std::string default_state_path();

// The file a path names once symbolic links in its last part are followed
// (a link to a file not there yet gives that file's path); the path as it
// is when it is no link, or the links go round in a loop. Saves, bad
// copies and the lock all go by this path, so a link stays a link and a
// player on it and one on its target share one lock.
std::string resolve_links(const std::string &path);

// The state in a file, read without changing anything (a bad file stays
// where it is); false when it is missing, unreadable or bad.
bool peek_state(const std::string &path, CartState *state);

struct LoadResult {
    enum class Outcome { Loaded, Missing, Bad, Unreadable } outcome = Outcome::Missing;
    CartState state;      // the loaded one, else a fresh cartridge
    // One line for the user, empty when loaded or missing; when unreadable,
    // what is wrong with the file only (the caller says what it does instead).
    std::string message;
    std::string kept_as;  // where a bad file was moved
};
// Loads the state file. A missing file gives a fresh cartridge; a bad one
// (corrupt or truncated) is moved aside to <path>.bad (or .bad.2, .bad.3 ...
// when that exists: a bad file is never overwritten) and gives a fresh
// cartridge. Never throws.
LoadResult load_state(const std::string &path, int64_t now_ms);

// Writes the state atomically: a temporary file beside it, synced, renamed
// over the old one, then the directory synced. Creates the directory when
// missing. On failure returns false with a one-line reason in *error.
bool save_state(const std::string &path, const CartState &state, std::string *error);

// An advisory lock on a state file for the length of a run, so that two
// players never keep one cartridge. It is taken on <path>.lock (created, with
// the holder's process id in it, and left in place), not on the state file,
// which each save replaces by a rename. Released when the holder ends, however
// it ends.
class StateLock {
public:
    StateLock() = default;
    StateLock(const StateLock &) = delete;
    StateLock &operator=(const StateLock &) = delete;
    ~StateLock();

    // False, with one line for the user, when another process holds the
    // lock. Where no lock file can be made (the directory cannot be created
    // or written) this returns true unlocked: the state cannot be saved
    // there either, and saving says so.
    bool take(const std::string &state_path, std::string *refusal);
    bool held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

}  // namespace play
