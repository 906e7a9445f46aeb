// The state in its files: where it is kept, the files the player may change,
// bad files kept aside, the steps of a save, and the lock.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "state_sample.h"
#include "state_store.h"
#include "test_files.h"

namespace {

using play::CartState;
using play::LoadResult;
using play_test::NOW_MS;
using play_test::sample;

using play_test::file_exists;
using play_test::read_file;
using play_test::write_file;

std::vector<std::string> names_in(const std::string &dir)
{
    std::vector<std::string> names;
    if (DIR *d = opendir(dir.c_str())) {
        while (const dirent *e = readdir(d)) {
            const std::string n = e->d_name;
            if (n != "." && n != "..")
                names.push_back(n);
        }
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

class StateStoreTest : public ::testing::Test {
protected:
    play_test::TempDir tmp_;
    std::string dir_ = tmp_.path();
    std::string path_ = dir_ + "/cart.state";
};

TEST_F(StateStoreTest, SavedStateLoadsBackUnchanged)
{
    std::string error;
    ASSERT_TRUE(play::save_state(path_, sample(), &error)) << error;
    const LoadResult r = play::load_state(path_, NOW_MS);
    EXPECT_EQ(r.outcome, LoadResult::Outcome::Loaded);
    EXPECT_TRUE(r.message.empty());
    EXPECT_EQ(r.state, sample());
    // Only the file itself: the temporary file is gone.
    EXPECT_EQ(names_in(dir_), std::vector<std::string>{"cart.state"});
}

TEST_F(StateStoreTest, SaveReplacesTheOldFile)
{
    std::string error;
    ASSERT_TRUE(play::save_state(path_, CartState{}, &error)) << error;
    ASSERT_TRUE(play::save_state(path_, sample(), &error)) << error;
    EXPECT_EQ(read_file(path_), play::format_state(sample()));
    EXPECT_EQ(names_in(dir_), std::vector<std::string>{"cart.state"});
}

// A save replaces the file, and the new one keeps the old one's permissions:
// a state file made private stays private.
TEST_F(StateStoreTest, SaveKeepsTheFilesPermissions)
{
    std::string error;
    for (const mode_t mode : {mode_t(0600), mode_t(0640)}) {
        ASSERT_TRUE(play::save_state(path_, CartState{}, &error)) << error;
        ASSERT_EQ(::chmod(path_.c_str(), mode), 0);
        ASSERT_TRUE(play::save_state(path_, sample(), &error)) << error;
        struct stat st;
        ASSERT_EQ(::stat(path_.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, mode);
    }
}

// Run as root on another user's file, a save leaves it that user's: the
// new file takes the old one's owner and group before it takes the name.
TEST_F(StateStoreTest, SaveKeepsTheFilesOwner)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving a file to another user needs root";
    std::string error;
    ASSERT_TRUE(play::save_state(path_, CartState{}, &error)) << error;
    constexpr uid_t OTHER_USER = 65534;  // nobody
    constexpr gid_t OTHER_GROUP = 65533;
    ASSERT_EQ(::chown(path_.c_str(), OTHER_USER, OTHER_GROUP), 0);
    ASSERT_TRUE(play::save_state(path_, sample(), &error)) << error;
    struct stat st;
    ASSERT_EQ(::stat(path_.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, OTHER_USER);
    EXPECT_EQ(st.st_gid, OTHER_GROUP);
    EXPECT_EQ(read_file(path_), play::format_state(sample()));
}

// A file whose owner took away its own write permission is read-only to a
// run that keeps the cartridge, whoever runs it (root may write it, but the
// mode is the owner's choice); one the owner may write is not. (A file this
// user may not write, though its owner may, is the command line's test: it
// needs another user.)
TEST_F(StateStoreTest, AFileWithoutItsOwnersWriteBitIsReadOnly)
{
    std::string refusal;
    EXPECT_TRUE(play::check_state_writable(path_, &refusal)) << "no file yet";
    write_file(path_, play::format_state(sample()));
    for (const mode_t mode : {mode_t(0444), mode_t(0466), mode_t(0000)}) {
        ASSERT_EQ(::chmod(path_.c_str(), mode), 0);
        char octal[8];
        std::snprintf(octal, sizeof octal, "%04o", (unsigned)mode);
        EXPECT_FALSE(play::check_state_writable(path_, &refusal));
        EXPECT_EQ(refusal, path_ + " is read-only (its mode " + octal +
                               " gives its owner no write permission); it is left as it is");
    }
    ASSERT_EQ(::symlink("cart.state", (dir_ + "/link").c_str()), 0);
    EXPECT_FALSE(play::check_state_writable(dir_ + "/link", &refusal));
    EXPECT_EQ(refusal.find(dir_ + "/link (a link to " + path_ + ") is read-only"), 0u) << refusal;
    for (const mode_t mode : {mode_t(0644), mode_t(0200)}) {
        ASSERT_EQ(::chmod(path_.c_str(), mode), 0);
        EXPECT_TRUE(play::check_state_writable(path_, &refusal)) << mode;
    }
    EXPECT_EQ(read_file(path_), play::format_state(sample()));
}

// A save makes no folder: where there is none, or a file stands in its
// place, it fails with a reason that names the file it could not write.
TEST_F(StateStoreTest, SaveMakesNoFolder)
{
    write_file(dir_ + "/file", "x");
    for (const std::string &folder : {dir_ + "/a/b", dir_ + "/file"}) {
        SCOPED_TRACE(folder);
        std::string error;
        EXPECT_FALSE(play::save_state(folder + "/cart.state", sample(), &error));
        EXPECT_EQ(error.find("cannot write " + folder + "/cart.state.tmp."), 0u) << error;
    }
    EXPECT_EQ(names_in(dir_), std::vector<std::string>{"file"});
}

// Only the default place's folder is ever made, 0700 as the base directory
// rules ask of the folders they name.
TEST_F(StateStoreTest, OnlyTheDefaultFolderIsMade)
{
    const char *old_xdg = std::getenv("XDG_DATA_HOME");
    const std::string saved_xdg = old_xdg ? old_xdg : "";
    setenv("XDG_DATA_HOME", (dir_ + "/data").c_str(), 1);
    ASSERT_EQ(play::default_state_path(), dir_ + "/data/kestrin/cart.state");
    play::make_default_folder(dir_ + "/other/cart.state");
    EXPECT_FALSE(file_exists(dir_ + "/other"));
    play::make_default_folder(play::default_state_path());
    struct stat st;
    ASSERT_EQ(::stat((dir_ + "/data/kestrin").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    std::string refusal;
    EXPECT_TRUE(play::check_state_path(dir_ + "/data/kestrin/cart.state", &refusal)) << refusal;
    if (old_xdg)
        setenv("XDG_DATA_HOME", saved_xdg.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
}

// A link is followed to the file it names, relative to the link's own
// directory, through a chain, and to a file not made yet; a loop is left
// as it is (reading it then fails, so nothing is saved over it).
TEST_F(StateStoreTest, LinksResolveToTheFileTheyName)
{
    ASSERT_EQ(::mkdir((dir_ + "/data").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir((dir_ + "/links").c_str(), 0700), 0);
    write_file(dir_ + "/data/real.state", "x");
    struct Case {
        const char *link, *target;
        std::string resolved;
    } cases[] = {
        {"links/relative", "../data/real.state", dir_ + "/data/real.state"},
        {"links/absolute", "", dir_ + "/data/real.state"},  // the target made absolute below
        {"links/chain", "relative", dir_ + "/data/real.state"},
        {"links/ahead", "../data/not-yet.state", dir_ + "/data/not-yet.state"},
        {"links/loop", "loop", dir_ + "/links/loop"},
    };
    for (const Case &c : cases) {
        const std::string target = *c.target ? c.target : dir_ + "/data/real.state";
        ASSERT_EQ(::symlink(target.c_str(), (dir_ + "/" + c.link).c_str()), 0) << c.link;
        EXPECT_EQ(play::resolve_links(dir_ + "/" + c.link), c.resolved) << c.link;
    }
    EXPECT_EQ(play::resolve_links(path_), path_);  // no link, not there: as given

    // A save through the link ahead makes the file it names, and the link stays.
    std::string error;
    ASSERT_TRUE(play::save_state(dir_ + "/links/ahead", sample(), &error)) << error;
    EXPECT_EQ(read_file(dir_ + "/data/not-yet.state"), play::format_state(sample()));
    struct stat st;
    ASSERT_EQ(::lstat((dir_ + "/links/ahead").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
}

TEST_F(StateStoreTest, MissingFileGivesAFreshClockAndNoMessage)
{
    const LoadResult r = play::load_state(path_, NOW_MS);
    EXPECT_EQ(r.outcome, LoadResult::Outcome::Missing);
    EXPECT_TRUE(r.message.empty());
    EXPECT_EQ(r.state, play::fresh_cart(NOW_MS));
    EXPECT_FALSE(file_exists(path_));  // loading alone writes nothing
}

// Each is a whole file that must be refused: the reason names the fault.
TEST_F(StateStoreTest, CorruptFilesAreKeptAsBadAndGiveAFreshClock)
{
    const std::string good = play::format_state(sample());
    auto replace = [&](const std::string &from, const std::string &to) {
        std::string t = good;
        t.replace(t.find(from), from.size(), to);
        return t;
    };
    struct Case {
        const char *name;
        std::string text;
        const char *reason;
    } cases[] = {
        {"binary junk after the header", good.substr(0, good.find("title")) + std::string("\x00\x01\xfe\xff junk\n", 10),
         "unknown entry"},
        {"unknown entry", replace("status c2", "colour c2"), "unknown entry \"colour\""},
        {"status not hex", replace("status c2", "status cg"), "status"},
        {"status too wide", replace("status c2", "status 1c2"), "status"},
        {"title short", replace("title 504b4d4e000aff1b6162637f", "title 504b"), "title"},
        {"title not hex", replace("title 504b4d4e", "title 504b4d4z"), "title"},
        {"weekday 7", replace("clock-weekday 5", "clock-weekday 7"), "clock-weekday"},
        {"seconds past 2099", replace("clock-seconds 771690630", "clock-seconds 3155760000"),
         "clock-seconds"},
        {"seconds negative", replace("clock-seconds 771690630", "clock-seconds -1"), "clock-seconds"},
        {"seconds not a number", replace("clock-seconds 771690630", "clock-seconds 12x"),
         "clock-seconds"},
        {"clock-at not a number", replace("clock-at 1718461800123", "clock-at soon"), "clock-at"},
        {"twice", replace("status c2\n", "status c2\nstatus 40\n"), "given twice"},
        {"other format", replace("format 1", "format 2"), "format"},
        {"text after end", good + "status 40\n", "after \"end\""},
        {"entry missing", replace("status c2\n", ""), "no \"status\""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        write_file(path_, c.text);
        const LoadResult r = play::load_state(path_, NOW_MS);
        EXPECT_EQ(r.outcome, LoadResult::Outcome::Bad);
        EXPECT_EQ(r.state, play::fresh_cart(NOW_MS));
        EXPECT_EQ(r.kept_as, path_ + ".bad");
        EXPECT_EQ(r.message.find('\n'), std::string::npos) << r.message;
        EXPECT_NE(r.message.find(path_), std::string::npos) << r.message;
        EXPECT_NE(r.message.find(path_ + ".bad"), std::string::npos) << r.message;
        EXPECT_NE(r.message.find(c.reason), std::string::npos) << r.message;
        // A second name: the first stays until a save replaces it.
        EXPECT_EQ(read_file(path_), c.text);
        EXPECT_EQ(read_file(path_ + ".bad"), c.text);
        ASSERT_EQ(::unlink((path_ + ".bad").c_str()), 0);
    }
}

TEST_F(StateStoreTest, TruncatedFileIsKeptAsBad)
{
    const std::string good = play::format_state(sample());
    const std::string cut = good.substr(0, good.find("clock-at") + 12);
    write_file(path_, cut);
    const LoadResult r = play::load_state(path_, NOW_MS);
    EXPECT_EQ(r.outcome, LoadResult::Outcome::Bad);
    EXPECT_NE(r.message.find("truncated"), std::string::npos) << r.message;
    EXPECT_EQ(read_file(path_ + ".bad"), cut);
    EXPECT_EQ(r.state, play::fresh_cart(NOW_MS));
}

// Each bad file in turn, with the save that follows each load, as in a run.
TEST_F(StateStoreTest, AnEarlierBadFileIsNeverOverwritten)
{
    const std::string header = "# Kestrin player: the virtual cartridge in the slot\nformat 1\n";
    const std::vector<std::string> names = {path_ + ".bad", path_ + ".bad.2", path_ + ".bad.3"};
    for (size_t i = 0; i < names.size(); ++i) {
        write_file(path_, header + "bad " + std::to_string(i) + "\n");
        const LoadResult r = play::load_state(path_, NOW_MS);
        EXPECT_EQ(r.kept_as, names[i]);
        std::string error;
        ASSERT_TRUE(play::save_state(path_, r.state, &error)) << error;
    }
    for (size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(read_file(names[i]), header + "bad " + std::to_string(i) + "\n");
}

// Only a file that begins with the state header (its first line, then
// "format N") is the player's, or an empty one; anything else named as the
// state file is refused, neither used nor moved aside nor replaced.
TEST_F(StateStoreTest, OnlyAFileThatBeginsWithTheHeaderIsThePlayers)
{
    const std::string first_line = "# Kestrin player: the virtual cartridge in the slot";
    struct Case {
        const char *name;
        std::string text;
        bool ours;
        LoadResult::Outcome outcome;
    } cases[] = {
        {"a state file", play::format_state(sample()), true, LoadResult::Outcome::Loaded},
        {"the header, then nonsense", first_line + "\nformat 1\nnonsense\n", true, LoadResult::Outcome::Bad},
        {"the header with CR LF", first_line + "\r\nformat 7\r\n", true, LoadResult::Outcome::Bad},
        {"an empty file", "", true, LoadResult::Outcome::Missing},
        {"a text file", "remember the milk\n", false, LoadResult::Outcome::Foreign},
        {"the first line only", first_line + "\n", false, LoadResult::Outcome::Foreign},
        {"the first line cut", first_line.substr(0, 20), false, LoadResult::Outcome::Foreign},
        {"no format number", first_line + "\nformat \n", false, LoadResult::Outcome::Foreign},
        {"a format that is no number", first_line + "\nformat one\n", false, LoadResult::Outcome::Foreign},
        {"the format first", "format 1\n" + first_line + "\n", false, LoadResult::Outcome::Foreign},
        {"a game's save", std::string(8192, '\xff'), false, LoadResult::Outcome::Foreign},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        write_file(path_, c.text);
        std::string refusal;
        EXPECT_EQ(play::check_state_path(path_, &refusal), c.ours) << refusal;
        const LoadResult r = play::load_state(path_, NOW_MS);
        EXPECT_EQ(r.outcome, c.outcome);
        if (!c.ours) {
            EXPECT_EQ(refusal, path_ + " is not a kestrin-play state file (it does not begin with \"" + first_line +
                                   "\"); it is left as it is");
            EXPECT_NE(r.message.find(path_), std::string::npos) << r.message;
            EXPECT_EQ(read_file(path_), c.text);
            EXPECT_EQ(names_in(dir_), std::vector<std::string>{"cart.state"});
        }
        for (const std::string &name : names_in(dir_)) {
            if (name != "cart.state") {
                ASSERT_EQ(::unlink((dir_ + "/" + name).c_str()), 0);
            }
        }
    }
}

// At the default place any regular file is the player's own: a bad one is
// kept aside and replaced, as everywhere else a file that begins with the
// header is.
TEST_F(StateStoreTest, AnyFileAtTheDefaultPlaceIsThePlayers)
{
    const char *old_xdg = std::getenv("XDG_DATA_HOME");
    const std::string saved_xdg = old_xdg ? old_xdg : "";
    setenv("XDG_DATA_HOME", dir_.c_str(), 1);
    ASSERT_EQ(::mkdir((dir_ + "/kestrin").c_str(), 0700), 0);
    const std::string kept = play::default_state_path();
    write_file(kept, "remember the milk\n");
    std::string refusal;
    EXPECT_TRUE(play::check_state_path(kept, &refusal)) << refusal;
    const LoadResult r = play::load_state(kept, NOW_MS);
    EXPECT_EQ(r.outcome, LoadResult::Outcome::Bad);
    EXPECT_EQ(read_file(kept + ".bad"), "remember the milk\n");
    if (old_xdg)
        setenv("XDG_DATA_HOME", saved_xdg.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
}

TEST_F(StateStoreTest, AFolderInTheFilesPlaceIsLeftAlone)
{
    ASSERT_EQ(::mkdir(path_.c_str(), 0700), 0);
    std::string refusal;
    EXPECT_FALSE(play::check_state_path(path_, &refusal));
    EXPECT_EQ(refusal, path_ + " is a folder, not a state file; it is left as it is");
    const LoadResult r = play::load_state(path_, NOW_MS);
    EXPECT_EQ(r.outcome, LoadResult::Outcome::Foreign);
    EXPECT_EQ(r.message.find('\n'), std::string::npos);
    EXPECT_EQ(r.state, play::fresh_cart(NOW_MS));
    EXPECT_EQ(names_in(dir_), std::vector<std::string>{"cart.state"});
}

TEST_F(StateStoreTest, UnreadableStateIsSaidAndLeftAlone)
{
    // A file where the folder should be: the state cannot be read.
    write_file(dir_ + "/file", "x");
    const LoadResult r = play::load_state(dir_ + "/file/cart.state", NOW_MS);
    EXPECT_EQ(r.outcome, LoadResult::Outcome::Unreadable);
    EXPECT_EQ(r.message, "state file " + dir_ + "/file/cart.state cannot be read (Not a directory)");
    EXPECT_EQ(r.state, play::fresh_cart(NOW_MS));
    EXPECT_EQ(read_file(dir_ + "/file"), "x");
}

// ---- The steps of a save ----

// The calls a save makes, in order, each with what it was made on.
std::vector<std::string> calls_made;
std::map<int, std::string> opened;  // descriptor -> what it is
std::string state_for_calls;        // the state file's path
// The call that fails, as "fsync temporary" and the like; empty: none.
std::string failing_call;

std::string what_is(const std::string &path)
{
    if (path == state_for_calls)
        return "state file";
    if (path.rfind(state_for_calls + ".tmp.", 0) == 0)
        return "temporary";
    return path == state_for_calls.substr(0, state_for_calls.rfind('/')) ? "folder" : path;
}

bool note(const std::string &call)
{
    calls_made.push_back(call);
    if (call != failing_call)
        return true;
    errno = EIO;
    return false;
}

const play::SaveCalls RECORDING_CALLS = {
    [](const char *path, int flags, mode_t mode) {
        if (!note("open " + what_is(path)))
            return -1;
        const int fd = ::open(path, flags, mode);
        opened[fd] = what_is(path);
        return fd;
    },
    [](int fd, const void *data, size_t size) {
        return note("write " + opened[fd]) ? ::write(fd, data, size) : (ssize_t)-1;
    },
    [](int fd) { return note("fsync " + opened[fd]) ? ::fsync(fd) : -1; },
    [](int fd) {
        const bool ok = note("close " + opened[fd]);
        ::close(fd);
        return ok ? 0 : -1;
    },
    [](const char *from, const char *to) {
        return note("rename " + what_is(from) + " over " + what_is(to)) ? ::rename(from, to) : -1;
    },
    [](const char *path) { return note("unlink " + what_is(path)) ? ::unlink(path) : -1; },
};

class SaveStepsTest : public StateStoreTest {
protected:
    void SetUp() override
    {
        calls_made.clear();
        opened.clear();
        failing_call.clear();
        state_for_calls = path_;
    }
};

// The text reaches the disk before it takes the name, and the name itself
// after: a power cut at any point leaves the old file or the new one whole.
TEST_F(SaveStepsTest, EachStepInItsOrder)
{
    std::string error;
    ASSERT_TRUE(play::save_state(path_, sample(), &error, nullptr, RECORDING_CALLS)) << error;
    EXPECT_EQ(calls_made, (std::vector<std::string>{
                              "open temporary", "write temporary", "fsync temporary", "close temporary",
                              "rename temporary over state file", "open folder", "fsync folder", "close folder"}));
    EXPECT_EQ(read_file(path_), play::format_state(sample()));
}

// A step that fails before the rename leaves the old file as it was and no
// temporary file behind, and says which file could not be written.
TEST_F(SaveStepsTest, AFailedStepLeavesTheOldFileWhole)
{
    const CartState old = CartState{};
    struct Case {
        const char *call;
        const char *said;
    } cases[] = {
        {"open temporary", "cannot write "},
        {"write temporary", "cannot write "},
        {"fsync temporary", "cannot write "},
        {"close temporary", "cannot write "},
        {"rename temporary over state file", "cannot rename "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.call);
        std::string error;
        ASSERT_TRUE(play::save_state(path_, old, &error)) << error;
        failing_call = c.call;
        EXPECT_FALSE(play::save_state(path_, sample(), &error, nullptr, RECORDING_CALLS));
        EXPECT_EQ(error.find(c.said + path_ + ".tmp." + std::to_string(::getpid())), 0u) << error;
        EXPECT_NE(error.find("(Input/output error)"), std::string::npos) << error;
        EXPECT_EQ(read_file(path_), play::format_state(old));
        EXPECT_EQ(names_in(dir_), std::vector<std::string>{"cart.state"});
        failing_call.clear();
    }
}

// A temporary file of the same name left by a run that died (with the same
// process id) and longer than the new text leaves nothing of itself behind.
TEST_F(SaveStepsTest, AStaleLongerTemporaryFileLeavesNoTail)
{
    const std::string stale = path_ + ".tmp." + std::to_string(::getpid());
    write_file(stale, play::format_state(sample()) + std::string(1000, 'x') + "\n");
    std::string error;
    ASSERT_TRUE(play::save_state(path_, sample(), &error)) << error;
    EXPECT_EQ(read_file(path_), play::format_state(sample()));
    EXPECT_EQ(play::load_state(path_, NOW_MS).outcome, LoadResult::Outcome::Loaded);
    EXPECT_EQ(names_in(dir_), std::vector<std::string>{"cart.state"});
}

// ---- The lock ----

std::string in_use_by_this_process(const std::string &name)
{
    return "state file " + name + " is in use by another kestrin-play (process " + std::to_string(::getpid()) +
           "); quit that one first, or give another --state";
}

// The lock is on the file, not on a name: after the holder's saves (each a
// new file under the name) a second lock is refused on the name, on a hard
// link made before them, on a symbolic link and on a relative path; and it
// goes with the holder.
TEST_F(StateStoreTest, TheLockHoldsThroughEveryNameAndEverySave)
{
    write_file(path_, play::format_state(sample()));
    const std::string hard = dir_ + "/hard.state", sym = dir_ + "/sym.state";
    ASSERT_EQ(::link(path_.c_str(), hard.c_str()), 0);
    ASSERT_EQ(::symlink("cart.state", sym.c_str()), 0);
    char cwd[4096];
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(::chdir(dir_.c_str()), 0);
    {
        play::StateLock holder;
        std::string refusal;
        ASSERT_TRUE(holder.take(path_, &refusal)) << refusal;
        ASSERT_TRUE(holder.held());
        for (int save = 0; save < 3; ++save) {
            std::string error;
            ASSERT_TRUE(play::save_state(path_, sample(), &error, &holder)) << error;
        }
        for (const std::string &name : {path_, hard, sym, std::string("cart.state"), std::string("./hard.state")}) {
            SCOPED_TRACE(name);
            play::StateLock second;
            EXPECT_FALSE(second.take(name, &refusal));
            EXPECT_FALSE(second.held());
            EXPECT_EQ(refusal, in_use_by_this_process(name));
        }
    }
    play::StateLock after;
    std::string refusal;
    EXPECT_TRUE(after.take("cart.state", &refusal)) << refusal;
    EXPECT_TRUE(after.held());
    ASSERT_EQ(::chdir(cwd), 0);
    EXPECT_EQ(read_file(path_), play::format_state(sample()));
}

// A missing file is made empty to hold the lock (an empty file is a new
// state); where no file can be made, the lock is not held and the take
// does not refuse: the save there fails and says so.
TEST_F(StateStoreTest, TheLockMakesAnEmptyFileOrNone)
{
    play::StateLock lock;
    std::string refusal;
    ASSERT_TRUE(lock.take(path_, &refusal)) << refusal;
    EXPECT_TRUE(lock.held());
    EXPECT_EQ(read_file(path_), "");
    EXPECT_EQ(play::load_state(path_, NOW_MS).outcome, LoadResult::Outcome::Missing);
    play::StateLock nowhere;
    EXPECT_TRUE(nowhere.take(dir_ + "/no/such/cart.state", &refusal));
    EXPECT_FALSE(nowhere.held());
    EXPECT_FALSE(file_exists(dir_ + "/no"));
}

TEST(StatePath, FollowsTheBaseDirectoryRules)
{
    const char *old_xdg = std::getenv("XDG_DATA_HOME");
    const char *old_home = std::getenv("HOME");
    const std::string saved_xdg = old_xdg ? old_xdg : "", saved_home = old_home ? old_home : "";

    setenv("HOME", "/home/someone", 1);
    setenv("XDG_DATA_HOME", "/data/here", 1);
    EXPECT_EQ(play::default_state_path(), "/data/here/kestrin/cart.state");
    setenv("XDG_DATA_HOME", "relative/is/ignored", 1);
    EXPECT_EQ(play::default_state_path(), "/home/someone/.local/share/kestrin/cart.state");
    setenv("XDG_DATA_HOME", "", 1);
    EXPECT_EQ(play::default_state_path(), "/home/someone/.local/share/kestrin/cart.state");
    unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(play::default_state_path(), "/home/someone/.local/share/kestrin/cart.state");

    if (old_xdg)
        setenv("XDG_DATA_HOME", saved_xdg.c_str(), 1);
    if (old_home)
        setenv("HOME", saved_home.c_str(), 1);
    else
        unsetenv("HOME");
}

}  // namespace
