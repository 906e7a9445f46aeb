#include <gtest/gtest.h>

#include "keys.h"
#include "terminal.h"

namespace {

std::array<std::string, play::SCREEN_ROWS> rows_with(const std::string &row1)
{
    std::array<std::string, play::SCREEN_ROWS> rows;
    rows[1] = row1;
    return rows;
}

TEST(TerminalScreen, DrawsABorderedScreenWithTheKeyHelp)
{
    play::TerminalScreen screen(false);
    const std::string out = screen.update(rows_with(" Kestrin"), "");
    const std::string rule = "+" + std::string(30, '-') + "+";
    EXPECT_EQ(out.find("\x1b[2J\x1b[H"), 0u);  // the first draw clears
    EXPECT_NE(out.find(rule + "\x1b[K\r\n|" + std::string(30, ' ') + "|"), std::string::npos);
    EXPECT_NE(out.find("| Kestrin" + std::string(22, ' ') + "|"), std::string::npos);
    EXPECT_NE(out.find(play::KEY_HELP), std::string::npos);
    // 22 lines of box, then the help and the status line.
    size_t lines = 0;
    for (size_t p = 0; (p = out.find("\r\n", p)) != std::string::npos; p += 2)
        ++lines;
    EXPECT_EQ(lines, 23u);
}

TEST(TerminalScreen, RedrawsOnlyWhenSomethingChanged)
{
    play::TerminalScreen screen(false);
    EXPECT_FALSE(screen.update(rows_with("A"), "").empty());
    EXPECT_TRUE(screen.update(rows_with("A"), "").empty());
    const std::string changed = screen.update(rows_with("B"), "");
    EXPECT_EQ(changed.find("\x1b[H"), 0u);  // home, no clear: no flicker
    EXPECT_EQ(changed.find("\x1b[2J"), std::string::npos);
    EXPECT_FALSE(screen.update(rows_with("B"), "saved").empty());
    EXPECT_TRUE(screen.update(rows_with("B"), "saved").empty());
    screen.force_repaint();
    EXPECT_EQ(screen.update(rows_with("B"), "saved").find("\x1b[2J"), 0u);
}

TEST(TerminalScreen, CellsAreCutToTheWidthAndOddBytesShowAsAPlaceholder)
{
    play::TerminalScreen ascii(false), utf8(true);
    EXPECT_EQ(ascii.cell_text("a\x1b" "b\x7f" "c\n"), "a?b?c?" + std::string(24, ' '));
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
    const std::string grown = ascii.update(rows_with(" changed"), "");
    EXPECT_EQ(grown.find("\x1b[2J\x1b[H+"), 0u);  // the whole screen, from a clear one
    EXPECT_NE(grown.find("| changed"), std::string::npos);
}

TEST(TerminalScreen, ALongStatusWrapsOntoTheLinesBelowAndIsCutWhereTheyEnd)
{
    const std::string status(200, 's');
    struct Case {
        int columns, lines;
        size_t shown;
    } cases[] = {{67, 24, 66}, {67, 25, 67 * 2 - 1}, {100, 30, 200}, {0, 0, 200}};  // the last cell stays free
    for (const Case &c : cases) {
        play::TerminalScreen screen(false);
        screen.set_size(c.columns, c.lines);
        const std::string out = screen.update(rows_with("A"), status);
        const size_t at = out.find("ssss");
        ASSERT_NE(at, std::string::npos);
        EXPECT_EQ(out.find_first_not_of('s', at) - at, c.shown) << c.columns << "x" << c.lines;
    }
}

}  // namespace
