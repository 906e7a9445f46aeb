/*
 * Exercises the cartridge state file from both ends: the text that holds a cartridge, and what
 * loading gives when that text is missing, damaged or unreadable. Most tests run in a fresh
 * scratch directory made by the fixture, save or write a file there, then check the returned
 * outcome, state and message against what is left on disk. Bad content is expected to be moved
 * aside and replaced by a fresh clock, while something that cannot be read at all stays where it
 * is. The current time is passed in as a constant, so expected clocks can be compared exactly. Two
 * tests change environment variables of the whole process and put them back before they end.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include "state_file.h"

namespace {

using play::CartState;
using play::LoadResult;

// A file that cannot be opened reads as an empty string, so this alone cannot tell a missing file
// from an empty one.
std::string read_text(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void write_text(const std::string &path, const std::string &text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
}

bool exists(const std::string &path)
{
    // stat follows links: a link whose target is not there counts as absent, and a directory
    // counts as present.
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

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
    // readdir gives names in no set order, so they are sorted to let tests compare whole lists.
    std::sort(names.begin(), names.end());
    return names;
}

// Gives each test its own directory, so the checks of what else lies beside the state file see
// only what that test made. SetUp creates the directory but not the state file; path_ names
// nothing until a test writes it.
class StateFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
        // pointer to a literal.
        char tmpl[] = "/tmp/kestrin-state-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        path_ = dir_ + "/cart.state";
    }
    void TearDown() override
    {
        const std::string cmd = "rm -rf '" + dir_ + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
    }

    // A cartridge whose fields all differ from simple defaults. The clock is 86370 s before the
    // 771777000 s that NOW_MS stands for, which makes it 2024-06-14 14:30:30, a Friday, hence
    // weekday 5.
    static CartState sample()
    {
        CartState s;
        // Twelve bytes, among them a zero, a line feed, an escape and 0xFF. Written raw they would
        // break a format made of text lines; as hex digits they survive.
        s.title = {'P', 'K', 'M', 'N', 0x00, '\n', 0xFF, 0x1B, 'a', 'b', 'c', 0x7F};
        s.status = 0xC2;
        s.clock_seconds = 771690630;
        s.clock_weekday = 5;
        s.clock_at_ms = 1718461800123;
        return s;
    }

    std::string dir_;
    std::string path_;
};

constexpr int64_t NOW_MS = 1718461800000;  // 2024-06-15 14:30:00 UTC, a Saturday

TEST_F(StateFileTest, SavedStateLoadsBackUnchanged)
{
    std::string error;
    ASSERT_TRUE(play::save_state(path_, sample(), &error)) << error;
    const LoadResult r = play::load_state(path_, NOW_MS);
    EXPECT_EQ(r.outcome, LoadResult::Outcome::Loaded);
    EXPECT_TRUE(r.message.empty());
    // The saved wall time is 123 ms later than the NOW_MS given to the load, and the state must
    // still come back field for field.
    EXPECT_EQ(r.state, sample());
    // Only the file itself: the temporary file is gone.
    EXPECT_EQ(names_in(dir_), std::vector<std::string>{"cart.state"});
}

TEST_F(StateFileTest, SaveReplacesTheOldFileAndCreatesMissingDirectories)
{
    const std::string nested = dir_ + "/a/b/kestrin/cart.state";
    std::string error;
    // The first save has to make a, b and kestrin; the second finds a file already there and must
    // replace its whole content.
    ASSERT_TRUE(play::save_state(nested, CartState{}, &error)) << error;
    ASSERT_TRUE(play::save_state(nested, sample(), &error)) << error;
    EXPECT_EQ(read_text(nested), play::format_state(sample()));
    EXPECT_EQ(names_in(dir_ + "/a/b/kestrin"), std::vector<std::string>{"cart.state"});
}

// A link is followed to the file it names, relative to the link's own
// directory, through a chain, and to a file not made yet; a loop is left
// as it is (reading it then fails, so nothing is saved over it).
TEST_F(StateFileTest, LinksResolveToTheFileTheyName)
{
    ASSERT_EQ(::mkdir((dir_ + "/data").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir((dir_ + "/links").c_str(), 0700), 0);
    write_text(dir_ + "/data/real.state", "x");
    // Order matters here: "chain" points at "relative", which must already exist when the chain is
    // resolved. Link targets are relative to links/, so "loop" names itself.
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
        // The absolute target depends on the scratch directory, so an empty entry in the table
        // stands for it.
        const std::string target = *c.target ? c.target : dir_ + "/data/real.state";
        ASSERT_EQ(::symlink(target.c_str(), (dir_ + "/" + c.link).c_str()), 0) << c.link;
        EXPECT_EQ(play::resolve_links(dir_ + "/" + c.link), c.resolved) << c.link;
    }
    EXPECT_EQ(play::resolve_links(path_), path_);  // no link, not there: as given

    // A save through the link ahead makes the file it names, and the link stays.
    std::string error;
    ASSERT_TRUE(play::save_state(dir_ + "/links/ahead", sample(), &error)) << error;
    EXPECT_EQ(read_text(dir_ + "/data/not-yet.state"), play::format_state(sample()));
    struct stat st;
    // lstat looks at the link itself, where stat would report the file behind it. A rename onto
    // the link's own name would have replaced the link with a plain file.
    ASSERT_EQ(::lstat((dir_ + "/links/ahead").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
}

TEST_F(StateFileTest, SaveFailsWithAReasonWhenTheDirectoryCannotBeMade)
{
    // A plain file in the place of the parent directory makes the save fail whatever rights the
    // test runs with.
    write_text(dir_ + "/file", "x");
    std::string error;
    EXPECT_FALSE(play::save_state(dir_ + "/file/cart.state", sample(), &error));
    EXPECT_NE(error.find(dir_ + "/file"), std::string::npos) << error;
}

TEST_F(StateFileTest, TheFormatIsTheDocumentedText)
{
    // The exact bytes matter beyond this test: the corruption and truncation tests edit this text
    // by searching for its lines. Title and status are in hex, the clock entries in decimal.
    EXPECT_EQ(play::format_state(sample()),
              "# Kestrin player: the virtual cartridge in the slot\n"
              "format 1\n"
              "title 504b4d4e000aff1b6162637f\n"
              "status c2\n"
              "clock-seconds 771690630\n"
              "clock-weekday 5\n"
              "clock-at 1718461800123\n"
              "end\n");
}

TEST_F(StateFileTest, LinesInAnyOrderWithCommentsAndCrLfAreAccepted)
{
    CartState s;
    std::string why;
    // Also covers a blank line and an "end" with no line break after it. The status digits are
    // read as hex, so "40" gives 0x40, which is 64 and not 40.
    ASSERT_TRUE(play::parse_state("clock-at 5\r\n# note\r\nclock-weekday 0\r\nstatus 40\r\n"
                                  "title 000000000000000000000000\r\nclock-seconds 0\r\n"
                                  "format 1\r\n\r\nend",
                                  &s, &why))
        << why;
    EXPECT_EQ(s.clock_at_ms, 5);
    EXPECT_EQ(s.status, 0x40);
}

TEST_F(StateFileTest, MissingFileGivesAFreshClockAndNoMessage)
{
    const LoadResult r = play::load_state(path_, NOW_MS);
    EXPECT_EQ(r.outcome, LoadResult::Outcome::Missing);
    EXPECT_TRUE(r.message.empty());
    EXPECT_EQ(r.state, play::fresh_cart(NOW_MS));
    EXPECT_FALSE(exists(path_));  // loading alone writes nothing
}

TEST_F(StateFileTest, FreshClockIsTheHostsLocalTime)
{
    const char *old_tz = std::getenv("TZ");
    // Copied because the pointer from getenv may not outlive the setenv calls below; afterwards
    // old_tz only tells whether the variable was set.
    const std::string saved = old_tz ? old_tz : "";
    struct Case {
        const char *tz;
        int64_t seconds;
        int weekday;
    } cases[] = {
        // 2024-06-15 14:30:00 is 771777000 s after 2000; a Saturday.
        {"UTC0", 771777000, 6},
        {"XYZ-2", 771777000 + 7200, 6},
        // Ten hours west it is still Saturday morning; 10 hours east, 00:30 Sunday.
        {"XYZ10", 771777000 - 36000, 6},
        {"XYZ-10", 771777000 + 36000, 0},
    };
    for (const Case &c : cases) {
        setenv("TZ", c.tz, 1);
        tzset();
        // The extra 456 ms must be dropped from the saved wall time, because the clock counts
        // whole seconds. Keeping them would put the two out of step.
        const CartState s = play::fresh_cart(NOW_MS + 456);
        EXPECT_EQ(s.clock_seconds, c.seconds) << c.tz;
        EXPECT_EQ(s.clock_weekday, c.weekday) << c.tz;
        EXPECT_EQ(s.clock_at_ms, NOW_MS) << c.tz;  // the second's start
        EXPECT_EQ(s.status, play::STATUS_FRESH);
        EXPECT_EQ(s.title, play::DEFAULT_TITLE);
    }
    if (old_tz)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

// Each is a whole file that must be refused: the reason names the fault.
TEST_F(StateFileTest, CorruptFilesAreKeptAsBadAndGiveAFreshClock)
{
    const std::string good = play::format_state(sample());
    // Makes one change to a good file, so a refusal can come only from that change. The text
    // searched for must occur in it: otherwise find gives npos and string::replace throws.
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
        {"binary junk", std::string("\x00\x01\xfe\xff junk\n", 10), "unknown entry"},
        {"empty", "", "truncated"},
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
        write_text(path_, c.text);
        const LoadResult r = play::load_state(path_, NOW_MS);
        EXPECT_EQ(r.outcome, LoadResult::Outcome::Bad);
        EXPECT_EQ(r.state, play::fresh_cart(NOW_MS));
        EXPECT_EQ(r.kept_as, path_ + ".bad");
        // The message must stay on one line even when the file holds line breaks or binary bytes.
        EXPECT_EQ(r.message.find('\n'), std::string::npos) << r.message;
        EXPECT_NE(r.message.find(path_), std::string::npos) << r.message;
        EXPECT_NE(r.message.find(path_ + ".bad"), std::string::npos) << r.message;
        EXPECT_NE(r.message.find(c.reason), std::string::npos) << r.message;
        EXPECT_FALSE(exists(path_));
        EXPECT_EQ(read_text(path_ + ".bad"), c.text);
        // Clears the name for the next case, which would otherwise be kept as ".bad.2". It also
        // proves the copy exists, which for the empty file the text comparison above cannot show.
        ASSERT_EQ(::unlink((path_ + ".bad").c_str()), 0);
    }
}

// Every cut of a good file short of its "end" line is refused.
TEST_F(StateFileTest, EveryTruncationIsRefused)
{
    const std::string good = play::format_state(sample());
    const size_t end_at = good.rfind("end\n");
    // The longest cut tried ends in "en". At end_at + 3 the text ends in a whole "end", which is
    // accepted below.
    for (size_t cut = 0; cut < end_at + 3; ++cut) {
        SCOPED_TRACE("cut at " + std::to_string(cut));
        CartState s;
        std::string why;
        EXPECT_FALSE(play::parse_state(good.substr(0, cut), &s, &why));
        EXPECT_FALSE(why.empty());
    }
    // Losing only the last line feed loses nothing.
    CartState s;
    std::string why;
    EXPECT_TRUE(play::parse_state(good.substr(0, end_at + 3), &s, &why)) << why;
    EXPECT_EQ(s, sample());
}

TEST_F(StateFileTest, TruncatedFileIsKeptAsBad)
{
    const std::string good = play::format_state(sample());
    // Keeps "clock-at 171": the name and its space take 9 characters, leaving 3 digits. That is
    // still a well-formed number, so only the missing "end" shows that the value was cut.
    const std::string cut = good.substr(0, good.find("clock-at") + 12);
    write_text(path_, cut);
    const LoadResult r = play::load_state(path_, NOW_MS);
    EXPECT_EQ(r.outcome, LoadResult::Outcome::Bad);
    EXPECT_NE(r.message.find("truncated"), std::string::npos) << r.message;
    EXPECT_EQ(read_text(path_ + ".bad"), cut);
    EXPECT_EQ(r.state, play::fresh_cart(NOW_MS));
}

TEST_F(StateFileTest, AnEarlierBadFileIsNeverOverwritten)
{
    // None of the three texts is a valid state, and each load moves the file away, so the next
    // write starts a new one. Numbering begins at 2 because the first copy has no number.
    write_text(path_, "first\n");
    EXPECT_EQ(play::load_state(path_, NOW_MS).kept_as, path_ + ".bad");
    write_text(path_, "second\n");
    EXPECT_EQ(play::load_state(path_, NOW_MS).kept_as, path_ + ".bad.2");
    write_text(path_, "third\n");
    EXPECT_EQ(play::load_state(path_, NOW_MS).kept_as, path_ + ".bad.3");
    EXPECT_EQ(read_text(path_ + ".bad"), "first\n");
    EXPECT_EQ(read_text(path_ + ".bad.2"), "second\n");
    EXPECT_EQ(read_text(path_ + ".bad.3"), "third\n");
}

TEST_F(StateFileTest, UnreadableStateIsLeftAlone)
{
    // A directory where the file should be: it cannot be read as one.
    ASSERT_EQ(::mkdir(path_.c_str(), 0700), 0);
    // On Linux a directory can be opened for reading and only the read fails, so a successful open
    // does not yet mean there is a file to parse.
    const LoadResult r = play::load_state(path_, NOW_MS);
    EXPECT_EQ(r.outcome, LoadResult::Outcome::Unreadable);
    EXPECT_NE(r.message.find(path_), std::string::npos);
    EXPECT_EQ(r.message.find('\n'), std::string::npos);
    EXPECT_EQ(r.state, play::fresh_cart(NOW_MS));
    // Unlike bad content, what could not be read is not renamed, so whatever stands at the path
    // stays there.
    EXPECT_FALSE(exists(path_ + ".bad"));
}

// Only path strings are compared, so no scratch directory is needed. An absolute XDG_DATA_HOME
// wins; a relative, empty or unset one falls back to .local/share under HOME.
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

    // No else is needed here, since the variable was already unset for the last check; HOME is
    // still set and needs one.
    if (old_xdg)
        setenv("XDG_DATA_HOME", saved_xdg.c_str(), 1);
    if (old_home)
        setenv("HOME", saved_home.c_str(), 1);
    else
        unsetenv("HOME");
}

}  // namespace
