/*
 * Checks title and date parsing, the command-line options and the help text, mostly by running
 * tables of inputs against exact results. The title and date tests call their parsers directly,
 * while the option tests go through parse(), which puts a program name in front of the arguments.
 * A refusal has to return false and also leave a message in the error string. Several tables
 * compare whole messages, so a change of wording in the parser has to be made here too.
 */
#include <gtest/gtest.h>

#include <vector>

#include "cart_title.h"
#include "clock_datetime.h"
#include "options.h"

namespace {

using chip_model::CartTitle;

// The doubled backslashes are C++ escapes: the parser itself sees "A\x00B" as six characters and
// makes three bytes of them. Octal works too, so \101 is 65, an 'A'.
TEST(Title, EscapesAndPadding)
{
    struct Case {
        const char *text;
        // Elements not listed are zero, so a short title is expected to be padded with zero bytes.
        CartTitle bytes;
    } cases[] = {
        {"", {}},
        {"POKEMON EMER", {'P', 'O', 'K', 'E', 'M', 'O', 'N', ' ', 'E', 'M', 'E', 'R'}},
        {"AB", {'A', 'B'}},
        {"A\\x00B", {'A', 0, 'B'}},
        {"\\n\\t\\r\\\\\\\"", {'\n', '\t', '\r', '\\', '"'}},
        {"\\xff\\x7F\\x1", {0xFF, 0x7F, 0x01}},
        {"\\x41BC", {'A', 'B', 'C'}},  // at most two hex digits
        {"\\0\\101\\377", {0, 'A', 0xFF}},
        {"\\e[2J", {0x1B, '[', '2', 'J'}},
        {"\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00Z", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'Z'}},
    };
    for (const Case &c : cases) {
        CartTitle t;
        // Filled with a value other than zero, so padding that the parser failed to write would
        // show.
        t.fill(0xAA);
        std::string error;
        EXPECT_TRUE(chip_model::parse_title(c.text, &t, &error)) << c.text << ": " << error;
        EXPECT_EQ(t, c.bytes) << c.text;
    }
}

// The limit of twelve bytes holds after decoding: thirteen \x41 escapes are refused, while the
// test above accepts 45 characters that decode to twelve bytes. The others are a backslash with
// nothing after it, \x without a hex digit, an unknown escape, and octal 400, which is 256 and
// does not fit a byte.
TEST(Title, Refusals)
{
    for (const char *text : {"THIRTEEN CHAR", "\\x41\\x41\\x41\\x41\\x41\\x41\\x41\\x41\\x41\\x41\\x41\\x41\\x41",
                             "AB\\", "\\xZZ", "\\q", "\\400"}) {
        CartTitle t{};
        std::string error;
        EXPECT_FALSE(chip_model::parse_title(text, &t, &error)) << text;
        EXPECT_FALSE(error.empty()) << text;
    }
}

// Seconds count from 2000-01-01 00:00:00 and weekdays from Sunday as 0. For 2000-03-01, 60 days
// have passed; 60 leaves 4 when divided by 7, and Saturday's 6 plus 4 wraps round to 3, a
// Wednesday. The last second of 2099 is 36525 days less one second: 100 years of 365 days and 25
// leap days.
TEST(DateTime, ParsesToSecondsAndWeekday)
{
    struct Case {
        const char *text;
        int64_t seconds;
        int weekday;
    } cases[] = {
        {"2000-01-01 00:00:00", 0, 6},  // a Saturday
        {"2000-01-02 00:00:00", 86400, 0},
        {"2000-03-01 00:00:00", (31 + 29) * 86400, 3},  // 2000 is a leap year
        {"2024-06-15 14:30:00", 771777000, 6},
        {"2024-06-15 14:30:00 2", 771777000, 2},  // the weekday is the user's to choose
        {"2024-06-15T14:30:00", 771777000, 6},
        {"2099-12-31 23:59:59", 36525LL * 86400 - 1, 4},
        {"2024-02-29 12:00:00", 762523200, 4},
    };
    for (const Case &c : cases) {
        chip_model::ClockCount s;
        std::string error;
        // Stops the test at the first refusal, since the count would then mean nothing.
        ASSERT_TRUE(chip_model::parse_datetime(c.text, &s, &error)) << c.text << ": " << error;
        EXPECT_EQ(s.seconds, c.seconds) << c.text;
        EXPECT_EQ(s.weekday, c.weekday) << c.text;
    }
}

// Each text breaks one rule: a missing or short field, a year outside 2000 to 2099, a day the
// month does not have (2023 is no leap year), a time past 23:59:59, a weekday above 6, trailing
// characters or the wrong separators.
TEST(DateTime, Refusals)
{
    for (const char *text : {"", "2024-06-15", "2024-06-15 14:30", "24-06-15 14:30:00", "1999-12-31 23:59:59",
                             "2100-01-01 00:00:00", "2023-02-29 00:00:00", "2024-04-31 00:00:00",
                             "2024-13-01 00:00:00", "2024-00-10 00:00:00", "2024-01-00 00:00:00",
                             "2024-01-01 24:00:00", "2024-01-01 00:60:00", "2024-01-01 00:00:60",
                             "2024-01-01 00:00:00 7", "2024-01-01 00:00:00 12", "2024-01-01 00:00:00x",
                             "2024/01/01 00:00:00"}) {
        chip_model::ClockCount s;
        std::string error;
        EXPECT_FALSE(chip_model::parse_datetime(text, &s, &error)) << text;
        EXPECT_FALSE(error.empty()) << text;
    }
}

// Takes the arguments by value, so inserting the program name leaves the caller's table alone. No
// null pointer follows the last argument, as one does in main's array, so the parser has to go by
// the count.
bool parse(std::vector<const char *> args, play::Options *o, std::string *error)
{
    args.insert(args.begin(), "kestrin-play");
    return play::parse_options((int)args.size(), args.data(), o, error);
}

// Mixes values given as the next argument with values joined by an equals sign. The date holds
// spaces but is a single argument, as a quoted one is in a shell.
TEST(Options, EveryOptionInBothSpellings)
{
    play::Options o;
    std::string error;
    ASSERT_TRUE(parse({"--title", "AB\\x00C", "--datetime=2024-06-15 14:30:00 1", "--dead-battery",
                       "--12-hour", "--chip", "mgba", "--state=/tmp/s", "--terminal", "--image", "i.gba",
                       "--font=f.bin"},
                      &o, &error))
        << error;
    // Asserted and not just expected, because reading an empty optional is undefined.
    ASSERT_TRUE(o.cart.title.has_value());
    EXPECT_EQ(*o.cart.title, (CartTitle{'A', 'B', 0, 'C'}));
    ASSERT_TRUE(o.cart.datetime.has_value());
    EXPECT_EQ(o.cart.datetime->seconds, 771777000);
    // The weekday given in the text wins: the date alone would give 6.
    EXPECT_EQ(o.cart.datetime->weekday, 1);
    EXPECT_TRUE(o.cart.dead_battery);
    EXPECT_TRUE(o.cart.twelve_hour);
    EXPECT_EQ(o.cart.chip, chip_model::ChipKind::Mgba);
    EXPECT_EQ(o.state_path, "/tmp/s");
    EXPECT_EQ(o.display, play::Display::Terminal);
    EXPECT_EQ(o.image_path, "i.gba");
    EXPECT_EQ(o.font_path, "f.bin");
}

TEST(Options, Defaults)
{
    play::Options o;
    std::string error;
    ASSERT_TRUE(parse({}, &o, &error));
    // Title and datetime are optionals, so this tests whether they were set, not what they hold.
    EXPECT_FALSE(o.cart.title || o.cart.datetime || o.cart.dead_battery || o.cart.twelve_hour || o.cart.no_cart);
    EXPECT_EQ(o.cart.chip, chip_model::ChipKind::Project);
    EXPECT_EQ(o.display, play::Display::Auto);
    EXPECT_TRUE(o.state_path.empty());
    // The image and the font have default paths; the state file has none and stays empty until
    // --state names one.
    EXPECT_FALSE(o.image_path.empty());
    EXPECT_FALSE(o.font_path.empty());
}

TEST(Options, ChipNoneIsACartridgeWithoutAClockAndNoCartAnEmptySlot)
{
    play::Options o;
    std::string error;
    ASSERT_TRUE(parse({"--chip=none"}, &o, &error)) << error;
    EXPECT_EQ(o.cart.chip, chip_model::ChipKind::None);
    EXPECT_FALSE(o.cart.no_cart);
    ASSERT_TRUE(parse({"--no-cart"}, &o, &error)) << error;
    EXPECT_TRUE(o.cart.no_cart);
}

// Options that would set nothing are refused, never silently dropped: an
// empty slot has no title, chip or clock, a cartridge without a clock no
// clock (unless the options go to the clock kept in a state file).
TEST(Options, OptionsThatWouldSetNothingAreRefused)
{
    // These pieces and an option's name make up the full message, which is compared exactly.
    const std::string no_slot = "--no-cart is an empty slot, with no title or clock for ";
    const std::string no_clock = "--chip none is a cartridge without a clock, with no clock for ";
    const std::string kept_there = " to set";
    // --no-cart stands first in some cases and last in others, so the check cannot depend on the
    // order of the options. --state lifts the refusal of clock options for --chip none, but not
    // for --no-cart.
    struct Case {
        std::vector<const char *> args;
        std::string error;  // empty: accepted
    } cases[] = {
        {{"--no-cart", "--title", "A"}, no_slot + "--title to set"},
        {{"--datetime", "2030-01-01 00:00:00", "--no-cart"}, no_slot + "--datetime to set"},
        {{"--no-cart", "--dead-battery", "--state", "f"}, no_slot + "--dead-battery to set"},
        {{"--12-hour", "--no-cart"}, no_slot + "--12-hour to set"},
        {{"--no-cart", "--chip", "mgba"}, "--no-cart is an empty slot, with no chip for --chip to choose"},
        {{"--chip=project", "--no-cart"}, "--no-cart is an empty slot, with no chip for --chip to choose"},
        {{"--chip", "none", "--12-hour"}, no_clock + "--12-hour" + kept_there},
        {{"--dead-battery", "--chip=none"}, no_clock + "--dead-battery" + kept_there},
        {{"--chip", "none", "--datetime", "2030-01-01 00:00:00"}, no_clock + "--datetime" + kept_there},
        {{"--chip", "none", "--title", "A"}, ""},
        {{"--chip", "none", "--dead-battery", "--state", "f"}, ""},
    };
    for (const Case &c : cases) {
        play::Options o;
        std::string error;
        // The expected result follows from the message: an empty one means accepted. The failure
        // text reads args[1], so each case needs at least two arguments.
        EXPECT_EQ(parse(c.args, &o, &error), c.error.empty()) << c.args[0] << " " << c.args[1];
        // Checked for accepted cases as well, where the parser must leave the error empty.
        EXPECT_EQ(error, c.error);
    }
}

// Each chip a cartridge in the slot: none of them empties the slot.
TEST(Options, ChipKinds)
{
    const std::pair<const char *, chip_model::ChipKind> cases[] = {
        {"--chip=project", chip_model::ChipKind::Project},
        {"--chip=mgba", chip_model::ChipKind::Mgba},
        {"--chip=none", chip_model::ChipKind::None},
        {"--chip=translated", chip_model::ChipKind::Translated},
    };
    for (const auto &[arg, kind] : cases) {
        // A fresh object for each chip, so nothing carries over from the one before.
        play::Options o;
        std::string error;
        ASSERT_TRUE(parse({arg}, &o, &error)) << error;
        EXPECT_EQ(o.cart.chip, kind) << arg;
        EXPECT_FALSE(o.cart.no_cart) << arg;
        // The default chip is no trial; any other makes one.
        EXPECT_EQ(o.trial, kind != chip_model::ChipKind::Project) << arg;
    }
}

// Covers unknown and stray arguments, missing and empty values, a value given to an option that
// takes none, two displays at once, and a title of 14 bytes where 12 fit.
TEST(Options, Refusals)
{
    const std::vector<std::vector<const char *>> cases = {
        {"--chip", "other"}, {"--chip"},          {"--title"},          {"--title", "FOURTEEN BYTES"},
        {"--datetime", "now"}, {"--frobnicate"},  {"--terminal", "--window"}, {"--no-cart=yes"},
        {"--state", ""},     {"stray"},
    };
    for (const auto &args : cases) {
        play::Options o;
        std::string error;
        EXPECT_FALSE(parse(args, &o, &error)) << args[0];
        EXPECT_FALSE(error.empty()) << args[0];
        // The message has to stay on one line.
        EXPECT_EQ(error.find('\n'), std::string::npos);
    }
}

// An option that sets the cartridge or its clock makes a trial unless
// --state names the file (the default chip sets nothing); the trial's line
// lists them once each, and says which a state file would keep.
TEST(Options, CartridgeOptionsWithoutStateMakeATrial)
{
    // listed is what follows the fixed start of the trial line. A state file keeps the title, the
    // date, the dead battery and the 12-hour setting, but not --chip or --no-cart, so a mix of
    // both names each group. --title given twice is listed once, and --chip mgba followed by
    // --chip=project is no trial, as the last one counts.
    struct Case {
        std::vector<const char *> args;
        bool trial;
        std::string listed;
    } cases[] = {
        {{}, false, ""},
        {{"--terminal", "--image", "i.gba", "--font", "f.bin"}, false, ""},
        {{"--chip", "project"}, false, ""},  // the default chip
        {{"--chip", "mgba", "--chip=project"}, false, ""},
        {{"--dead-battery"}, true, "--dead-battery; --state FILE keeps it"},
        {{"--dead-battery", "--12-hour"}, true, "--dead-battery --12-hour; --state FILE keeps them"},
        {{"--chip", "none"}, true, "--chip; nothing keeps it: give it again each run"},
        {{"--no-cart"}, true, "--no-cart; nothing keeps it: give it again each run"},
        {{"--title", "A", "--chip=mgba", "--title", "B"}, true, "--title --chip; --state FILE keeps --title, nothing keeps --chip"},
        {{"--datetime", "2030-01-01 00:00:00", "--chip", "project", "--12-hour"}, true,
         "--datetime --12-hour; --state FILE keeps them"},
        {{"--12-hour", "--state", "f"}, false, ""},
    };
    for (const Case &c : cases) {
        play::Options o;
        std::string error;
        ASSERT_TRUE(parse(c.args, &o, &error)) << error;
        EXPECT_EQ(o.trial, c.trial) << c.listed;
        // Without a trial there is no line to compare, and listed is empty.
        if (c.trial) {
            EXPECT_EQ(play::trial_line(o), "trial cartridge, not kept: " + c.listed);
        }
    }
}

// The help shows no path of the machine it was built on, and says how \x
// reads its digits.
TEST(Options, HelpNamesNoBuildPaths)
{
    const std::string help = play::usage_text();
    // An empty default path would be found at position 0, so it would fail here too.
    EXPECT_EQ(help.find(play::default_image_path()), std::string::npos);
    EXPECT_EQ(help.find(play::default_font_path()), std::string::npos);
    // Catches other absolute paths as well, where one follows a space or an opening bracket.
    EXPECT_EQ(help.find(" /"), std::string::npos);
    EXPECT_EQ(help.find("(/"), std::string::npos);
    EXPECT_NE(help.find("\\x takes at most two hex digits"), std::string::npos);
}

}  // namespace
