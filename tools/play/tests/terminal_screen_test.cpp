#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "keys.h"
#include "terminal.h"

namespace {

// Only row 1 is filled. Row 0 stays empty, so the first line drawn is blank between its bars.
std::array<std::string, play::SCREEN_ROWS> rows_with(const std::string &row1)
{
    std::array<std::string, play::SCREEN_ROWS> rows;
    rows[1] = row1;
    return rows;
}

size_t line_count(const std::string &out)
{
    size_t lines = 0;
    // Stepping by 2 passes the pair just found. A last line without a line break is not counted.
    for (size_t p = 0; (p = out.find("\r\n", p)) != std::string::npos; p += 2)
        ++lines;
    return lines;
}

TEST(TerminalScreen, DrawsTheScreenBetweenBarsWithTheKeyHelpBeside)
{
    play::TerminalScreen screen(false);
    const std::string out = screen.update(rows_with(" Kestrin"), "");
    EXPECT_EQ(out.find("\x1b[2J\x1b[H|" + std::string(30, ' ') + "|  arrows    pad\x1b[K\r\n"), 0u);
    // The 8 characters of the text and 22 spaces make the 30 cells of a row.
    EXPECT_NE(out.find("| Kestrin" + std::string(22, ' ') + "|  Enter     START\x1b[K\r\n"), std::string::npos);
    EXPECT_NE(out.find("Esc       quit"), std::string::npos);
    EXPECT_EQ(line_count(out), 20u);  // the rows; no message, nothing under them
}

TEST(TerminalScreen, RedrawsOnlyWhenSomethingChanged)
{
    play::TerminalScreen screen(false);
    EXPECT_FALSE(screen.update(rows_with("A"), "").empty());
    EXPECT_TRUE(screen.update(rows_with("A"), "").empty());
    const std::string changed = screen.update(rows_with("B"), "");
    EXPECT_EQ(changed.find("\x1b[H"), 0u);  // home, no clear: no flicker
    EXPECT_EQ(changed.find("\x1b[2J"), std::string::npos);
    // A new message alone is enough for a redraw, even with the same rows.
    EXPECT_FALSE(screen.update(rows_with("B"), "saved").empty());
    EXPECT_TRUE(screen.update(rows_with("B"), "saved").empty());
    screen.force_repaint();
    EXPECT_EQ(screen.update(rows_with("B"), "saved").find("\x1b[2J"), 0u);
}

TEST(TerminalScreen, CellsAreCutToTheWidthAndOddBytesShowAsAPlaceholder)
{
    play::TerminalScreen ascii(false), utf8(true);
    // The literals are split because b and c are hex digits and would otherwise join the escape
    // before them.
    EXPECT_EQ(ascii.cell_text("a\x1b" "b\x7f" "c\n"), "a?b?c?" + std::string(24, ' '));
    // The placeholder is three bytes but fills one cell, so 29 spaces follow, not 27.
    EXPECT_EQ(utf8.cell_text(std::string("\x80", 1)), "\xe2\x96\x92" + std::string(29, ' '));
    EXPECT_EQ(ascii.cell_text(std::string(40, 'x')), std::string(30, 'x'));
}

TEST(TerminalScreen, ATerminalTooSmallGetsOneLineUntilItGrows)
{
    play::TerminalScreen ascii(false), utf8(true);
    ascii.set_size(20, 10);
    utf8.set_size(80, 23);  // wide enough, one line short
    EXPECT_EQ(ascii.update(rows_with(" Kestrin"), ""), "\x1b[2J\x1b[Hterminal too small: needs 67x24");
    EXPECT_EQ(utf8.update(rows_with(" Kestrin"), ""), "\x1b[2J\x1b[Hterminal too small: needs 67\xc3\x97" "24");
    EXPECT_TRUE(ascii.update(rows_with(" Kestrin"), "").empty());  // said once
    EXPECT_TRUE(ascii.update(rows_with(" changed"), "").empty());
    ascii.set_size(67, 24);
    // These rows were already passed in the call before, so it is the new size that brings the
    // redraw.
    const std::string grown = ascii.update(rows_with(" changed"), "");
    EXPECT_EQ(grown.find("\x1b[2J\x1b[H|"), 0u);  // the whole screen, from a clear one
    EXPECT_NE(grown.find("| changed"), std::string::npos);
}

// The width counts bytes: two of the two-byte characters need 4, so at width 3 each gets its own
// line. Width 0 means no wrapping, and an empty text gives no lines at all.
TEST(WrapWords, BreaksAtSpacesAndInsideOnlyAWordLongerThanALine)
{
    using Lines = std::vector<std::string>;
    struct Case {
        std::string text;
        int width;
        Lines lines;
    } cases[] = {
        {"a bb ccc dddd", 6, {"a bb", "ccc", "dddd"}},
        {"abc def", 7, {"abc def"}},             // an exact fit
        {"abc def", 3, {"abc", "def"}},          // the space at the break goes
        {"abcdefgh ij", 3, {"abc", "def", "gh", "ij"}},
        {"\xc3\xa9\xc3\xa9\xc3\xa9", 3, {"\xc3\xa9", "\xc3\xa9", "\xc3\xa9"}},  // never inside a character
        {"no width", 0, {"no width"}},
        {"", 10, {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(play::wrap_words(c.text, c.width), c.lines) << c.text << " at " << c.width;
}

// The message under the screen: wrapped to the width, as many lines as the
// terminal has under the screen, the rest cut.
TEST(TerminalScreen, AMessageIsWrappedUnderTheScreenAsFarAsTheLinesGo)
{
    std::string status;
    for (int i = 0; status.size() < 300; ++i)
        status += (i ? " " : "") + std::string("word") + std::to_string(i);
    struct Case {
        int columns, lines;
        size_t shown_lines;
    } cases[] = {{67, 24, 4}, {67, 30, 5}, {100, 25, 4}, {0, 0, 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.columns) + "x" + std::to_string(c.lines));
        play::TerminalScreen screen(false);
        screen.set_size(c.columns, c.lines);
        const std::string out = screen.update(rows_with("A"), status);
        const std::vector<std::string> want = play::wrap_words(status, c.columns);
        ASSERT_GE(want.size(), c.shown_lines);
        const bool cut = c.shown_lines < want.size();
        std::string under = out.substr(out.find("word0"));
        for (size_t i = 0; i < c.shown_lines; ++i) {
            const std::string line = under.substr(0, under.find_first_of("\r\x1b"));
            if (cut && i + 1 == c.shown_lines) {
                // The last line it has room for says that it goes on, within the width.
                ASSERT_GE(line.size(), 3u);
                EXPECT_EQ(line.substr(line.size() - 3), "...") << line;
                EXPECT_LE(line.size(), (size_t)c.columns) << line;
                EXPECT_EQ(want[i].find(line.substr(0, line.size() - 3)), 0u) << line;
            } else {
                EXPECT_EQ(line, want[i]) << under;
            }
            under = under.substr(std::min(under.size(), under.find("\r\n") + 2));
        }
        if (cut) {
            EXPECT_EQ(out.find(want[c.shown_lines]), std::string::npos);
        }
    }
}

// At the smallest size a message longer than its four lines shows that it
// goes on, never cut silently: "..." in ASCII, an ellipsis in UTF-8.
TEST(TerminalScreen, AMessageLongerThanItsLinesSaysItGoesOn)
{
    const std::string full(67, 'x');
    const std::string status = full + " " + full + " " + full + " " + full + " hidden";
    for (const bool utf8 : {false, true}) {
        play::TerminalScreen screen(utf8);
        screen.set_size(67, 24);
        const std::string out = screen.update(rows_with("A"), status);
        const std::string more = utf8 ? "\xe2\x80\xa6" : "...";
        const std::string last = std::string(utf8 ? 66 : 64, 'x') + more;
        EXPECT_NE(out.find("\r\n" + full + "\r\n" + full + "\r\n" + full + "\r\n" + last), std::string::npos) << out;
        EXPECT_EQ(out.find("hidden"), std::string::npos);
    }
}

// A message line that fills the width leaves the cursor on its last cell,
// where clearing to the line's end would erase it.
TEST(TerminalScreen, ALineThatFillsTheWidthIsNotCleared)
{
    play::TerminalScreen screen(false);
    screen.set_size(67, 24);
    const std::string full(67, 'x');
    // The space at the break is dropped, leaving a full line of 67 and a short one, which is still
    // cleared to its end.
    const std::string out = screen.update(rows_with("A"), full + " y");
    EXPECT_NE(out.find(full + "\r\ny\x1b[K"), std::string::npos);
}

}  // namespace
