// The command lines of the player and the emulator tool: what they say when
// they cannot run (one line on standard error, naming what is wrong, and a
// failing status), and how the emulator tool labels its screens.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include <dirent.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "platform/bus_facts.h"
#include "play_process.h"
#include "state_format.h"

namespace {

using play_test::TempDir;

std::string q(const std::string &word)
{
    return play_test::shell_quoted(word);
}

struct Outcome {
    int status = -1;  // the exit status, -1 if killed
    std::string err;  // standard error
};

// Runs a shell command with standard input from /dev/null and no display.
Outcome run(const std::string &command, const TempDir &dir, std::string *out = nullptr)
{
    const std::string err = dir.path() + "/stderr", std_out = dir.path() + "/stdout";
    const std::string line =
        "env -u DISPLAY -u WAYLAND_DISPLAY " + command + " </dev/null >" + q(std_out) + " 2>" + q(err);
    const int status = std::system(line.c_str());
    Outcome o;
    o.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    o.err = play_test::read_file(err);
    if (out)
        *out = play_test::read_file(std_out);
    return o;
}

std::string image_bytes()
{
    return play_test::read_file(KESTRIN_IMAGE_FOR_TESTS);
}

// The real image with one byte changed.
std::string patched(size_t at, char value)
{
    std::string image = image_bytes();
    image[at] = value;
    return image;
}

TEST(OneLineErrors, EveryRefusalIsOneLineWithAFailingStatus)
{
    TempDir dir;
    const std::string d = dir.path();
    play_test::write_file(d + "/notes.txt", std::string(4000, 'x') + "\n");
    play_test::write_file(d + "/short.gba", image_bytes().substr(0, MULTIBOOT_ENTRY_OFFSET));
    play_test::write_file(d + "/no-fixed-byte.gba", patched(HEADER_FIXED_OFFSET, 0x00));
    play_test::write_file(d + "/bad-complement.gba",
                          patched(HEADER_COMPLEMENT_OFFSET, (char)(image_bytes()[HEADER_COMPLEMENT_OFFSET] + 1)));

    const std::string play = q(KESTRIN_PLAY_BINARY) + " --state " + q(d + "/cart.state");
    const std::string offscreen_play = "SDL_VIDEODRIVER=offscreen " + play + " --window";
    const std::string emu = q(KESTRIN_EMU_BINARY) + " --frames 2";
    const std::string image = " --image " + q(KESTRIN_IMAGE_FOR_TESTS);
    const std::string font = " --font " + q(KESTRIN_FONT_FOR_TESTS);
    struct Case {
        std::string command;
        int status;
        std::string line;  // all of standard error but the newline
    } cases[] = {
        {play + " --window", 3, "kestrin-play: no display for a window (neither DISPLAY nor WAYLAND_DISPLAY is set)"},
        {"DISPLAY=:97 " + play + " --window", 3,
         "kestrin-play: no display for a window: the X display :97 (DISPLAY) cannot be opened"},
        {play + " --terminal", 3, "kestrin-play: --terminal: standard input is not a terminal"},
        {offscreen_play + " --image " + q(d + "/notes.txt"), 1,
         "kestrin-play: " + d + "/notes.txt is not a GBA image: no GBA header (the byte at 0xB2 is not 0x96)"},
        {offscreen_play + " --image " + q(d + "/missing.gba"), 1,
         "kestrin-play: cannot read the image " + d + "/missing.gba (No such file or directory)"},
        {offscreen_play + " --font " + q(d), 1, "kestrin-play: the font " + d + " is not a file"},
        {emu + image + font + " --png /etc/passwd", 1,
         "kestrin-emu: cannot make the directory /etc/passwd (Not a directory)"},
        {emu + image + font + " --png /etc/passwd/screens", 1,
         "kestrin-emu: cannot make the directory /etc/passwd/screens (Not a directory)"},
        {emu + " --image " + q(d + "/notes.txt") + font, 1,
         "kestrin-emu: " + d + "/notes.txt is not a GBA image: no GBA header (the byte at 0xB2 is not 0x96)"},
        {emu + " --image " + q(d + "/short.gba") + font, 1,
         "kestrin-emu: " + d + "/short.gba is not a GBA image: a multiboot image is 196 bytes to 256 KiB, this one 192"},
        {emu + " --image " + q(d + "/no-fixed-byte.gba") + font, 1,
         "kestrin-emu: " + d + "/no-fixed-byte.gba is not a GBA image: no GBA header (the byte at 0xB2 is not 0x96)"},
        {emu + " --image " + q(d + "/bad-complement.gba") + font, 1,
         "kestrin-emu: " + d + "/bad-complement.gba is not a GBA image: the GBA header's complement check fails"},
        {emu + " --image " + q(d) + font, 1, "kestrin-emu: the image " + d + " is not a file"},
        {emu + " --image " + q(d + "/missing.gba") + font, 1,
         "kestrin-emu: cannot read the image " + d + "/missing.gba (No such file or directory)"},
        {emu + image + " --font " + q(d), 1, "kestrin-emu: the font " + d + " is not a file"},
        {emu + image + " --font " + q(d + "/notes.txt"), 1,
         "kestrin-emu: the font " + d + "/notes.txt is not a console font: a font file holds 96 glyphs of 8 bytes; "
         "this one has 4001 bytes"},
        {offscreen_play + " --font " + q(d + "/notes.txt"), 1,
         "kestrin-play: the font " + d + "/notes.txt is not a console font: a font file holds 96 glyphs of 8 bytes; "
         "this one has 4001 bytes"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.command);
        const Outcome o = run(c.command, dir);
        EXPECT_EQ(o.status, c.status);
        // One line; the table gives it whole or, where the system words it, its start.
        ASSERT_FALSE(o.err.empty());
        EXPECT_EQ(o.err.find('\n'), o.err.size() - 1) << o.err;
        EXPECT_EQ(o.err.find(c.line), 0u) << o.err;
        EXPECT_FALSE(play_test::file_exists(d + "/cart.state"));
    }
}

// What a folder holds, and the folders in it: each name with its type, size
// and content.
std::string listing(const std::string &dir)
{
    std::vector<std::string> entries;
    if (DIR *d = opendir(dir.c_str())) {
        while (const dirent *e = readdir(d)) {
            const std::string name = e->d_name, path = dir + "/" + name;
            struct stat st;
            if (name == "." || name == ".." || ::lstat(path.c_str(), &st) != 0)
                continue;
            std::string entry = name + " mode " + std::to_string(st.st_mode) + " owner " + std::to_string(st.st_uid) +
                                " size " + std::to_string(st.st_size);
            if (S_ISREG(st.st_mode))
                entry += " " + play_test::read_file(path);
            if (S_ISDIR(st.st_mode))
                entry += " {\n" + listing(path) + "}";
            entries.push_back(entry);
        }
        closedir(d);
    }
    std::sort(entries.begin(), entries.end());
    std::string all;
    for (const std::string &e : entries)
        all += e + "\n";
    return all;
}

// A --state that names anything but a state file of the player's, an empty
// file or a new name in a folder that exists: one line that names it and
// says what it is, status 2, and nothing changed. A FIFO does not hang the
// player, nor is a device opened.
TEST(BadStatePaths, EachIsRefusedInOneLineAndLeftAsItIs)
{
    TempDir dir;
    const std::string d = dir.path() + "/s";
    ASSERT_EQ(::mkdir(d.c_str(), 0700), 0);
    play_test::write_file(d + "/notes.txt", "remember the milk\n");
    std::string save(32768, '\xff');
    save.replace(0, 4, "\x01\x00\x00\x00");
    play_test::write_file(d + "/game.sav", save);
    // Cut in its first line: the header is not all there, so it is not the player's.
    play_test::write_file(d + "/cut.state", "# Kestrin player: the virt");
    ASSERT_EQ(::mkfifo((d + "/fifo").c_str(), 0600), 0);
    ASSERT_EQ(::mkdir((d + "/folder").c_str(), 0700), 0);
    ASSERT_EQ(::symlink("loop", (d + "/loop").c_str()), 0);
    ASSERT_EQ(::symlink("notes.txt", (d + "/link").c_str()), 0);
    ASSERT_EQ(::mkdir((d + "/xdg").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir((d + "/xdg/kestrin").c_str(), 0700), 0);
    ASSERT_EQ(::mkfifo((d + "/xdg/kestrin/cart.state").c_str(), 0600), 0);
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    struct sockaddr_un addr {};
    addr.sun_family = AF_UNIX;
    const std::string sock_path = d + "/socket";
    ASSERT_LT(sock_path.size(), sizeof addr.sun_path);
    std::strcpy(addr.sun_path, sock_path.c_str());
    ASSERT_EQ(::bind(sock, (const struct sockaddr *)&addr, sizeof addr), 0);
    // /dev/zero's numbers, on a node of the test's own (making one needs root).
    const bool device = ::mknod((d + "/zero").c_str(), S_IFCHR | 0600, makedev(1, 5)) == 0;
    const std::string before = listing(d);

    const std::string play = "timeout 10 " + q(KESTRIN_PLAY_BINARY) + " --terminal";
    const std::string left = "; it is left as it is";
    struct Case {
        std::string args;
        std::string line;  // all of standard error but the newline
    } cases[] = {
        {" --state " + q(d + "/notes.txt"),
         "--state " + d + "/notes.txt is not a kestrin-play state file (it does not begin with \"# Kestrin player: "
                          "the virtual cartridge in the slot\")" + left},
        {" --state " + q(d + "/game.sav"),
         "--state " + d + "/game.sav is not a kestrin-play state file (it does not begin with \"# Kestrin player: "
                          "the virtual cartridge in the slot\")" + left},
        {" --state " + q(d + "/cut.state"),
         "--state " + d + "/cut.state is not a kestrin-play state file (it does not begin with \"# Kestrin player: "
                          "the virtual cartridge in the slot\")" + left},
        {" --state " + q(d + "/link"),
         "--state " + d + "/link (a link to " + d + "/notes.txt) is not a kestrin-play state file (it does not "
                          "begin with \"# Kestrin player: the virtual cartridge in the slot\")" + left},
        {" --state " + q(d + "/fifo"), "--state " + d + "/fifo is a FIFO (a named pipe), not a state file" + left},
        {" --state " + q(d + "/socket"), "--state " + d + "/socket is a socket, not a state file" + left},
        {" --state " + q(d + "/folder"), "--state " + d + "/folder is a folder, not a state file" + left},
        {" --state " + q(d + "/loop"), "--state " + d + "/loop is a symbolic link that goes round in a loop, not a state file" + left},
        {" --state " + q(d + "/no/such/x.state"),
         "--state " + d + "/no/such/x.state: there is no folder " + d + "/no/such (the player makes only its own folder)"},
        {" --state " + q(d + "/notes.txt/x.state"), "--state " + d + "/notes.txt/x.state: " + d + "/notes.txt is not a folder"},
        // The default place: whatever regular file stands there is the player's, but not a FIFO.
        {" --dead-battery", d + "/xdg/kestrin/cart.state is a FIFO (a named pipe), not a state file" + left},
    };
    std::vector<Case> all(std::begin(cases), std::end(cases));
    if (device)
        all.push_back({" --state " + q(d + "/zero"), "--state " + d + "/zero is a character device, not a state file" + left});
    for (const Case &c : all) {
        SCOPED_TRACE(c.args);
        const Outcome o = run("XDG_DATA_HOME=" + q(d + "/xdg") + " " + play + c.args, dir);
        EXPECT_EQ(o.status, 2);
        EXPECT_EQ(o.err, "kestrin-play: " + c.line + "\n");
        EXPECT_EQ(listing(d), before);
    }
    ::close(sock);
}

// A state file the run would replace but may not write is refused at
// start, named and called read-only, status 2, and left as it was: one its
// owner made read-only, whoever runs the player (root too), and one this
// user may not write. As root, the player also runs as another user.
TEST(BadStatePaths, AReadOnlyStateFileIsRefusedNotReplaced)
{
    TempDir dir;
    constexpr uid_t OTHER = 65534;  // nobody
    const bool root = ::geteuid() == 0;
    // A folder everyone may write, so that only the file's own mode refuses.
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    const std::string d = dir.path() + "/shared";
    ASSERT_EQ(::mkdir(d.c_str(), 0777), 0);
    ASSERT_EQ(::chmod(d.c_str(), 0777), 0);
    const std::string state = play::format_state(play::CartState{});
    auto make = [&](const std::string &name, mode_t mode, uid_t owner) {
        play_test::write_file(d + "/" + name, state);
        EXPECT_EQ(::chmod((d + "/" + name).c_str(), mode), 0);
        if (owner != ::geteuid()) {
            EXPECT_EQ(::chown((d + "/" + name).c_str(), owner, (gid_t)-1), 0);
        }
    };
    make("mine-0444.state", 0444, ::geteuid());
    make("mine-0555.state", 0555, ::geteuid());
    make("mine-0644.state", 0644, ::geteuid());
    if (root) {
        make("theirs-0444.state", 0444, OTHER);
        make("theirs-0644.state", 0644, OTHER);
    }
    const std::string before = listing(d);
    const std::string as_other = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
    const std::string play = q(KESTRIN_PLAY_BINARY) + " --dead-battery --state ";
    const std::string ro = " gives its owner no write permission); it is left as it is";
    struct Case {
        bool needs_root;
        std::string command;
        int status;
        std::string line;
    } cases[] = {
        {false, play + q(d + "/mine-0444.state"), 2,
         "kestrin-play: --state " + d + "/mine-0444.state is read-only (its mode 0444" + ro},
        {false, play + q(d + "/mine-0555.state"), 2,
         "kestrin-play: --state " + d + "/mine-0555.state is read-only (its mode 0555" + ro},
        // Not refused for its mode: it goes on to look for a terminal.
        {false, play + q(d + "/mine-0644.state"), 3,
         "kestrin-play: no display for a window, and standard input is not a terminal"},
        {true, as_other + play + q(d + "/theirs-0444.state"), 2,
         "kestrin-play: --state " + d + "/theirs-0444.state is read-only (its mode 0444" + ro},
        {true, as_other + play + q(d + "/mine-0644.state"), 2,
         "kestrin-play: --state " + d + "/mine-0644.state is read-only for this user (Permission denied, mode 0644, "
         "owner 0); it is left as it is"},
        {true, as_other + play + q(d + "/theirs-0644.state"), 3,
         "kestrin-play: no display for a window, and standard input is not a terminal"},
    };
    for (const Case &c : cases) {
        if (c.needs_root && !root)
            continue;
        SCOPED_TRACE(c.command);
        const Outcome o = run(c.command, dir);
        EXPECT_EQ(o.status, c.status);
        EXPECT_EQ(o.err, c.line + "\n");
        EXPECT_EQ(listing(d), before);
    }
    if (!root) {
        GTEST_SKIP() << "the cases of another user's file need root";
    }
}

// Paths may hold any character a file name may: both tools, and the image,
// font and state file they are given, in a folder whose name holds a space,
// quotes and a dollar sign, run as from any other.
TEST(OddPaths, BothToolsRunFromAndOnPathsWithSpacesAndQuotes)
{
    TempDir dir;
    const std::string odd = dir.path() + "/a b 'c' \"d\" $HOME";
    ASSERT_EQ(::mkdir(odd.c_str(), 0700), 0);
    for (const auto &[name, from] : {std::pair<std::string, std::string>{"kestrin-play", KESTRIN_PLAY_BINARY},
                                     {"kestrin-emu", KESTRIN_EMU_BINARY}})
        ASSERT_EQ(::symlink(from.c_str(), (odd + "/" + name).c_str()), 0);
    play_test::write_file(odd + "/image.gba", image_bytes());
    play_test::write_file(odd + "/font.bin", play_test::read_file(KESTRIN_FONT_FOR_TESTS));

    std::string out;
    const Outcome emu = run(q(odd + "/kestrin-emu") + " --image " + q(odd + "/image.gba") + " --font " +
                                q(odd + "/font.bin") + " --text --frames 3",
                            dir, &out);
    EXPECT_EQ(emu.status, 0) << emu.err;
    EXPECT_NE(out.find("\nFrame 1\n+---"), std::string::npos) << out;
    // The player gets as far as looking for a terminal, with its state file
    // in that folder untouched.
    const Outcome play = run(q(odd + "/kestrin-play") + " --state " + q(odd + "/cart.state"), dir);
    EXPECT_EQ(play.status, 3);
    EXPECT_EQ(play.err, "kestrin-play: no display for a window, and standard input is not a terminal\n");
    const Outcome refused = run(q(odd + "/kestrin-play") + " --state " + q(odd + "/font.bin"), dir);
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.err.find("kestrin-play: --state " + odd + "/font.bin is not a kestrin-play state file"), 0u)
        << refused.err;
    EXPECT_FALSE(play_test::file_exists(odd + "/cart.state"));
}

// Every number a tool takes is checked for its range: past it, or past any
// integer, it is the option's one line and status 2, never an abort.
TEST(Numbers, EveryNumberPastItsRangeIsTheOptionsOneLineError)
{
    TempDir dir;
    const std::string emu = q(KESTRIN_EMU_BINARY) + " --image " + q(KESTRIN_IMAGE_FOR_TESTS) + " --font " +
                            q(KESTRIN_FONT_FOR_TESTS);
    const std::string play = q(KESTRIN_PLAY_BINARY) + " --state " + q(dir.path() + "/cart.state");
    const std::string huge = "99999999999999999999999";  // past any integer of 64 bits
    const std::string past = " ends past frame 100000000, the most a run has";
    struct Case {
        std::string command, line;
    } cases[] = {
        {emu + " --frames " + huge, "kestrin-emu: --frames takes a number of frames from 0 to 100000000, not \"" + huge + "\""},
        {emu + " --frames 100000001", "kestrin-emu: --frames takes a number of frames from 0 to 100000000, not \"100000001\""},
        {emu + " --frames -1", "kestrin-emu: --frames takes a number of frames from 0 to 100000000, not \"-1\""},
        {emu + " --keys START@" + huge, "kestrin-emu: key event 'START@" + huge + "'" + past},
        {emu + " --keys START@1+" + huge, "kestrin-emu: key event 'START@1+" + huge + "'" + past},
        {emu + " --keys START@99999999+2", "kestrin-emu: key event 'START@99999999+2'" + past},
        {emu + " --keys START@18446744073709551615+1", "kestrin-emu: key event 'START@18446744073709551615+1'" + past},
        {emu + " --keys START@10+0", "kestrin-emu: key event 'START@10+0' holds its keys for 0 frames (1 or more)"},
        {emu + " --status 100", "kestrin-emu: --status takes one hex byte, 0 to ff, not \"100\""},
        {emu + " --status " + huge, "kestrin-emu: --status takes one hex byte, 0 to ff, not \"" + huge + "\""},
        {emu + " --rom-at-port 10000", "kestrin-emu: --rom-at-port takes a hex halfword, 0 to ffff, not \"10000\""},
        {emu + " --waitcnt " + huge, "kestrin-emu: --waitcnt takes a hex halfword, 0 to ffff, not \"" + huge + "\""},
        {emu + " --datetime-bcd 24,02,28,03,23,59,100", "kestrin-emu: --datetime-bcd takes 7 hex bytes separated by commas"},
        {emu + " --datetime '" + huge + "-01-01 00:00:00'",
         "kestrin-emu: --datetime: the date-time \"" + huge + "-01-01 00:00:00\" is not YYYY-MM-DD HH:MM:SS [weekday 0-6]"},
        {play + " --datetime '2024-01-01 00:00:00 " + huge + "'",
         "kestrin-play: --datetime: the date-time \"2024-01-01 00:00:00 " + huge + "\" is not YYYY-MM-DD HH:MM:SS [weekday 0-6]"},
        {play + " --datetime '2024-01-01 00:00:00 7'",
         "kestrin-play: --datetime: the weekday must be 0..6"},
        {q(KESTRIN_PLAY_BENCH_BINARY) + " 0", "kestrin-play-bench: FRAMES is a number of frames from 1 to 2147483647, not \"0\""},
        {q(KESTRIN_PLAY_BENCH_BINARY) + " " + huge,
         "kestrin-play-bench: FRAMES is a number of frames from 1 to 2147483647, not \"" + huge + "\""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.command);
        const Outcome o = run(c.command, dir);
        EXPECT_EQ(o.status, 2);
        EXPECT_EQ(o.err, c.line + "\n");
    }
    EXPECT_FALSE(play_test::file_exists(dir.path() + "/cart.state"));
}

// Every tool's --help goes to standard output with the exit statuses, and
// exits 0; an argument that is no option is refused as what it is.
TEST(Help, EveryToolsHelpGivesItsExitStatusesAndExitsZero)
{
    TempDir dir;
    for (const std::string tool : {KESTRIN_PLAY_BINARY, KESTRIN_EMU_BINARY, KESTRIN_BENCH_BINARY,
                                   KESTRIN_PLAY_BENCH_BINARY, KESTRIN_SCREENSHOTS_BINARY}) {
        SCOPED_TRACE(tool);
        std::string out;
        const Outcome help = run(q(tool) + " --help", dir, &out);
        EXPECT_EQ(help.status, 0);
        EXPECT_EQ(help.err, "");
        EXPECT_NE(out.find("\nExit status: 0; 1 "), std::string::npos) << out;
        std::replace(out.begin(), out.end(), '\n', ' ');  // the words as they wrap
        EXPECT_NE(out.find(" 2 for a wrong "), std::string::npos) << out;
        if (tool == KESTRIN_PLAY_BENCH_BINARY)
            continue;  // its one argument is FRAMES
        const std::string name = tool.substr(tool.rfind('/') + 1);
        const Outcome stray = run(q(tool) + " stray", dir);
        EXPECT_EQ(stray.status, 2);
        EXPECT_EQ(stray.err, name + ": takes no arguments, only options; not \"stray\" (see --help)\n");
    }
}

// Both tools read --datetime with the one parser of the cartridge options:
// a text either refuses, it refuses with the same reason, and a wrong
// option's status; a weekday after the time is the user's to choose.
TEST(DateTimeOption, BothToolsRefuseABadDateTimeWithTheCalendarsReason)
{
    TempDir dir;
    const std::string play = q(KESTRIN_PLAY_BINARY) + " --state " + q(dir.path() + "/cart.state");
    const std::string emu = q(KESTRIN_EMU_BINARY) + " --frames 2 --image " + q(KESTRIN_IMAGE_FOR_TESTS) +
                            " --font " + q(KESTRIN_FONT_FOR_TESTS);
    const std::string NOT = " is not YYYY-MM-DD HH:MM:SS [weekday 0-6]";
    struct Case {
        std::string text;
        std::string reason;  // "": accepted
    } cases[] = {
        {"2024-02-30 10:00:00", "the date-time \"2024-02-30 10:00:00\" does not exist"},
        {"2100-01-01 00:00:00", "the year must be 2000..2099 (the clock keeps two digits)"},
        {"2024-2-3 10:00:00", "the date-time \"2024-2-3 10:00:00\"" + NOT},
        {"2024-02-03 10:00:00junk", "the date-time \"2024-02-03 10:00:00junk\"" + NOT},
        {"2024-02-03 10:00:00 7", "the weekday must be 0..6"},
        {"2024-02-03 10:00:00 3", ""},
        {"2024-02-03 10:00:00", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const Outcome p = run(play + " --datetime '" + c.text + "'", dir);
        const Outcome e = run(emu + " --datetime '" + c.text + "'", dir);
        if (c.reason.empty()) {
            EXPECT_EQ(p.status, 3) << p.err;  // on to look for a terminal
            EXPECT_EQ(e.status, 0) << e.err;
            continue;
        }
        EXPECT_EQ(p.status, 2);
        EXPECT_EQ(p.err, "kestrin-play: --datetime: " + c.reason + "\n");
        EXPECT_EQ(e.status, 2);
        EXPECT_EQ(e.err, "kestrin-emu: --datetime: " + c.reason + "\n");
    }
    EXPECT_FALSE(play_test::file_exists(dir.path() + "/cart.state"));
}

// One table over both tools: the cartridge options are one parser's, so a
// combination one tool refuses the other refuses in the same words, status
// 2, and one that one takes the other takes too. (The player without
// --state: with it the clock options with --chip none set the kept clock.)
TEST(CartOptions, BothToolsTakeAndRefuseTheSameInTheSameWords)
{
    TempDir dir;
    const std::string play = "XDG_DATA_HOME=" + q(dir.path() + "/xdg") + " " + q(KESTRIN_PLAY_BINARY);
    const std::string emu = q(KESTRIN_EMU_BINARY) + " --frames 2 --image " + q(KESTRIN_IMAGE_FOR_TESTS) +
                            " --font " + q(KESTRIN_FONT_FOR_TESTS);
    const std::string empty = "--no-cart is an empty slot, with no title or clock for ";
    const std::string no_chip = "--no-cart is an empty slot, with no chip for --chip to choose";
    const std::string no_clock = "--chip none is a cartridge without a clock, with no clock for ";
    const std::string when = " --datetime '2030-01-01 00:00:00'";
    struct Case {
        std::string args;
        std::string refusal;  // "": taken
    } cases[] = {
        {" --no-cart --title POKEMON", empty + "--title to set"},
        {" --title POKEMON --no-cart", empty + "--title to set"},
        {" --no-cart" + when, empty + "--datetime to set"},
        {" --no-cart --dead-battery", empty + "--dead-battery to set"},
        {" --12-hour --no-cart", empty + "--12-hour to set"},
        {" --no-cart --chip mgba", no_chip},
        {" --chip=project --no-cart", no_chip},
        {" --chip none" + when, no_clock + "--datetime to set"},
        {" --dead-battery --chip=none", no_clock + "--dead-battery to set"},
        {" --chip none --12-hour", no_clock + "--12-hour to set"},
        {" --chip other", "--chip takes project, mgba, none or translated, not \"other\""},
        {" --chip", "--chip needs a value"},
        {" --no-cart=yes", "--no-cart takes no value"},
        {" --title POKEMON_EMERALD", "--title: the title is longer than 12 bytes"},
        {" --title 'AB\\q'", "--title: unknown escape \\q in the title"},
        {" --datetime=2024-02-30T10:00:00", "--datetime: the date-time \"2024-02-30T10:00:00\" does not exist"},
        {" --no-cart", ""},
        {" --chip none --title POKEMON", ""},
        {" --chip translated --dead-battery --12-hour" + when, ""},
        {" --title=POKEMON --chip=mgba --12-hour", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args);
        const Outcome p = run(play + c.args, dir);
        const Outcome e = run(emu + c.args, dir);
        if (c.refusal.empty()) {
            EXPECT_EQ(p.status, 3) << p.err;  // on to look for a terminal
            EXPECT_EQ(e.status, 0) << e.err;
            continue;
        }
        EXPECT_EQ(p.status, 2);
        EXPECT_EQ(p.err, "kestrin-play: " + c.refusal + "\n");
        EXPECT_EQ(e.status, 2);
        EXPECT_EQ(e.err, "kestrin-emu: " + c.refusal + "\n");
    }
    // kestrin-emu's own clock options, refused alike where there is no clock.
    EXPECT_EQ(run(emu + " --no-cart --status 40", dir).err, "kestrin-emu: " + empty + "--status to set\n");
    EXPECT_EQ(run(emu + " --power-fail --chip none", dir).err, "kestrin-emu: " + no_clock + "--power-fail to set\n");
    EXPECT_EQ(run(emu + " --chip none --datetime-bcd 24,02,28,03,23,59,30", dir).err,
              "kestrin-emu: " + no_clock + "--datetime-bcd to set\n");
    EXPECT_FALSE(play_test::file_exists(dir.path() + "/xdg"));
}

// Both tools say how long a title may be, in their help and when a title is
// longer (the header's 12 bytes, counted here on their own).
TEST(TitleOption, BothToolsGiveTheTitlesLength)
{
    TempDir dir;
    const std::string play = q(KESTRIN_PLAY_BINARY) + " --state " + q(dir.path() + "/cart.state");
    const std::string emu = q(KESTRIN_EMU_BINARY) + " --frames 2 --image " + q(KESTRIN_IMAGE_FOR_TESTS) +
                            " --font " + q(KESTRIN_FONT_FOR_TESTS);
    std::string out;
    ASSERT_EQ(run(play + " --help", dir, &out).status, 0);
    EXPECT_NE(out.find("\n  --title TEXT         cartridge title, up to 12 bytes; C escapes allowed\n"),
              std::string::npos) << out;
    ASSERT_EQ(run(emu + " --help", dir, &out).status, 0);
    EXPECT_NE(out.find("\n  --title TEXT          12-byte header title; C escapes"), std::string::npos) << out;

    const std::string twelve = "POKEMON EMER", thirteen = twelve + "A";
    EXPECT_EQ(run(play + " --title '" + thirteen + "'", dir).err,
              "kestrin-play: --title: the title is longer than 12 bytes\n");
    const Outcome o = run(emu + " --title '" + thirteen + "'", dir);
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.err.find("kestrin-emu: --title: the title is longer than 12 bytes\n"), 0u) << o.err;
    EXPECT_EQ(run(emu + " --title '" + twelve + "'", dir).status, 0);
    EXPECT_FALSE(play_test::file_exists(dir.path() + "/cart.state"));
}

// An image that passes the header check and then sends the CPU astray makes
// mGBA log one message at every step: the first is shown, the rest counted.
TEST(OneLineErrors, RepeatedEmulatorMessagesAreCounted)
{
    TempDir dir;
    std::string image(MULTIBOOT_MIN_BYTES, '\0');
    image.replace(HEADER_TITLE_OFFSET, 6, "ASTRAY");
    image[HEADER_FIXED_OFFSET] = (char)HEADER_FIXED_VALUE;
    unsigned sum = 0;
    for (size_t i = HEADER_TITLE_OFFSET; i < HEADER_COMPLEMENT_OFFSET; ++i)
        sum += (unsigned char)image[i];
    image[HEADER_COMPLEMENT_OFFSET] = (char)(0u - sum - HEADER_COMPLEMENT_BIAS);
    const uint32_t jump_away = 0xE3A0F201;  // mov pc, #0x10000000: no memory there
    std::memcpy(&image[MULTIBOOT_ENTRY_OFFSET], &jump_away, 4);
    play_test::write_file(dir.path() + "/astray.gba", image);

    const Outcome o = run(q(KESTRIN_EMU_BINARY) + " --frames 10 --image " + q(dir.path() + "/astray.gba") +
                              " --font " + q(KESTRIN_FONT_FOR_TESTS),
                          dir);
    EXPECT_EQ(o.status, 0);
    const std::string message = "Jumped to invalid address";
    const size_t first = o.err.find(message);
    ASSERT_NE(first, std::string::npos) << o.err;
    // Once as it came, once in the count at the end; nothing else of it.
    const size_t count_line = o.err.find("\"Jumped to invalid address: %08X\" ");
    ASSERT_NE(count_line, std::string::npos) << o.err.substr(0, 2000);
    EXPECT_EQ(o.err.find(message, first + 1), count_line + 1);
    EXPECT_EQ(o.err.find(message, count_line + 2), std::string::npos);
    const long repeats = std::atol(o.err.c_str() + o.err.find("\" ", count_line + 1) + 2);
    EXPECT_GT(repeats, 1000) << o.err;
    EXPECT_NE(o.err.find(" more times\n"), std::string::npos) << o.err;
}

// Each new screen is labelled once with its frame; the demo's steps carry
// their caption and the frame.
TEST(EmulatorTool, ScreensAreLabelledWithTheirFrameOnce)
{
    TempDir dir;
    const std::string tool = q(KESTRIN_EMU_BINARY) + " --image " + q(KESTRIN_IMAGE_FOR_TESTS) +
                             " --font " + q(KESTRIN_FONT_FOR_TESTS) + " --text";
    std::string out;
    ASSERT_EQ(run(tool + " --keys START@10 --frames 30", dir, &out).status, 0);
    EXPECT_NE(out.find("\nFrame 1\n+---"), std::string::npos) << out;
    EXPECT_NE(out.find("\nFrame 10\n+---"), std::string::npos) << out;  // the refresh START makes
    EXPECT_EQ(out.find("(frame"), std::string::npos) << out;

    ASSERT_EQ(run(tool + " --demo", dir, &out).status, 0);
    EXPECT_NE(out.find("\nStart screen (frame 30)\n+---"), std::string::npos) << out.substr(0, 400);
    EXPECT_EQ(out.find("\nFrame "), std::string::npos);
}

// The demo plays its own key script: --keys and --frames are refused, not
// ignored. Without a clock in the slot its captions say what the screen
// shows: no clock answers, and SELECT opens no editor, so the tour ends there.
TEST(EmulatorTool, TheDemoRefusesKeysAndFramesAndItsCaptionsAreTrueWithoutAClock)
{
    TempDir dir;
    const std::string tool = q(KESTRIN_EMU_BINARY) + " --image " + q(KESTRIN_IMAGE_FOR_TESTS) + " --font " +
                             q(KESTRIN_FONT_FOR_TESTS) + " --demo";
    EXPECT_EQ(run(tool + " --keys START@10", dir).err, "kestrin-emu: --demo plays its own key script; it takes no --keys\n");
    const Outcome frames = run(tool + " --frames 50", dir);
    EXPECT_EQ(frames.status, 2);
    EXPECT_EQ(frames.err, "kestrin-emu: --demo plays its own key script, which sets its frames; it takes no --frames\n");
    for (const std::string cart : {" --chip none", " --no-cart"}) {
        SCOPED_TRACE(cart);
        std::string out;
        ASSERT_EQ(run(tool + cart, dir, &out).status, 0);
        const size_t refresh = out.find("\nSTART: refresh (reads the title; no clock answers) (frame 61)\n");
        ASSERT_NE(refresh, std::string::npos) << out;
        EXPECT_NE(out.find("| No clock answers.", refresh), std::string::npos) << out;
        const size_t select = out.find("\nSELECT: no editor opens: there is no clock to load it from (frame 121)\n");
        ASSERT_NE(select, std::string::npos) << out;
        EXPECT_NE(out.find("| No clock answers.", select), std::string::npos) << out;
        EXPECT_EQ(out.find("day + 1"), std::string::npos) << out;
        EXPECT_EQ(out.find("save"), std::string::npos) << out;
    }
    std::string out;
    ASSERT_EQ(run(tool, dir, &out).status, 0);
    EXPECT_NE(out.find("\nUP: day + 1 (frame 151)\n"), std::string::npos) << out;
    EXPECT_NE(out.find("| Clock updated."), std::string::npos) << out;
}

// --dead-battery in the emulator tool is the player's: the power flag at
// the first reading, then 2000-01-01 00:00:00 with its weekday, a Saturday.
TEST(EmulatorTool, DeadBatteryIsThePlayersWithTheFirstDaysWeekday)
{
    TempDir dir;
    const std::string tool = q(KESTRIN_EMU_BINARY) + " --image " + q(KESTRIN_IMAGE_FOR_TESTS) + " --font " +
                             q(KESTRIN_FONT_FOR_TESTS) + " --text --dead-battery --keys START@10,START@30";
    std::string out;
    ASSERT_EQ(run(tool, dir, &out).status, 0);
    const size_t first = out.find("\nFrame 10\n");
    ASSERT_NE(first, std::string::npos) << out;
    EXPECT_NE(out.find("| Power flag raised!", first), std::string::npos) << out;
    const size_t second = out.find("\nFrame 30\n");
    ASSERT_NE(second, std::string::npos) << out;
    EXPECT_NE(out.find("|   01/01/2000  wkday:  6", second), std::string::npos) << out.substr(second);
    EXPECT_NE(out.find("| Power: 0  12/24: 0  IntAE: 0", second), std::string::npos) << out.substr(second);
}

// --chip translated puts a flash cart's translated clock in the slot: a save
// on it is kept, and the next refresh shows the clock set.
TEST(EmulatorTool, ChipTranslatedKeepsASave)
{
    TempDir dir;
    const std::string tool = q(KESTRIN_EMU_BINARY) + " --image " + q(KESTRIN_IMAGE_FOR_TESTS) +
                             " --font " + q(KESTRIN_FONT_FOR_TESTS) +
                             " --text --chip translated --datetime '2024-12-31 23:59:58'";
    std::string out;
    ASSERT_EQ(run(tool + " --keys START@10,SELECT@20,DOWN@30,START@40,START@50", dir, &out).status, 0);
    const size_t updated = out.find("| Clock updated.");
    ASSERT_NE(updated, std::string::npos) << out;
    EXPECT_NE(out.find("|   30/12/2024  wkday:  2", updated), std::string::npos) << out.substr(updated);
}

}  // namespace
