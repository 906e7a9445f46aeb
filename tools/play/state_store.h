// Where the player keeps the cartridge's state, and how. This promises: the
// player changes only files of its own (a state file, an empty file, or what
// stands at the default place), follows links to the file they name and
// keeps them links, never leaves the state file missing or half written (a
// save goes to a temporary file, synced, then renamed over it), keeps a bad
// file aside under a new name instead of losing it, and holds a lock on the
// file itself so that no two players keep one cartridge. The text inside is
// the format's (state_format.h).
#pragma once

#include <string>

#include <sys/types.h>

#include "state_format.h"

namespace play {

// $XDG_DATA_HOME/kestrin/cart.state, else ~/.local/share/kestrin/cart.state.
std::string default_state_path();

// The file a path names once symbolic links in its last part are followed
// (a link to a file not there yet gives that file's path); the path as it
// is when it is no link, or the links go round in a loop. Saves and bad
// copies go by this path, so a link stays a link.
std::string resolve_links(const std::string &path);

// The player writes, renames and moves aside only files of its own: a file
// that begins with the state header (its first line, then "format N"), an
// empty file (a new state), and whatever regular file stands at the default
// place. True when `path` (links followed) is such a file, or no file yet in
// a folder that exists (the default folder may be missing: the player makes
// it). Otherwise false, with one line that names the path and says what is
// there; nothing is changed, and a FIFO or a device is not even opened.
bool check_state_path(const std::string &path, std::string *refusal);
// A run that keeps the cartridge replaces the file at each save, so a file
// its owner made read-only (no write bit for the owner: root is refused it
// too), or one this user may not write, is refused: false, with one line that
// names it and says it is read-only. True when it may be written, or there is
// no file yet.
bool check_state_writable(const std::string &path, std::string *refusal);
// Makes the default state file's folder (0700) when `path` is the default
// place and the folder is missing: the only folder the player ever makes.
void make_default_folder(const std::string &path);

// The state in a file, read without changing anything (a bad file stays
// where it is); false when it is missing, unreadable or bad.
bool peek_state(const std::string &path, CartState *state);

struct LoadResult {
    // Foreign: not a state file of the player's (check_state_path refuses
    // it), so it is neither used nor replaced.
    enum class Outcome { Loaded, Missing, Bad, Unreadable, Foreign } outcome = Outcome::Missing;
    CartState state;      // the loaded one, else a fresh cartridge
    // One line for the user, empty when loaded or missing; when unreadable,
    // what is wrong with the file only (the caller says what it does instead).
    std::string message;
    std::string kept_as;  // where a bad file was moved
};
// Loads the state file. A missing or empty file gives a fresh cartridge; a
// bad one of the player's own (corrupt or truncated) gets a second name,
// <path>.bad (or .bad.2, .bad.3 ... when that exists: a bad file is never
// overwritten), and gives a fresh cartridge: the next save then replaces the
// bad file under its first name, so the state file is never missing
// meanwhile, even when that save fails. Never throws.
LoadResult load_state(const std::string &path, int64_t now_ms);

class StateLock;

// The calls a save makes, in their order; a test swaps them to record the
// steps or to fail one.
struct SaveCalls {
    int (*open)(const char *path, int flags, mode_t mode);
    ssize_t (*write)(int fd, const void *data, size_t size);
    int (*fsync)(int fd);
    int (*close)(int fd);
    int (*rename)(const char *from, const char *to);
    int (*unlink)(const char *path);
};
extern const SaveCalls SYSTEM_SAVE_CALLS;

// Writes the state atomically: a temporary file beside it (with the old
// file's mode, and its owner and group where that may be given), emptied
// when a stale one is there, written and synced, renamed over the old one, then the
// folder synced so that the rename itself is on disk. Makes no folder. With
// a lock, the new file is locked before it takes the name. On failure
// returns false with a one-line reason in *error.
bool save_state(const std::string &path, const CartState &state, std::string *error,
                StateLock *lock = nullptr, const SaveCalls &calls = SYSTEM_SAVE_CALLS);

// A lock on the state file itself, not on its name, so that two players
// never keep one cartridge whatever names they were given (a symbolic link,
// a hard link, a relative path). Each save gives the name a new file (the
// rename), so the lock follows: the file found at start stays locked for the
// whole run (another hard link still names it), and each new file is locked
// before it takes the name (so the name never names an unlocked file). A
// second player that opened a file just replaced sees the name moved on, and
// looks again. The locks are flock()s: the kernel keeps them with the open
// files, so the holder's end releases them however it ends, and its process
// id is in the kernel's list of locks, for the refusal.
class StateLock {
public:
    StateLock() = default;
    StateLock(const StateLock &) = delete;
    StateLock &operator=(const StateLock &) = delete;
    ~StateLock();

    // False, with one line for the user, when another player holds the
    // file. A missing file is made empty (a new state) to hold the lock.
    // Where no file can be opened (the folder is missing or cannot be
    // written) this returns true unlocked: the state cannot be saved there
    // either, and saving says so.
    bool take(const std::string &state_path, std::string *refusal);
    bool held() const { return first_fd_ >= 0; }

    // The save's part: lock the new file (its descriptor) before the rename,
    // then keep it when the rename went through, or let it go.
    void lock_next(int fd);
    void next_renamed();
    void next_dropped();

private:
    int first_fd_ = -1;    // the file found at start, held to the end
    int current_fd_ = -1;  // the file the name names now
    int next_fd_ = -1;     // a save's new file, before its rename
};

}  // namespace play
