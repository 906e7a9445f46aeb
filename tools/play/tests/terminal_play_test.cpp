// kestrin-play's terminal mode, driven through a pseudo-terminal: the real
// image in the emulator, keys as a terminal sends them, the screen as text.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <ctime>
#include <regex>

#include <sys/stat.h>
#include <sys/wait.h>

#include "calendar.h"
#include "options.h"
#include "play_process.h"
#include "screens.h"
#include "state_format.h"

namespace {

using play_test::PlayProcess;
using play_test::Screen;
using play_test::TempDir;

const std::string ENTER = "\r", TAB = "\t", BACKSPACE = "\x7f", UP = "\x1b[A", ESC = "\x1b",
                  CTRL_C = "\x03";
constexpr char LEAVE_SEQUENCE[] = "\x1b[?25h\x1b[?1049l";

// The rows of Kestrin's screens, as the tests define them.
using screens::INFO_DATE;
using screens::INFO_DATE_LABEL;
using screens::INFO_POWER_WARNING;
using screens::INFO_TIME;
using screens::INFO_TITLE;
using screens::ROW_HEADING;
using screens::START_STEP_1;
using screens::START_STEP_3;

std::vector<std::string> play_args(const std::string &state, std::vector<std::string> more = {})
{
    std::vector<std::string> args = {KESTRIN_PLAY_BINARY, "--terminal", "--state", state};
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

bool start_screen(const Screen &s)
{
    return s[ROW_HEADING] == " Kestrin" + std::string(22, ' ') &&
           s[START_STEP_3].find(" 3. Press START") == 0;
}

bool shows_clock(const Screen &s)
{
    return s[INFO_DATE_LABEL].find(" Current date is:") == 0;
}

// The date and time of an information screen, in seconds since 2000; -1 if
// it shows none.
int64_t screen_clock(const Screen &s, int *weekday = nullptr)
{
    static const std::regex DATE(R"(   (\d\d)/(\d\d)/(\d{4})  wkday: +(\d) *)");
    static const std::regex TIME(R"(   (\d\d):(\d\d):(\d\d) *)");
    std::smatch d, t;
    if (!std::regex_match(s[INFO_DATE], d, DATE) || !std::regex_match(s[INFO_TIME], t, TIME))
        return -1;
    if (weekday)
        *weekday = std::stoi(d[4]);
    return calendar::seconds_since_2000({std::stoi(d[3]), std::stoi(d[2]), std::stoi(d[1]), std::stoi(t[1]),
                                         std::stoi(t[2]), std::stoi(t[3])});
}

// START: the information screen, with the clock.
void refresh(PlayProcess &p)
{
    p.send(ENTER);
    ASSERT_TRUE(p.wait_for(shows_clock)) << p.screen_dump();
}

play::CartState read_state(const std::string &path)
{
    play::CartState s;
    std::string why;
    EXPECT_TRUE(play::parse_state(play_test::read_file(path), &s, &why)) << why;
    return s;
}

void expect_terminal_restored(PlayProcess &p)
{
    EXPECT_TRUE(play_test::same_settings(p.current_settings(), p.initial_settings()));
    const std::string &out = p.output();
    const size_t leave = out.rfind(LEAVE_SEQUENCE);
    ASSERT_NE(leave, std::string::npos);
    // Nothing drawn after the normal screen is back, except plain messages.
    EXPECT_EQ(out.find("\x1b[H", leave), std::string::npos);
}

TEST(TerminalPlay, KeysGoInAndTheScreenComesOutAsText)
{
    TempDir dir;
    PlayProcess p;
    p.start(play_args(dir.path() + "/cart.state",
                      {"--title", "POKEMON\\x00XYZ", "--datetime", "2030-01-15 10:20:00"}));
    ASSERT_TRUE(p.wait_for(start_screen)) << p.screen_dump();
    EXPECT_EQ(p.screen()[START_STEP_1], " 1. Remove Flash Cart" + std::string(9, ' '));
    EXPECT_EQ(p.status_line(), "Cartridge kept in " + dir.path() + "/cart.state");
    // The key help beside the 30 x 20 cells.
    EXPECT_NE(p.output().find("|  Enter     START"), std::string::npos);

    refresh(p);
    const Screen info = p.screen();
    EXPECT_EQ(info[INFO_TITLE], "   POKEMON" + std::string(20, ' '));  // the title ends at its 0 byte
    int weekday = -1;
    const int64_t shown = screen_clock(info, &weekday);
    const int64_t set = calendar::seconds_since_2000({2030, 1, 15, 10, 20, 0});
    EXPECT_GE(shown, set);
    EXPECT_LE(shown, set + 5);
    EXPECT_EQ(weekday, 2);  // a Tuesday

    // Backspace is SELECT: the editor; SELECT again cancels to the start screen.
    p.send(BACKSPACE);
    ASSERT_TRUE(p.wait_for_text("Edit Real-Time Clock")) << p.screen_dump();
    p.send(TAB);
    ASSERT_TRUE(p.wait_for(start_screen)) << p.screen_dump();

    p.send(ESC);
    const int status = p.wait_exit();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    expect_terminal_restored(p);
}

TEST(TerminalPlay, AHeldKeyPressCountsOnce)
{
    TempDir dir;
    PlayProcess p;
    p.start(play_args(dir.path() + "/cart.state", {"--datetime", "2030-01-15 10:20:00"}));
    ASSERT_TRUE(p.wait_for(start_screen)) << p.screen_dump();
    p.send(TAB);
    ASSERT_TRUE(p.wait_for_text("15 / 01 / 2030")) << p.screen_dump();
    p.send(UP);
    ASSERT_TRUE(p.wait_for_text("16 / 01 / 2030")) << p.screen_dump();
    // Well past the hold: the day went up by one, not once per held frame.
    p.wait_for([](const Screen &) { return false; }, std::chrono::milliseconds(300));
    EXPECT_NE(play_test::joined(p.screen()).find("16 / 01 / 2030"), std::string::npos) << p.screen_dump();
    p.send(CTRL_C);
    EXPECT_EQ(p.wait_exit(), 0);
}

// Presses typed faster than a held key lasted once: each one a step.
TEST(TerminalPlay, QuickPressesEachCount)
{
    TempDir dir;
    PlayProcess p;
    p.start(play_args(dir.path() + "/cart.state", {"--datetime", "2030-01-01 10:20:00"}));
    ASSERT_TRUE(p.wait_for(start_screen)) << p.screen_dump();
    p.send(TAB);
    ASSERT_TRUE(p.wait_for_text("01 / 01 / 2030")) << p.screen_dump();
    for (int i = 0; i < 14; ++i) {
        p.send(UP);
        p.wait_for([](const Screen &) { return false; }, std::chrono::milliseconds(80));
    }
    ASSERT_TRUE(p.wait_for_text("15 / 01 / 2030")) << p.screen_dump();
    p.send(CTRL_C);
    EXPECT_EQ(p.wait_exit(), 0);
}

TEST(TerminalPlay, CtrlCLeavesAndRestoresTheTerminal)
{
    TempDir dir;
    PlayProcess p;
    p.start(play_args(dir.path() + "/cart.state"));
    ASSERT_TRUE(p.wait_for(start_screen)) << p.screen_dump();
    EXPECT_FALSE(play_test::same_settings(p.current_settings(), p.initial_settings()));
    p.send(CTRL_C);
    const int status = p.wait_exit();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    expect_terminal_restored(p);
}

TEST(TerminalPlay, ASignalRestoresTheTerminalAndStillEndsTheProgram)
{
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(sig));
        TempDir dir;
        PlayProcess p;
        p.start(play_args(dir.path() + "/cart.state"));
        ASSERT_TRUE(p.wait_for(start_screen)) << p.screen_dump();
        const struct termios raw = p.current_settings();
        EXPECT_EQ(raw.c_lflag & (ECHO | ICANON | ISIG), 0u);
        p.kill_with(sig);
        const int status = p.wait_exit();
        ASSERT_TRUE(WIFSIGNALED(status)) << status;
        EXPECT_EQ(WTERMSIG(status), sig);
        expect_terminal_restored(p);
    }
}

// Set the clock in Kestrin, quit, let time pass (the state file is made to
// say it was saved 65 minutes earlier), run again: the clock has run on.
TEST(StateRoundTrip, TheClockSetInKestrinRunsOnBetweenRuns)
{
    TempDir dir;
    const std::string state = dir.path() + "/cart.state";
    {
        PlayProcess p;
        p.start(play_args(state, {"--datetime", "2030-01-15 10:20:00"}));
        ASSERT_TRUE(p.wait_for(start_screen)) << p.screen_dump();
        p.send(TAB);
        ASSERT_TRUE(p.wait_for_text("15 / 01 / 2030")) << p.screen_dump();
        p.send(UP);
        ASSERT_TRUE(p.wait_for_text("16 / 01 / 2030")) << p.screen_dump();
        p.send(ENTER);
        ASSERT_TRUE(p.wait_for_text("Clock updated.")) << p.screen_dump();
        // Saved at the write, before any exit.
        const play::CartState written = read_state(state);
        EXPECT_GE(written.clock.seconds, calendar::seconds_since_2000({2030, 1, 16, 10, 20, 0}));
        EXPECT_LE(written.clock.seconds, calendar::seconds_since_2000({2030, 1, 16, 10, 20, 5}));
        p.send(ESC);
        EXPECT_EQ(p.wait_exit(), 0);
    }

    constexpr int64_t AWAY_MS = 65 * 60 * 1000;
    play::CartState saved = read_state(state);
    saved.clock.at_ms -= AWAY_MS;
    play_test::write_file(state, play::format_state(saved));

    PlayProcess p;
    p.start(play_args(state));
    ASSERT_TRUE(p.wait_for(start_screen)) << p.screen_dump();
    const int64_t before = play::wall_ms();
    refresh(p);
    const int64_t after = play::wall_ms();
    int weekday = -1;
    const int64_t shown = screen_clock(p.screen(), &weekday);
    // The saved count, run on by the time since the saved wall time.
    EXPECT_GE(shown, saved.clock.seconds + (before - saved.clock.at_ms) / 1000) << p.screen_dump();
    EXPECT_LE(shown, saved.clock.seconds + (after - saved.clock.at_ms) / 1000 + 1) << p.screen_dump();
    EXPECT_GE(shown, calendar::seconds_since_2000({2030, 1, 16, 11, 25, 0}));
    EXPECT_EQ(weekday, 2);  // the editor kept the weekday it loaded
    p.send(ESC);
    EXPECT_EQ(p.wait_exit(), 0);
}

// --dead-battery, alone or with --12-hour in either order: the chip after a
// battery change, power flag and 12-hour mode, as the README's picture.
TEST(StateRoundTrip, APowerFlagIsShownOnceAndClearedByTheRead)
{
    const std::vector<std::vector<std::string>> option_sets = {
        {"--dead-battery"}, {"--dead-battery", "--12-hour"}, {"--12-hour", "--dead-battery"}};
    for (const auto &options : option_sets) {
        SCOPED_TRACE(options.size() == 1 ? options[0] : options[0] + " " + options[1]);
        TempDir dir;
        const std::string state = dir.path() + "/cart.state";
        PlayProcess p;
        p.start(play_args(state, options));
        ASSERT_TRUE(p.wait_for(start_screen)) << p.screen_dump();
        EXPECT_EQ(read_state(state).status, 0x82);
        p.send(ENTER);  // the chip's own flag, in 12-hour mode as after a battery change
        ASSERT_TRUE(p.wait_for_text("Power: 1  12/24: 0  IntAE: 0")) << p.screen_dump();
        EXPECT_EQ(p.screen()[INFO_POWER_WARNING], " Power flag raised!" + std::string(11, ' '));
        EXPECT_EQ(p.screen()[screens::INFO_FLAGS_2], " IntME: 0  IntFE: 1" + std::string(11, ' '));
        EXPECT_EQ(read_state(state).status, 0x02);  // saved as soon as the read cleared it
        p.send(ENTER);
        ASSERT_TRUE(p.wait_for(shows_clock)) << p.screen_dump();
        EXPECT_NE(play_test::joined(p.screen()).find("Power: 0"), std::string::npos);
        p.send(ESC);
        EXPECT_EQ(p.wait_exit(), 0);
    }
}

// A change of the status alone is saved at once too: killed with no chance
// to save at quit, right after the read that cleared a --dead-battery
// cartridge's power flag, the player leaves the flag cleared, and the next
// run reads no power failure.
TEST(StateRoundTrip, AKillAfterAStatusOnlyChangeLosesNothing)
{
    TempDir dir;
    const std::string state = dir.path() + "/cart.state";
    {
        PlayProcess p;
        p.start(play_args(state, {"--dead-battery"}));
        ASSERT_TRUE(p.wait_for(start_screen)) << p.screen_dump();
        p.send(ENTER);
        ASSERT_TRUE(p.wait_for_text("Power: 1  12/24: 0  IntAE: 0")) << p.screen_dump();
        p.kill_with(SIGKILL);
        const int status = p.wait_exit();
        ASSERT_TRUE(WIFSIGNALED(status));
    }
    EXPECT_EQ(read_state(state).status, 0x02);
    PlayProcess p;
    p.start(play_args(state));
    ASSERT_TRUE(p.wait_for(start_screen)) << p.screen_dump();
    refresh(p);
    EXPECT_NE(play_test::joined(p.screen()).find("Power: 0  12/24: 0"), std::string::npos) << p.screen_dump();
    EXPECT_EQ(p.screen()[INFO_POWER_WARNING].find("Power flag raised!"), std::string::npos) << p.screen_dump();
    p.send(ESC);
    EXPECT_EQ(p.wait_exit(), 0);
}

int64_t local_seconds_since_2000()
{
    const time_t now = time(nullptr);
    struct tm local;
    localtime_r(&now, &local);
    return (int64_t)now + local.tm_gmtoff - calendar::UNIX_SECONDS_AT_2000;
}

TEST(StateFiles, AMissingFileStartsAFreshClockAtTheHostsTime)
{
    TempDir dir;
    const std::string state = dir.path() + "/cart.state";
    PlayProcess p;
    p.start(play_args(state));
    ASSERT_TRUE(p.wait_for(start_screen)) << p.screen_dump();
    const int64_t before = local_seconds_since_2000();
    refresh(p);
    const int64_t shown = screen_clock(p.screen());
    EXPECT_GE(shown, before - 1) << p.screen_dump();
    EXPECT_LE(shown, local_seconds_since_2000() + 1) << p.screen_dump();
    EXPECT_EQ(p.screen()[INFO_TITLE].substr(0, 15), "   KESTRIN DEMO");
    p.send(ESC);
    EXPECT_EQ(p.wait_exit(), 0);
    EXPECT_TRUE(play_test::file_exists(state));
}

TEST(StateFiles, ACorruptOrTruncatedFileIsReportedKeptAsBadAndReplacedByAFreshClock)
{
    play::CartState good;
    good.title = {'O', 'L', 'D'};
    good.clock.seconds = calendar::seconds_since_2000({2031, 5, 5, 5, 5, 5});
    good.clock.weekday = 1;
    good.clock.at_ms = play::wall_ms();
    const std::string whole = play::format_state(good);
    struct Case {
        const char *name;
        std::string text;
        const char *reason;
    } cases[] = {
        {"corrupt", whole.substr(0, whole.find("title ")) + "title \x01\x02\x03" +
                        whole.substr(whole.find('\n', whole.find("title "))),
         "title"},
        {"truncated", whole.substr(0, whole.size() / 2), "truncated"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string state = dir.path() + "/cart.state";
        play_test::write_file(state, c.text);
        PlayProcess p;
        p.start(play_args(state));
        ASSERT_TRUE(p.wait_for(start_screen)) << p.screen_dump();
        // One line, on the terminal before the screen and under it.
        const std::string line = p.status_line();
        EXPECT_NE(line.find(state), std::string::npos) << line;
        EXPECT_NE(line.find(state + ".bad"), std::string::npos) << line;
        EXPECT_NE(line.find(c.reason), std::string::npos) << line;
        EXPECT_NE(p.output().find("kestrin-play: " + line + "\r\n"), std::string::npos);
        EXPECT_EQ(play_test::read_file(state + ".bad"), c.text);

        const int64_t before = local_seconds_since_2000();
        refresh(p);
        const int64_t shown = screen_clock(p.screen());
        EXPECT_GE(shown, before - 1) << p.screen_dump();
        EXPECT_LE(shown, local_seconds_since_2000() + 1) << p.screen_dump();
        p.send(ESC);
        EXPECT_EQ(p.wait_exit(), 0);
        // A good file now, and the bad one still beside it.
        EXPECT_EQ(read_state(state).title, play::DEFAULT_TITLE);
        EXPECT_EQ(play_test::read_file(state + ".bad"), c.text);
    }
}

// The line kestrin-play printed last, once the terminal is back.
std::string last_line(const std::string &output)
{
    const size_t leave = output.rfind(LEAVE_SEQUENCE);
    std::string text = leave == std::string::npos ? output : output.substr(leave + sizeof LEAVE_SEQUENCE - 1);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    const size_t nl = text.find_last_of('\n');
    return nl == std::string::npos ? text : text.substr(nl + 1);
}

// A bad state file of the player's own on a disk where no save goes
// through (here a file size limit of 0, as a full disk refuses writes): the
// file is kept as .bad and stays in its place too, and where it was kept is
// said at start, under the screen and at quit.
TEST(StateFiles, ABadFileOnAFullDiskIsKeptAndWhereIsSaid)
{
    TempDir dir;
    const std::string state = dir.path() + "/cart.state";
    const std::string bad = "# Kestrin player: the virtual cartridge in the slot\nformat 1\nnonsense\n";
    play_test::write_file(state, bad);
    PlayProcess p;
    p.limit_file_size(0);
    p.start(play_args(state));
    ASSERT_TRUE(p.wait_for(start_screen)) << p.screen_dump();
    const std::string kept = "kept it as " + state + ".bad and started a fresh clock";
    const std::string line = p.status_line();
    EXPECT_NE(line.find(kept), std::string::npos) << line;
    EXPECT_NE(line.find("cannot save the cartridge: cannot write " + state + ".tmp."), std::string::npos) << line;
    EXPECT_NE(line.find("(File too large); the clock is not kept"), std::string::npos) << line;
    EXPECT_NE(p.output().find("kestrin-play: " + line + "\r\n"), std::string::npos);
    p.send(ESC);
    const int status = p.wait_exit();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    const std::string at_quit = last_line(p.output());
    EXPECT_EQ(at_quit.find("kestrin-play: the clock was not kept: cannot save the cartridge: "), 0u) << at_quit;
    EXPECT_NE(at_quit.find("; the bad state file is kept as " + state + ".bad"), std::string::npos) << at_quit;
    EXPECT_EQ(play_test::read_file(state), bad);
    EXPECT_EQ(play_test::read_file(state + ".bad"), bad);
}

// Wherever the clock cannot be kept, the player says so when it knows, runs
// on, says so again at quit and ends with status 1.
TEST(ClockNotKept, SaidAtOnceAndAtQuitWithAFailingStatus)
{
    TempDir dir;
    play_test::write_file(dir.path() + "/file", "");
    struct Case {
        const char *name;
        std::string xdg_data_home;  // empty: not set
        std::string state;          // empty: no --state
        const char *why;
    } cases[] = {
        {"XDG_DATA_HOME names a file", dir.path() + "/file", "",
         "/file/kestrin/cart.state cannot be read (Not a directory)"},
        // Nothing can be created in /proc, whoever runs the test.
        {"the state cannot be written", "", "/proc/kestrin-cart.state", "cannot save the cartridge: cannot write"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PlayProcess p;
        if (!c.xdg_data_home.empty())
            p.set_env("XDG_DATA_HOME", c.xdg_data_home);
        std::vector<std::string> args = {KESTRIN_PLAY_BINARY, "--terminal"};
        if (!c.state.empty())
            args.insert(args.end(), {"--state", c.state});
        p.start(args);
        ASSERT_TRUE(p.wait_for(start_screen)) << p.screen_dump();
        // At once: before the screen, and under it for the whole run.
        const std::string line = p.status_line();
        EXPECT_NE(line.find(c.why), std::string::npos) << line;
        EXPECT_NE(line.find("not kept"), std::string::npos) << line;
        EXPECT_NE(p.output().find("kestrin-play: " + line + "\r\n"), std::string::npos);

        // The user sets the clock all the same, and quits.
        p.send(TAB);
        ASSERT_TRUE(p.wait_for_text("Edit Real-Time Clock")) << p.screen_dump();
        p.send(ENTER);
        ASSERT_TRUE(p.wait_for_text("Clock updated.")) << p.screen_dump();
        p.send(ESC);
        const int status = p.wait_exit();
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 1);
        expect_terminal_restored(p);
        const std::string at_quit = last_line(p.output());
        EXPECT_EQ(at_quit.find("kestrin-play: the clock was not kept: "), 0u) << at_quit;
        EXPECT_NE(at_quit.find(c.why), std::string::npos) << at_quit;
    }
}

// A save that fails during the run is said at once under the screen; a
// later one that goes through keeps the clock after all.
TEST(ClockNotKept, ASaveThatFailsMidRunIsSaidAtOnce)
{
    TempDir dir;
    const std::string sub = dir.path() + "/sub";
    const std::string state = sub + "/cart.state";
    ASSERT_EQ(::mkdir(sub.c_str(), 0700), 0);
    PlayProcess p;
    p.start(play_args(state, {"--datetime", "2030-01-15 10:20:00"}));
    ASSERT_TRUE(p.wait_for(start_screen)) << p.screen_dump();
    // The directory goes, and a file takes its place: no save can succeed.
    ASSERT_EQ(std::system(("rm -rf " + play_test::shell_quoted(sub) + " && touch " + play_test::shell_quoted(sub)).c_str()), 0);
    p.send(TAB);
    ASSERT_TRUE(p.wait_for_text("15 / 01 / 2030")) << p.screen_dump();
    p.send(ENTER);
    ASSERT_TRUE(p.wait_for_text("Clock updated.")) << p.screen_dump();
    ASSERT_TRUE(p.wait_for([&](const Screen &) { return p.status_line().find("the clock is not kept") != std::string::npos; }))
        << p.status_line();
    EXPECT_NE(p.status_line().find("cannot save the cartridge: cannot write " + state + ".tmp."), std::string::npos)
        << p.status_line();

    // Room again: the save at quit keeps the clock, and the run ends well.
    ASSERT_EQ(std::system(("rm -f " + play_test::shell_quoted(sub) + " && mkdir " + play_test::shell_quoted(sub)).c_str()), 0);
    p.send(ESC);
    EXPECT_EQ(p.wait_exit(), 0);
    EXPECT_EQ(last_line(p.output()).find("the clock was not kept"), std::string::npos) << p.output();
    EXPECT_GE(read_state(state).clock.seconds, calendar::seconds_since_2000({2030, 1, 15, 10, 20, 0}));
}

// Two players on one state file: the second refuses in one line and leaves
// the file alone; the lock goes with the first, however it ends.
TEST(TwoPlayers, TheSecondRefusesWhileTheFirstRuns)
{
    TempDir dir;
    const std::string state = dir.path() + "/cart.state";
    for (const bool killed : {false, true}) {
        SCOPED_TRACE(killed ? "the first is killed" : "the first quits");
        PlayProcess first;
        first.start(play_args(state));
        ASSERT_TRUE(first.wait_for(start_screen)) << first.screen_dump();
        const std::string kept = play_test::read_file(state);

        PlayProcess second;
        second.start(play_args(state, {"--title", "SECOND", "--datetime", "2040-01-01 00:00:00"}));
        const int status = second.wait_exit();
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 1);
        EXPECT_EQ(second.output(), "kestrin-play: state file " + state +
                                       " is in use by another kestrin-play (process " +
                                       std::to_string(first.pid()) +
                                       "); quit that one first, or give another --state\r\n");
        EXPECT_EQ(play_test::read_file(state), kept);

        if (killed) {
            first.kill_with(SIGKILL);
            first.wait_exit();
        } else {
            first.send(ESC);
            EXPECT_EQ(first.wait_exit(), 0);
        }
        PlayProcess third;
        third.start(play_args(state, {"--title", "THIRD"}));
        ASSERT_TRUE(third.wait_for(start_screen)) << third.screen_dump();
        third.send(ESC);
        EXPECT_EQ(third.wait_exit(), 0);
        EXPECT_EQ(read_state(state).title[0], 'T');
    }
}

// A run that refuses to start leaves the state file as it was, whatever
// options it was given.
TEST(Refusals, ARunThatDoesNotStartLeavesTheStateAlone)
{
    TempDir dir;
    const std::string state = dir.path() + "/cart.state";
    play::CartState kept = play::fresh_cart(play::wall_ms());
    play_test::write_file(state, play::format_state(kept));
    const std::string options = " --state " + play_test::shell_quoted(state) + " --title CHANGED --dead-battery --datetime '2040-01-01 00:00:00'";
    const std::string play = "env -u DISPLAY -u WAYLAND_DISPLAY " + play_test::shell_quoted(KESTRIN_PLAY_BINARY);
    for (const std::string &command : {
             play + options + " </dev/null",
             play + options + " --terminal </dev/null",
             play + options + " --window </dev/null",
             "SDL_VIDEODRIVER=offscreen " + play + options + " --window --image " + play_test::shell_quoted(state) + " </dev/null",
         }) {
        SCOPED_TRACE(command);
        const int status = std::system((command + " 2>/dev/null").c_str());
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_NE(WEXITSTATUS(status), 0);
        EXPECT_EQ(play_test::read_file(state), play::format_state(kept));
        EXPECT_FALSE(play_test::file_exists(state + ".bad"));
    }
}

// With its output not a terminal (kestrin-play > file), though its input
// is one, the player says so in one line and ends, status 2: it never draws
// into the file, nor touches the state file.
TEST(NoTerminal, WithItsOutputInAFileItSaysSoAndDrawsNothing)
{
    TempDir dir;
    const std::string out = dir.path() + "/out", state = dir.path() + "/cart.state";
    PlayProcess p;
    p.start({"/bin/sh", "-c", "exec \"$0\" --terminal --state \"$1\" >\"$2\"", KESTRIN_PLAY_BINARY, state, out});
    const int status = p.wait_exit();
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 2);
    EXPECT_EQ(p.output(), "kestrin-play: standard output is not a terminal, and the screen is drawn there: run the "
                          "player with its output on the terminal (or with --window)\r\n");
    EXPECT_EQ(play_test::read_file(out), "");
    EXPECT_FALSE(play_test::file_exists(state));
}

// In a terminal too small for the screen the player says how much it needs,
// until the terminal grows.
TEST(TerminalPlay, ATerminalTooSmallSaysWhatItNeedsUntilResized)
{
    TempDir dir;
    PlayProcess p;
    p.start(play_args(dir.path() + "/cart.state"), 20, 10);
    const std::string needs = "terminal too small: needs 67x24";
    ASSERT_TRUE(p.wait_for([&](const Screen &) { return p.output().find(needs) != std::string::npos; }))
        << p.output();
    p.resize(66, 24);  // one column short
    p.wait_for([](const Screen &) { return false; }, std::chrono::milliseconds(300));
    EXPECT_FALSE(start_screen(p.screen())) << p.screen_dump();
    p.resize(67, 24);
    ASSERT_TRUE(p.wait_for(start_screen)) << p.screen_dump();
    p.send(ESC);
    EXPECT_EQ(p.wait_exit(), 0);
}

TEST(NoTerminal, WithoutATerminalOrADisplayItSaysSoAndEnds)
{
    TempDir dir;
    const std::string err = dir.path() + "/err";
    const std::string cmd = "env -u DISPLAY -u WAYLAND_DISPLAY " + play_test::shell_quoted(KESTRIN_PLAY_BINARY) +
                            " --state " + play_test::shell_quoted(dir.path() + "/cart.state") +
                            " </dev/null >/dev/null 2>" + play_test::shell_quoted(err);
    const int status = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 3);  // make run's cue for the headless demo
    EXPECT_EQ(play_test::read_file(err),
              "kestrin-play: no display for a window, and standard input is not a terminal\n");
}

// Options that set the cartridge, given without --state: a trial cartridge,
// the kept one with the options over it, never saved. Whatever Kestrin does
// to it, the kept file stays byte for byte as it was, a bad one too.
TEST(TrialRuns, AnOptionWithoutStatePlaysATrialAndLeavesTheKeptFileAlone)
{
    play::CartState kept;
    kept.title = {'K', 'E', 'P', 'T'};
    kept.clock.seconds = calendar::seconds_since_2000({2031, 5, 5, 5, 5, 5});
    kept.clock.weekday = 1;
    kept.clock.at_ms = play::wall_ms() - 3600 * 1000;
    struct Case {
        std::vector<std::string> options;
        std::string listed;  // as the line lists them
        std::string keeps;   // what the line says of keeping them
        std::string kept_text;
        bool write_clock;  // Kestrin writes the clock (the project chip is on the bus)
    } cases[] = {
        {{"--dead-battery"}, "--dead-battery", "--state FILE keeps it", play::format_state(kept), true},
        {{"--datetime", "2040-01-01 00:00:00", "--12-hour", "--datetime", "2040-01-02 00:00:00"},
         "--datetime --12-hour", "--state FILE keeps them", play::format_state(kept), true},
        {{"--title", "TRIAL", "--chip", "mgba"}, "--title --chip", "--state FILE keeps --title, nothing keeps --chip",
         play::format_state(kept), false},
        {{"--no-cart"}, "--no-cart", "nothing keeps it: give it again each run", play::format_state(kept), false},
        {{"--title", "TRIAL"}, "--title", "--state FILE keeps it", "format 1\ntitle 00\n", true},  // a bad kept file
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.listed);
        TempDir dir;
        const std::string state = dir.path() + "/kestrin/cart.state";
        ASSERT_EQ(::mkdir((dir.path() + "/kestrin").c_str(), 0700), 0);
        play_test::write_file(state, c.kept_text);
        const std::string line = "trial cartridge, not kept: " + c.listed + "; " + c.keeps;

        PlayProcess p;
        p.set_env("XDG_DATA_HOME", dir.path());
        std::vector<std::string> args = {KESTRIN_PLAY_BINARY, "--terminal"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        p.start(args);
        ASSERT_TRUE(p.wait_for(start_screen)) << p.screen_dump();
        EXPECT_EQ(p.status_line(), line);
        if (c.options[0] == "--title") {
            refresh(p);
            EXPECT_EQ(p.screen()[INFO_TITLE].substr(0, 8), "   TRIAL");
            if (c.kept_text == play::format_state(kept)) {  // the kept clock, run on
                EXPECT_GE(screen_clock(p.screen()), kept.clock.seconds + 3600) << p.screen_dump();
            }
        }
        if (c.write_clock) {
            if (c.options[0] == "--dead-battery") {
                // The editor's load finds the power flag and shows it; its
                // reading cleared the flag, so the next refresh shows the clock.
                p.send(TAB);
                ASSERT_TRUE(p.wait_for_text("Power flag raised!")) << p.screen_dump();
                refresh(p);
            }
            p.send(TAB);
            ASSERT_TRUE(p.wait_for_text("Edit Real-Time Clock")) << p.screen_dump();
            p.send(UP);
            p.send(ENTER);
            ASSERT_TRUE(p.wait_for_text("Clock updated.")) << p.screen_dump();
        }
        p.send(ESC);
        EXPECT_EQ(p.wait_exit(), 0);
        EXPECT_EQ(last_line(p.output()), "kestrin-play: " + line);
        // Said once, there: under the screen while it runs, not at start too.
        const size_t said = p.output().find("kestrin-play: " + line);
        EXPECT_EQ(p.output().find("kestrin-play: " + line, said + 1), std::string::npos) << p.output();
        EXPECT_EQ(play_test::read_file(state), c.kept_text);
        // Nothing beside it either: no lock, no bad copy, no temporary file.
        EXPECT_EQ(std::system(("test \"$(ls -A " + play_test::shell_quoted(dir.path() + "/kestrin") + ")\" = cart.state").c_str()), 0);
    }
}

// The state file named through a symbolic link, by --state or as the
// default place: the save replaces the file the link names, and the link
// stays.
TEST(StateLinks, ASaveThroughALinkKeepsTheLinkAndChangesItsTarget)
{
    play::CartState kept;
    kept.clock.seconds = calendar::seconds_since_2000({2031, 5, 5, 5, 5, 5});
    kept.clock.weekday = 1;
    kept.clock.at_ms = play::wall_ms();
    for (const bool by_default : {false, true}) {
        SCOPED_TRACE(by_default ? "the default place" : "--state");
        TempDir dir;
        ASSERT_EQ(::mkdir((dir.path() + "/kestrin").c_str(), 0700), 0);
        const std::string real = dir.path() + "/real.state", link = dir.path() + "/kestrin/cart.state";
        play_test::write_file(real, play::format_state(kept));
        ASSERT_EQ(::symlink("../real.state", link.c_str()), 0);

        PlayProcess p;
        p.set_env("XDG_DATA_HOME", dir.path());
        p.start(by_default ? std::vector<std::string>{KESTRIN_PLAY_BINARY, "--terminal"} : play_args(link));
        ASSERT_TRUE(p.wait_for(start_screen)) << p.screen_dump();
        EXPECT_EQ(p.status_line(), "Cartridge kept in " + real);
        refresh(p);
        p.send(TAB);
        ASSERT_TRUE(p.wait_for_text("05 / 05 / 2031")) << p.screen_dump();
        p.send(UP);
        ASSERT_TRUE(p.wait_for_text("06 / 05 / 2031")) << p.screen_dump();
        p.send(ENTER);
        ASSERT_TRUE(p.wait_for_text("Clock updated.")) << p.screen_dump();
        p.send(ESC);
        EXPECT_EQ(p.wait_exit(), 0);

        struct stat st;
        ASSERT_EQ(::lstat(link.c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode));
        const play::CartState saved = read_state(real);
        EXPECT_GE(saved.clock.seconds, calendar::seconds_since_2000({2031, 5, 6, 5, 5, 5}));
        EXPECT_LE(saved.clock.seconds, calendar::seconds_since_2000({2031, 5, 6, 5, 6, 5}));
        // The lock is on the file itself: no lock file beside the link or its target.
        EXPECT_FALSE(play_test::file_exists(link + ".lock"));
        EXPECT_FALSE(play_test::file_exists(real + ".lock"));
    }
}

// The lock is on the file, not on its name: one cartridge is never kept by
// two players, whichever name each was given (a symbolic link, a hard link,
// a relative path), and whichever of them came first. The first has saved
// by then (at start), so its name names a new file, which it holds too.
TEST(StateLinks, TwoPlayersOnTwoNamesOfOneFileExcludeEachOther)
{
    TempDir dir;
    const std::string real = dir.path() + "/real.state";
    play_test::write_file(real, play::format_state(play::fresh_cart(play::wall_ms())));
    ASSERT_EQ(::symlink(real.c_str(), (dir.path() + "/symlink.state").c_str()), 0);
    const std::string hardlink = dir.path() + "/hardlink.state";
    struct Name {
        const char *what;
        std::string path;
        std::string cwd;  // empty: the test's own
    };
    const Name names[] = {
        {"the symbolic link", dir.path() + "/symlink.state", ""},
        {"the hard link", hardlink, ""},
        {"a relative path", "./real.state", dir.path()},
    };
    for (const Name &other : names) {
        for (const bool other_first : {false, true}) {
            SCOPED_TRACE(std::string(other.what) + (other_first ? " first" : " second"));
            const Name target = {"the file", real, ""};
            const Name &a = other_first ? other : target, &b = other_first ? target : other;
            // A save gives the name a new file; the other name of the old
            // one is made afresh for each case.
            ::unlink(hardlink.c_str());
            ASSERT_EQ(::link(real.c_str(), hardlink.c_str()), 0);
            PlayProcess first;
            first.set_dir(a.cwd);
            first.start(play_args(a.path));
            ASSERT_TRUE(first.wait_for(start_screen)) << first.screen_dump();
            // What the first keeps, under the name it was given.
            const std::string kept = a.cwd.empty() ? a.path : a.cwd + "/" + a.path;
            const std::string before = play_test::read_file(kept);

            PlayProcess second;
            second.set_dir(b.cwd);
            second.start(play_args(b.path, {"--title", "SECOND"}));
            const int status = second.wait_exit();
            ASSERT_TRUE(WIFEXITED(status));
            EXPECT_EQ(WEXITSTATUS(status), 1);
            EXPECT_EQ(second.output(), "kestrin-play: state file " + b.path + " is in use by another kestrin-play (process " +
                                           std::to_string(first.pid()) +
                                           "); quit that one first, or give another --state\r\n");
            EXPECT_EQ(play_test::read_file(kept), before);
            first.send(ESC);
            EXPECT_EQ(first.wait_exit(), 0);
        }
    }
}

// At the smallest terminal the player draws in, a warning that names the
// state file twice is shown whole under the screen, wrapped at spaces.
TEST(TerminalPlay, AtTheSmallestSizeALongWarningIsShownInFullWrapped)
{
    TempDir dir;
    // A path as long as a home directory's usual one: the first and the
    // third line then fill the width to the last cell.
    const std::string sub = dir.path() + "/share/kestrin";
    ASSERT_EQ(std::system(("mkdir -p " + play_test::shell_quoted(sub)).c_str()), 0);
    const std::string state = sub + "/cart.state";
    ASSERT_EQ(state.size(), 49u);
    play_test::write_file(state, "# Kestrin player: the virtual cartridge in the slot\nformat 1\n");
    const std::string warning = "state file " + state + " is bad (truncated (no \"end\" line)); kept it as " +
                                state + ".bad and started a fresh clock";

    PlayProcess p;
    p.start(play_args(state), 67, 24);
    ASSERT_TRUE(p.wait_for(start_screen)) << p.screen_dump();
    const std::vector<std::string> lines = p.message_lines();
    EXPECT_EQ(lines.size(), 4u);
    for (const std::string &line : lines) {
        EXPECT_LE(line.size(), 67u) << line;
        EXPECT_FALSE(line.empty() || line.front() == ' ' || line.back() == ' ') << line;
    }
    EXPECT_EQ(p.status_line(), warning);
    p.send(ESC);
    EXPECT_EQ(p.wait_exit(), 0);
}

}  // namespace

namespace {

// The window front end needs no terminal; SDL's off-screen driver stands in
// for a display. SDL turns SIGTERM into a quit event, so the program leaves
// as if the window were closed, and saves on the way out.
TEST(WindowPlay, RunsWithoutATerminalAndLeavesCleanlyWhenAskedToQuit)
{
    TempDir dir;
    const std::string state = dir.path() + "/cart.state";
    const std::string err = dir.path() + "/err";
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        freopen("/dev/null", "r", stdin);
        freopen(err.c_str(), "w", stderr);
        execl(KESTRIN_PLAY_BINARY, KESTRIN_PLAY_BINARY, "--window", "--state", state.c_str(), "--datetime",
              "2030-01-15 10:20:00", (char *)nullptr);
        _exit(127);
    }
    // Runs on until told to stop.
    usleep(500 * 1000);
    int status = 0;
    EXPECT_EQ(waitpid(pid, &status, WNOHANG), 0);
    kill(pid, SIGTERM);
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_NE(play_test::read_file(err).find("Keys: arrows pad"), std::string::npos) << play_test::read_file(err);
    // Where the cartridge is kept, as the terminal says under its screen.
    EXPECT_NE(play_test::read_file(err).find("kestrin-play: Cartridge kept in " + state + "\n"), std::string::npos);
    const play::CartState s = read_state(state);
    EXPECT_GE(s.clock.seconds, calendar::seconds_since_2000({2030, 1, 15, 10, 20, 0}));
    EXPECT_LE(s.clock.seconds, calendar::seconds_since_2000({2030, 1, 15, 10, 20, 3}));
}

// A trial in the window: its line is said once on standard error, at start
// (the window shows it under the picture), not again at quit.
TEST(WindowPlay, ATrialsLineIsSaidOnce)
{
    TempDir dir;
    const std::string err = dir.path() + "/err";
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("XDG_DATA_HOME", dir.path().c_str(), 1);
        freopen("/dev/null", "r", stdin);
        freopen(err.c_str(), "w", stderr);
        execl(KESTRIN_PLAY_BINARY, KESTRIN_PLAY_BINARY, "--window", "--dead-battery", (char *)nullptr);
        _exit(127);
    }
    usleep(500 * 1000);
    kill(pid, SIGTERM);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const std::string said = play_test::read_file(err);
    const std::string line = "kestrin-play: trial cartridge, not kept: --dead-battery; --state FILE keeps it\n";
    const size_t at = said.find(line);
    ASSERT_NE(at, std::string::npos) << said;
    EXPECT_EQ(said.find(line, at + 1), std::string::npos) << said;
}

}  // namespace
