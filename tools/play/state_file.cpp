/*
 * Keeps the virtual cartridge's title, status and clock in a small text file between runs.
 * load_state() reads and parses the file, falling back to a fresh cartridge and moving a bad file
 * aside; save_state() replaces the file in one step through a temporary one. Loading, saving and
 * locking all pass the path through resolve_links(), so a link and its target lead to the same
 * file and the same lock. Neither loading nor saving takes the lock: the caller has to hold a
 * StateLock around them.
 */
#include "state_file.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <sstream>

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace play {

const std::array<uint8_t, 12> DEFAULT_TITLE = {'K', 'E', 'S', 'T', 'R', 'I',
                                               'N', ' ', 'D', 'E', 'M', 'O'};

namespace {

constexpr const char *FORMAT_VERSION = "1";
constexpr size_t MAX_STATE_BYTES = 4096;  // a real state file is under 200
constexpr int MAX_BAD_COPIES = 1000;

// Stricter than strtoll(), which would also take leading spaces, a plus sign or "0x". The bounds
// lo and hi are inclusive, and *out is left alone on failure. Twenty characters are enough for the
// longest 64-bit value, "-9223372036854775808".
bool parse_int(const std::string &s, int base, int64_t lo, int64_t hi, int64_t *out)
{
    if (s.empty() || s.size() > 20)
        return false;
    for (size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        const bool digit = (c >= '0' && c <= '9') ||
                           (base == 16 && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')));
        if (!digit && !(c == '-' && i == 0 && base == 10 && s.size() > 1))
            return false;
    }
    // strtoll() sets errno on overflow but does not clear it on success, so an old error would
    // look like a new one.
    errno = 0;
    char *end = nullptr;
    const long long v = std::strtoll(s.c_str(), &end, base);
    if (errno != 0 || *end != '\0' || v < lo || v > hi)
        return false;
    *out = v;
    return true;
}

// A piece of the file, fit to quote in a one-line message.
std::string quoted(const std::string &s)
{
    constexpr size_t MAX_QUOTED = 20;
    std::string out = "\"";
    // Bytes outside printable ASCII become '?', so a damaged file cannot put control characters or
    // line breaks into the message.
    for (size_t i = 0; i < s.size() && i < MAX_QUOTED; ++i)
        out += (s[i] >= 0x20 && s[i] < 0x7F) ? s[i] : '?';
    return out + "\"";
}

std::string errno_text(int err)
{
    return std::strerror(err);
}

bool read_file(const std::string &path, std::string *text, int *err)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        *err = errno;
        return false;
    }
    text->clear();
    char buf[1024];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            // A signal may interrupt the read before any data arrives; that is not a failure of
            // the file.
            if (errno == EINTR)
                continue;
            *err = errno;
            ::close(fd);
            return false;
        }
        if (n == 0)
            break;
        text->append(buf, (size_t)n);
        if (text->size() > MAX_STATE_BYTES)
            break;  // the parser rejects it; no need to read on
    }
    ::close(fd);
    return true;
}

// Moves a bad file aside without replacing any file already there.
std::string keep_bad_file(const std::string &path)
{
    for (int i = 1; i <= MAX_BAD_COPIES; ++i) {
        const std::string target = path + ".bad" + (i == 1 ? "" : "." + std::to_string(i));
        // link() fails with EEXIST when the target exists, so checking a name and claiming it are
        // one step, where rename() would overwrite. The names run ".bad", ".bad.2", ".bad.3" up to
        // ".bad.1000". Any other error ends the search, and the empty result means the file was
        // not moved.
        if (::link(path.c_str(), target.c_str()) == 0) {
            ::unlink(path.c_str());
            return target;
        }
        if (errno != EEXIST)
            break;
    }
    return "";
}

// write() may take only part of the text, so the loop goes on from the byte it reached. On failure
// errno is still that of the write, for the caller's message.
bool write_all(int fd, const std::string &text)
{
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += (size_t)n;
    }
    return true;
}

// Creates missing parents first: with only /a present, "/a/b/c" makes /a/b and then /a/b/c. EEXIST
// from mkdir() counts as success because another process may have made the directory since the
// stat().
bool make_dirs(const std::string &dir)
{
    if (dir.empty())
        return true;
    struct stat st;
    if (::stat(dir.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode);
    const size_t slash = dir.find_last_of('/');
    if (slash != std::string::npos && slash > 0 && !make_dirs(dir.substr(0, slash)))
        return false;
    // 0700, as the base directory rules ask of data directories they create.
    return ::mkdir(dir.c_str(), 0700) == 0 || errno == EEXIST;
}

// "cart.state" gives ".", "/cart.state" gives "/" and "data/cart.state" gives "data".
std::string dir_of(const std::string &path)
{
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

bool CartState::operator==(const CartState &o) const
{
    return title == o.title && status == o.status && clock_seconds == o.clock_seconds &&
           clock_weekday == o.clock_weekday && clock_at_ms == o.clock_at_ms;
}

// The realtime clock, because this value is stored in a file that outlives the process and even a
// reboot, where a monotonic clock would start over.
int64_t wall_ms()
{
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    return (int64_t)ts.tv_sec * 1000 + ts.tv_nsec / 1000000;
}

CartState fresh_cart(int64_t now_ms)
{
    CartState s;
    s.title = DEFAULT_TITLE;
    const time_t now = (time_t)(now_ms / 1000);
    struct tm local;
    localtime_r(&now, &local);
    // Adding the zone's offset turns UTC into the time on the local wall clock; two hours east of
    // UTC adds 7200.
    const int64_t local_seconds = (int64_t)now + local.tm_gmtoff - UNIX_SECONDS_AT_2000;
    // % keeps the sign of its left side, so one more century is added before the second %. A time
    // 10 s before 2000 becomes SECONDS_IN_CENTURY - 10, within the range parse_state() accepts.
    s.clock_seconds = ((local_seconds % SECONDS_IN_CENTURY) + SECONDS_IN_CENTURY) % SECONDS_IN_CENTURY;
    s.clock_weekday = local.tm_wday;
    // Rounded down to the whole second that clock_seconds stands for. Keeping the milliseconds
    // would pair the clock with a moment up to 999 ms too late.
    s.clock_at_ms = (int64_t)now * 1000;
    return s;
}

// parse_state() has to accept what this writes: an entry added here must also be added to its list
// of known keys and its list of required ones.
std::string format_state(const CartState &state)
{
    static const char HEX[] = "0123456789abcdef";
    std::string title;
    for (uint8_t b : state.title) {
        // High digit first: 'K' (0x4B) becomes "4b".
        title += HEX[b >> 4];
        title += HEX[b & 0xF];
    }
    std::ostringstream out;
    out << "# Kestrin player: the virtual cartridge in the slot\n"
        << "format " << FORMAT_VERSION << "\n"
        << "title " << title << "\n"
        << "status " << HEX[state.status >> 4] << HEX[state.status & 0xF] << "\n"
        << "clock-seconds " << state.clock_seconds << "\n"
        << "clock-weekday " << state.clock_weekday << "\n"
        << "clock-at " << state.clock_at_ms << "\n"
        << "end\n";
    return out.str();
}

// Gathers the entries first and checks their values afterwards, so their order in the file does
// not matter. The result is built in a local and copied at the very end; on failure *state is
// unchanged and *why holds the reason.
bool parse_state(const std::string &text, CartState *state, std::string *why)
{
    if (text.size() > MAX_STATE_BYTES) {
        *why = "too long to be a state file";
        return false;
    }
    std::map<std::string, std::string> fields;
    bool ended = false;
    int line_no = 0;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t nl = text.find('\n', pos);
        // A last line without a newline is still read; pos then passes the end of the text and the
        // loop stops.
        if (nl == std::string::npos)
            nl = text.size();
        std::string line = text.substr(pos, nl - pos);
        pos = nl + 1;
        ++line_no;
        // Lets a file with CRLF line ends through.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (ended) {
            if (!line.empty()) {
                *why = "line " + std::to_string(line_no) + ": text after \"end\"";
                return false;
            }
            continue;
        }
        if (line.empty() || line[0] == '#')
            continue;
        if (line == "end") {
            ended = true;
            continue;
        }
        const size_t space = line.find(' ');
        const std::string key = line.substr(0, space);
        // Only the first space separates, so a second one becomes part of the value: "status  40"
        // is refused as a status of three characters.
        const std::string value = space == std::string::npos ? "" : line.substr(space + 1);
        if (key != "format" && key != "title" && key != "status" && key != "clock-seconds" &&
            key != "clock-weekday" && key != "clock-at") {
            *why = "line " + std::to_string(line_no) + ": unknown entry " + quoted(key);
            return false;
        }
        if (fields.count(key)) {
            *why = "line " + std::to_string(line_no) + ": \"" + key + "\" given twice";
            return false;
        }
        fields[key] = value;
    }
    if (!ended) {
        *why = "truncated (no \"end\" line)";
        return false;
    }
    // Once this loop has passed, the fields[] lookups below find an entry and do not insert empty
    // ones.
    for (const char *key : {"format", "title", "status", "clock-seconds", "clock-weekday", "clock-at"}) {
        if (!fields.count(key)) {
            *why = std::string("no \"") + key + "\" entry";
            return false;
        }
    }
    if (fields["format"] != FORMAT_VERSION) {
        *why = "unknown format " + quoted(fields["format"]);
        return false;
    }
    CartState s;
    const std::string &title = fields["title"];
    if (title.size() != 2 * s.title.size()) {
        *why = "the title is not 12 bytes in hex";
        return false;
    }
    for (size_t i = 0; i < s.title.size(); ++i) {
        int64_t byte;
        if (!parse_int(title.substr(2 * i, 2), 16, 0, 0xFF, &byte)) {
            *why = "the title is not 12 bytes in hex";
            return false;
        }
        s.title[i] = (uint8_t)byte;
    }
    int64_t v;
    // The length is checked separately because parse_int() alone would also take "5" or "0040".
    if (fields["status"].size() != 2 || !parse_int(fields["status"], 16, 0, 0xFF, &v)) {
        *why = "the status is not a hex byte";
        return false;
    }
    s.status = (uint8_t)v;
    if (!parse_int(fields["clock-seconds"], 10, 0, SECONDS_IN_CENTURY - 1, &v)) {
        *why = "clock-seconds is not a count of seconds within 2000..2099";
        return false;
    }
    s.clock_seconds = v;
    if (!parse_int(fields["clock-weekday"], 10, 0, 6, &v)) {
        *why = "clock-weekday is not 0..6";
        return false;
    }
    s.clock_weekday = (int)v;
    // Half the 64-bit range on either side, so that the difference of two such times still fits in
    // an int64_t.
    if (!parse_int(fields["clock-at"], 10, INT64_MIN / 2, INT64_MAX / 2, &v)) {
        *why = "clock-at is not a wall time in ms";
        return false;
    }
    s.clock_at_ms = v;
    *state = s;
    return true;
}

std::string default_state_path()
{
    std::string base;
    const char *xdg = std::getenv("XDG_DATA_HOME");
    // Relative paths in the variable are to be ignored.
    if (xdg && xdg[0] == '/') {
        base = xdg;
    } else {
        const char *home = std::getenv("HOME");
        // An empty HOME is treated like a missing one: the password database is asked next, and
        // the current directory is the last resort.
        std::string h = home && home[0] ? home : "";
        if (h.empty()) {
            if (const struct passwd *pw = getpwuid(getuid()))
                h = pw->pw_dir;
        }
        base = (h.empty() ? std::string(".") : h) + "/.local/share";
    }
    return base + "/kestrin/cart.state";
}

// Follows the links by hand, because realpath() on the whole path would fail when the final target
// does not exist yet. A path that is not a link comes back exactly as given, and so does one still
// unresolved after 40 links.
std::string resolve_links(const std::string &path)
{
    // The kernel follows at most 40 links in one lookup; beyond that, a loop.
    constexpr int MAX_LINKS = 40;
    std::string at = path;
    for (int i = 0; i < MAX_LINKS; ++i) {
        struct stat st;
        if (::lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            if (i == 0)
                return at;
            // A relative link leaves "dir/../" in the path: said plainly.
            char dir[PATH_MAX];
            // Resolves just the directory, so the file itself may be missing. A link /a/s to
            // "../b/c" is followed to "/a/../b/c" and comes out as "/b/c".
            if (!::realpath(dir_of(at).c_str(), dir))
                return at;
            const size_t slash = at.find_last_of('/');
            // dir[1] is the terminator only when the directory is "/", and there a second slash is
            // left out.
            return std::string(dir) + (dir[1] ? "/" : "") + at.substr(slash + 1);
        }
        char target[PATH_MAX];
        // readlink() does not terminate its result; the byte held back leaves room for that.
        const ssize_t n = ::readlink(at.c_str(), target, sizeof target - 1);
        if (n <= 0)
            return at;
        target[n] = '\0';
        // A relative target counts from the directory of the link, not from the current one.
        at = target[0] == '/' ? std::string(target) : dir_of(at) + "/" + target;
    }
    return path;
}

// Has no side effects: unlike load_state(), it leaves a bad file in its place. When it returns
// false, *state is untouched.
bool peek_state(const std::string &path, CartState *state)
{
    std::string text, why;
    int err = 0;
    return read_file(path, &text, &err) && parse_state(text, state, &why);
}

LoadResult load_state(const std::string &named_path, int64_t now_ms)
{
    const std::string path = resolve_links(named_path);
    LoadResult r;
    // Filled in first, so that the outcomes other than Loaded still hand back a usable cartridge.
    r.state = fresh_cart(now_ms);
    std::string text;
    int err = 0;
    if (!read_file(path, &text, &err)) {
        if (err == ENOENT) {
            r.outcome = LoadResult::Outcome::Missing;
            return r;
        }
        r.outcome = LoadResult::Outcome::Unreadable;
        r.message = "state file " + path + " cannot be read (" + errno_text(err) + ")";
        return r;
    }
    std::string why;
    CartState s;
    if (parse_state(text, &s, &why)) {
        r.outcome = LoadResult::Outcome::Loaded;
        r.state = s;
        return r;
    }
    r.outcome = LoadResult::Outcome::Bad;
    // Moved before returning, so that a later save cannot overwrite the only copy of the bad file.
    r.kept_as = keep_bad_file(path);
    if (r.kept_as.empty()) {
        // It cannot be moved aside, so it must not be replaced either: the
        // caller then does not save.
        r.outcome = LoadResult::Outcome::Unreadable;
        r.message = "state file " + path + " is bad (" + why + ") and cannot be moved aside, so it is left alone";
        return r;
    }
    r.message = "state file " + path + " is bad (" + why + "); kept it as " + r.kept_as +
                " and started a fresh clock";
    return r;
}

// The order is write, fsync, close, rename. Until the rename the old file is intact, and a reader
// finds either the old state or the new one, never half of one. Each error text is built before
// the cleanup calls, which could change errno.
bool save_state(const std::string &named_path, const CartState &state, std::string *error)
{
    // Renaming onto a symbolic link would replace the link itself and leave its target with the
    // old state.
    const std::string path = resolve_links(named_path);
    const std::string dir = dir_of(path);
    if (!make_dirs(dir)) {
        *error = "cannot create " + dir + " (" + errno_text(errno) + ")";
        return false;
    }
    // Kept in the same directory because rename() cannot cross file systems. The process id keeps
    // two processes from sharing one temporary file.
    const std::string tmp = path + ".tmp." + std::to_string(::getpid());
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        *error = "cannot write " + tmp + " (" + errno_text(errno) + ")";
        return false;
    }
    const std::string text = format_state(state);
    if (!write_all(fd, text) || ::fsync(fd) != 0) {
        *error = "cannot write " + tmp + " (" + errno_text(errno) + ")";
        ::close(fd);
        ::unlink(tmp.c_str());
        return false;
    }
    if (::close(fd) != 0) {
        *error = "cannot write " + tmp + " (" + errno_text(errno) + ")";
        ::unlink(tmp.c_str());
        return false;
    }
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        *error = "cannot rename " + tmp + " to " + path + " (" + errno_text(errno) + ")";
        ::unlink(tmp.c_str());
        return false;
    }
    // The rename is durable only once the directory entry is on disk.
    const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Failure here is not reported, since the new file is already in place under its name.
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

StateLock::~StateLock()
{
    if (fd_ >= 0)
        ::close(fd_);  // closing releases the lock
}

// Refuses when flock() fails. If the lock file can be neither created nor opened, it returns true
// and the run goes on without a lock.
bool StateLock::take(const std::string &state_path, std::string *refusal)
{
    // The lock has a file of its own because save_state() replaces the state file by rename: a
    // lock on the old file would not stop a process that opens the new one.
    const std::string path = resolve_links(state_path) + ".lock";
    if (!make_dirs(dir_of(path)))
        return true;
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);  // someone else's file: a lock still works
    if (fd < 0)
        return true;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        std::string holder;
        // Zero-filled and read one byte short, so the text is terminated.
        char buf[32] = {};
        if (::pread(fd, buf, sizeof buf - 1, 0) > 0) {
            int64_t pid;
            std::string text = buf;
            if (!text.empty() && text.back() == '\n')
                text.pop_back();
            // The content is named as a process only if it is a plain positive number; an empty or
            // damaged lock file just leaves the holder out of the message.
            if (parse_int(text, 10, 1, INT32_MAX, &pid))
                holder = " (process " + text + ")";
        }
        ::close(fd);
        *refusal = "state file " + state_path + " is in use by another kestrin-play" + holder +
                   "; quit that one first, or give another --state";
        return false;
    }
    // The holder's id, for the message above; the lock is what counts.
    const std::string pid = std::to_string(::getpid()) + "\n";
    // Emptied first, or a shorter id would leave digits of a longer one behind. With the read-only
    // descriptor this fails and the id is not written, but the lock holds all the same.
    if (::ftruncate(fd, 0) == 0)
        write_all(fd, pid);
    // Kept open for the life of the object, as closing it would give up the lock. O_CLOEXEC keeps
    // a program started from here from holding it on.
    fd_ = fd;
    return true;
}

}  // namespace play
