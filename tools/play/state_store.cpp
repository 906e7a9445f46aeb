#include "state_store.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace play {

namespace {

constexpr int MAX_BAD_COPIES = 1000;
// Times a player looks again when the file it locked was replaced meanwhile:
// each save of the holder can do that once.
constexpr int MAX_LOCK_ATTEMPTS = 10;

std::string errno_text(int err)
{
    return std::strerror(err);
}

std::string dir_of(const std::string &path)
{
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool is_default_place(const std::string &path)
{
    return path == default_state_path();
}

// What stands at a name that is not a regular file, to finish "PATH is ...".
std::string kind_of(mode_t mode)
{
    const char *what = S_ISDIR(mode)    ? "a folder"
                       : S_ISFIFO(mode) ? "a FIFO (a named pipe)"
                       : S_ISCHR(mode)  ? "a character device"
                       : S_ISBLK(mode)  ? "a block device"
                       : S_ISSOCK(mode) ? "a socket"
                       : S_ISLNK(mode)  ? "a symbolic link that goes round in a loop"
                                        : "not a regular file";
    return std::string(what) + ", not a state file";
}

// What a state path (links followed) names, looked at without changing it.
struct Inspection {
    enum class Kind { None, Empty, Ours, Foreign, NoFolder, Unreadable } kind = Kind::None;
    std::string text;  // Ours: the file's text
    std::string what;  // Foreign: "is ..."; NoFolder: which folder; Unreadable: why
    int err = 0;       // NoFolder, Unreadable: the error
};

Inspection inspect(const std::string &path)
{
    using Kind = Inspection::Kind;
    Inspection r;
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) {
        r.err = errno;
        if (r.err != ENOENT && r.err != ENOTDIR) {
            r.kind = Kind::Unreadable;
            r.what = errno_text(r.err);
            return r;
        }
        const std::string dir = dir_of(path);
        struct stat ds;
        const bool there = ::stat(dir.c_str(), &ds) == 0;
        if (there && S_ISDIR(ds.st_mode))
            return r;  // no file yet
        r.kind = Kind::NoFolder;
        r.what = there ? dir + " is not a folder" : "there is no folder " + dir + " (the player makes only its own folder)";
        return r;
    }
    // Only a regular file is opened: opening a device or a FIFO can block
    // or act on it.
    if (!S_ISREG(st.st_mode)) {
        r.kind = Kind::Foreign;
        r.what = kind_of(st.st_mode);
        return r;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        r.err = errno;
        r.kind = Kind::Unreadable;
        r.what = errno_text(r.err);
        return r;
    }
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {  // the name changed hands meanwhile
        ::close(fd);
        r.kind = Kind::Foreign;
        r.what = kind_of(st.st_mode);
        return r;
    }
    char buf[1024];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            r.err = errno;
            ::close(fd);
            r.kind = Kind::Unreadable;
            r.what = errno_text(r.err);
            return r;
        }
        if (n == 0)
            break;
        r.text.append(buf, (size_t)n);
        if (r.text.size() > MAX_STATE_BYTES)
            break;  // the parser rejects it; no need to read on
    }
    ::close(fd);
    if (r.text.empty())
        r.kind = Kind::Empty;
    else if (begins_with_state_header(r.text) || is_default_place(path))
        r.kind = Kind::Ours;
    else {
        r.kind = Kind::Foreign;
        r.what = std::string("not a kestrin-play state file (it does not begin with \"") + STATE_HEADER_LINE + "\")";
    }
    return r;
}

// Gives a bad file a second name without replacing any file already there.
// Its first name stays until a save replaces it: a failed save then leaves
// the state file as it was, not missing.
std::string keep_bad_file(const std::string &path)
{
    for (int i = 1; i <= MAX_BAD_COPIES; ++i) {
        const std::string target = path + ".bad" + (i == 1 ? "" : "." + std::to_string(i));
        if (::link(path.c_str(), target.c_str()) == 0)
            return target;
        if (errno != EEXIST)
            break;
    }
    return "";
}

bool write_all(const SaveCalls &calls, int fd, const std::string &text)
{
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = calls.write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += (size_t)n;
    }
    return true;
}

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

int open_file(const char *path, int flags, mode_t mode)
{
    return ::open(path, flags, mode);
}

// The holder of a flock() on a file, from the kernel's list of locks:
// "1: FLOCK  ADVISORY  WRITE 1234 fe:00:5309019 0 EOF" (major:minor:inode).
long flock_holder(const struct stat &file)
{
    std::FILE *locks = std::fopen("/proc/locks", "re");
    if (!locks)
        return 0;
    long holder = 0;
    char line[256];
    while (holder == 0 && std::fgets(line, sizeof line, locks)) {
        const char *fields = std::strchr(line, ':');
        char kind[16], mode[16], access[16];
        long pid;
        unsigned dev_major, dev_minor;
        unsigned long long inode;
        if (fields && std::sscanf(fields + 1, " %15s %15s %15s %ld %x:%x:%llu", kind, mode, access, &pid,
                                  &dev_major, &dev_minor, &inode) == 7 &&
            std::strcmp(kind, "FLOCK") == 0 && dev_major == major(file.st_dev) &&
            dev_minor == minor(file.st_dev) && inode == (unsigned long long)file.st_ino && pid > 0)
            holder = pid;
    }
    std::fclose(locks);
    return holder;
}

}  // namespace

const SaveCalls SYSTEM_SAVE_CALLS = {open_file, ::write, ::fsync, ::close, ::rename, ::unlink};

std::string default_state_path()
{
    std::string base;
    const char *xdg = std::getenv("XDG_DATA_HOME");
    // Relative paths in the variable are to be ignored.
    if (xdg && xdg[0] == '/') {
        base = xdg;
    } else {
        const char *home = std::getenv("HOME");
        std::string h = home && home[0] ? home : "";
        if (h.empty()) {
            if (const struct passwd *pw = getpwuid(getuid()))
                h = pw->pw_dir;
        }
        base = (h.empty() ? std::string(".") : h) + "/.local/share";
    }
    return base + "/kestrin/cart.state";
}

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
            if (!::realpath(dir_of(at).c_str(), dir))
                return at;
            const size_t slash = at.find_last_of('/');
            return std::string(dir) + (dir[1] ? "/" : "") + at.substr(slash + 1);
        }
        char target[PATH_MAX];
        const ssize_t n = ::readlink(at.c_str(), target, sizeof target - 1);
        if (n <= 0)
            return at;
        target[n] = '\0';
        at = target[0] == '/' ? std::string(target) : dir_of(at) + "/" + target;
    }
    return path;
}

bool check_state_path(const std::string &named_path, std::string *refusal)
{
    const std::string path = resolve_links(named_path);
    const Inspection found = inspect(path);
    const std::string name = path == named_path ? named_path : named_path + " (a link to " + path + ")";
    switch (found.kind) {
    case Inspection::Kind::Foreign:
        *refusal = name + " is " + found.what + "; it is left as it is";
        return false;
    case Inspection::Kind::NoFolder:
        if (is_default_place(path))
            return true;  // made at start; when it cannot be, loading says why
        *refusal = name + ": " + found.what;
        return false;
    default:
        return true;  // an unreadable file is said by loading
    }
}

bool check_state_writable(const std::string &named_path, std::string *refusal)
{
    const std::string path = resolve_links(named_path);
    const std::string name = path == named_path ? named_path : named_path + " (a link to " + path + ")";
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return true;  // no file yet, or one check_state_path refuses
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", (unsigned)(st.st_mode & 07777));
    // The mode says what the owner wants, whoever runs the player: root
    // could write the file, but a save must not override its owner's choice.
    if (!(st.st_mode & S_IWUSR)) {
        *refusal = name + " is read-only (its mode " + mode + " gives its owner no write permission); it is left as it is";
        return false;
    }
    if (::access(path.c_str(), W_OK) != 0 && (errno == EACCES || errno == EPERM || errno == EROFS)) {
        *refusal = name + " is read-only for this user (" + errno_text(errno) + ", mode " + mode + ", owner " +
                   std::to_string(st.st_uid) + "); it is left as it is";
        return false;
    }
    return true;
}

void make_default_folder(const std::string &path)
{
    if (is_default_place(resolve_links(path)))
        make_dirs(dir_of(path));
}

bool peek_state(const std::string &path, CartState *state)
{
    const Inspection found = inspect(resolve_links(path));
    std::string why;
    return found.kind == Inspection::Kind::Ours && parse_state(found.text, state, &why);
}

LoadResult load_state(const std::string &named_path, int64_t now_ms)
{
    using Kind = Inspection::Kind;
    const std::string path = resolve_links(named_path);
    LoadResult r;
    r.state = fresh_cart(now_ms);
    const Inspection found = inspect(path);
    switch (found.kind) {
    case Kind::None:
    case Kind::Empty:
        r.outcome = LoadResult::Outcome::Missing;
        return r;
    case Kind::NoFolder:
    case Kind::Unreadable:
        if (found.err == ENOENT) {
            r.outcome = LoadResult::Outcome::Missing;
            return r;
        }
        r.outcome = LoadResult::Outcome::Unreadable;
        r.message = "state file " + path + " cannot be read (" + errno_text(found.err) + ")";
        return r;
    case Kind::Foreign:
        r.outcome = LoadResult::Outcome::Foreign;
        r.message = "state file " + path + " is " + found.what + "; it is left as it is";
        return r;
    case Kind::Ours:
        break;
    }
    std::string why;
    CartState s;
    if (parse_state(found.text, &s, &why)) {
        r.outcome = LoadResult::Outcome::Loaded;
        r.state = s;
        return r;
    }
    r.outcome = LoadResult::Outcome::Bad;
    r.kept_as = keep_bad_file(path);
    if (r.kept_as.empty()) {
        // It cannot be kept aside, so it must not be replaced either: the
        // caller then does not save.
        r.outcome = LoadResult::Outcome::Unreadable;
        r.message = "state file " + path + " is bad (" + why + ") and cannot be moved aside, so it is left alone";
        return r;
    }
    r.message = "state file " + path + " is bad (" + why + "); kept it as " + r.kept_as +
                " and started a fresh clock";
    return r;
}

bool save_state(const std::string &named_path, const CartState &state, std::string *error, StateLock *lock,
                const SaveCalls &calls)
{
    const std::string path = resolve_links(named_path);
    const std::string tmp = path + ".tmp." + std::to_string(::getpid());
    auto fail = [&](const std::string &what) {
        *error = what + " (" + errno_text(errno) + ")";
        return false;
    };
    // The new file keeps the old one's permissions (a user who made it
    // private keeps it so); the umask may narrow them, never widen them.
    mode_t mode = 0644;
    struct stat old;
    const bool replacing = ::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode);
    if (replacing)
        mode = old.st_mode & 0777;
    // Emptied on opening: a stale file of that name (a run that died, with
    // the same process id) may be longer than the new text.
    const int fd = calls.open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0)
        return fail("cannot write " + tmp);
    // And its owner: root saving another user's file leaves it theirs. Only
    // root (or the owner, for the group) may give a file away, so for anyone
    // else a refusal is no fault: the file is theirs as before.
    if (replacing && (old.st_uid != ::geteuid() || old.st_gid != ::getegid()) &&
        ::fchown(fd, old.st_uid, old.st_gid) != 0 && ::geteuid() == 0) {
        fail("cannot give " + tmp + " the owner of " + path);
        calls.close(fd);
        calls.unlink(tmp.c_str());
        return false;
    }
    const std::string text = format_state(state);
    // Synced before the rename: else a power cut can leave the name on a file
    // whose text never reached the disk.
    if (!write_all(calls, fd, text) || calls.fsync(fd) != 0) {
        fail("cannot write " + tmp);
        calls.close(fd);
        calls.unlink(tmp.c_str());
        return false;
    }
    if (lock)
        lock->lock_next(fd);
    const bool closed = calls.close(fd) == 0;
    if (!closed || calls.rename(tmp.c_str(), path.c_str()) != 0) {
        fail(closed ? "cannot rename " + tmp + " to " + path : "cannot write " + tmp);
        if (lock)
            lock->next_dropped();
        calls.unlink(tmp.c_str());
        return false;
    }
    if (lock)
        lock->next_renamed();
    // The rename is durable only once the folder's entry is on disk. Should
    // that sync fail, the new file is in place all the same, and nothing
    // more could be done about it.
    const std::string dir = dir_of(path);
    const int dfd = calls.open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (dfd >= 0) {
        calls.fsync(dfd);
        calls.close(dfd);
    }
    return true;
}

StateLock::~StateLock()
{
    // Closing releases each lock.
    next_dropped();
    if (current_fd_ >= 0 && current_fd_ != first_fd_)
        ::close(current_fd_);
    if (first_fd_ >= 0)
        ::close(first_fd_);
}

bool StateLock::take(const std::string &state_path, std::string *refusal)
{
    const std::string path = resolve_links(state_path);
    constexpr int FLAGS = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    for (int attempt = 0; attempt < MAX_LOCK_ATTEMPTS; ++attempt) {
        int fd = ::open(path.c_str(), O_RDWR | O_CREAT | FLAGS, 0644);
        if (fd < 0 && errno == EACCES)
            fd = ::open(path.c_str(), O_RDONLY | FLAGS);  // someone else's file: a lock still works
        if (fd < 0)
            return true;
        struct stat locked, named;
        if (::fstat(fd, &locked) != 0 || !S_ISREG(locked.st_mode)) {
            ::close(fd);
            return true;  // not a file: check_state_path refuses it, loading leaves it alone
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const long holder = flock_holder(locked);
            ::close(fd);
            *refusal = "state file " + state_path + " is in use by another kestrin-play" +
                       (holder > 0 ? " (process " + std::to_string(holder) + ")" : std::string()) +
                       "; quit that one first, or give another --state";
            return false;
        }
        if (::stat(path.c_str(), &named) == 0 && named.st_dev == locked.st_dev && named.st_ino == locked.st_ino) {
            first_fd_ = current_fd_ = fd;
            return true;
        }
        ::close(fd);  // replaced by a save between the open and the lock: look again
    }
    *refusal = "state file " + state_path + " keeps being replaced by another program; try again";
    return false;
}

void StateLock::lock_next(int fd)
{
    if (first_fd_ < 0)
        return;
    // A descriptor of its own, which the save's close leaves open.
    const int held = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (held < 0)
        return;
    if (::flock(held, LOCK_EX | LOCK_NB) != 0) {
        ::close(held);
        return;
    }
    next_fd_ = held;
}

void StateLock::next_renamed()
{
    if (next_fd_ < 0)
        return;
    if (current_fd_ != first_fd_)
        ::close(current_fd_);
    current_fd_ = next_fd_;
    next_fd_ = -1;
}

void StateLock::next_dropped()
{
    if (next_fd_ >= 0)
        ::close(next_fd_);
    next_fd_ = -1;
}

}  // namespace play
