// The text console's cells: wrap, scroll, clear, line feeds, the placeholder
// glyph, through iprintf on the host's tile map.
#include "console_core.h"
#include "harness.h"

namespace kt {
namespace {

class ConsoleTest : public HostTest {
protected:
    void SetUp() override
    {
        consoleDemoInit();
    }
    static std::string row(int r) { return host::screen()[(size_t)r]; }
    static std::string padded(const std::string &s) { return s + std::string(CONSOLE_WIDTH - s.size(), ' '); }
};

const std::string P(1, host::PLACEHOLDER);

TEST_F(ConsoleTest, StartsBlankWithTheCursorHome)
{
    iprintf("x");
    consoleDemoInit();
    for (const std::string &r : host::screen())
        EXPECT_EQ(r, std::string(CONSOLE_WIDTH, ' '));
    EXPECT_EQ(console_row(), 0);
    EXPECT_EQ(console_col(), 0);
}

// A character written when 30 stand on the row first moves to the next row.
TEST_F(ConsoleTest, WrapsAtThirtyColumns)
{
    const std::string thirty(30, 'a');
    iprintf("%s", thirty.c_str());
    EXPECT_EQ(row(0), thirty);
    EXPECT_EQ(console_row(), 0) << "a full row does not move the cursor on by itself";
    EXPECT_EQ(console_col(), 30);
    iprintf("b");
    EXPECT_EQ(row(1), padded("b"));
    EXPECT_EQ(console_row(), 1);
    EXPECT_EQ(console_col(), 1);
}

TEST_F(ConsoleTest, LineFeedAfterAFullRowMovesOneRowOnly)
{
    iprintf("%s\nnext", std::string(30, 'a').c_str());
    EXPECT_EQ(row(1), padded("next"));
    EXPECT_EQ(row(2), padded(""));
}

TEST_F(ConsoleTest, LongTextWrapsOverSeveralRows)
{
    std::string text;
    for (int i = 0; i < 65; ++i)
        text += (char)('A' + i % 26);
    iprintf("%s", text.c_str());
    EXPECT_EQ(row(0), text.substr(0, 30));
    EXPECT_EQ(row(1), text.substr(30, 30));
    EXPECT_EQ(row(2), padded(text.substr(60)));
}

// Moving below row 19 scrolls everything up one row; the new bottom row is blank.
TEST_F(ConsoleTest, ScrollsBelowTheLastRow)
{
    for (int r = 0; r < 20; ++r)
        iprintf(r ? "\nrow %d" : "row %d", r);
    EXPECT_EQ(row(0), padded("row 0"));
    EXPECT_EQ(row(19), padded("row 19"));
    iprintf("\nlast");
    EXPECT_EQ(row(0), padded("row 1"));
    EXPECT_EQ(row(18), padded("row 19"));
    EXPECT_EQ(row(19), padded("last"));
    EXPECT_EQ(console_row(), 19);
}

// Many scrolls in a row: each row that comes in is blank, whatever it held
// when it last showed, and the rows keep their order.
TEST_F(ConsoleTest, ScrollsManyTimes)
{
    const std::string full(CONSOLE_WIDTH, '#');
    for (int r = 0; r < 40; ++r)
        iprintf("%s\n", full.c_str());
    for (int n = 0; n < 70; ++n)
        iprintf(n ? "\nrow %d" : "row %d", n);
    for (int r = 0; r < CONSOLE_HEIGHT; ++r)
        EXPECT_EQ(row(r), padded("row " + std::to_string(70 - CONSOLE_HEIGHT + r))) << "row " << r;
    iprintf("\n\n");
    EXPECT_EQ(row(CONSOLE_HEIGHT - 3), padded("row 69"));
    EXPECT_EQ(row(CONSOLE_HEIGHT - 2), std::string(CONSOLE_WIDTH, ' '));
    EXPECT_EQ(row(CONSOLE_HEIGHT - 1), std::string(CONSOLE_WIDTH, ' '));
}

TEST_F(ConsoleTest, WrapOnTheLastRowScrollsToo)
{
    for (int r = 0; r < 19; ++r)
        iprintf("\n");
    iprintf("%s", std::string(31, 'z').c_str());
    EXPECT_EQ(row(18), std::string(30, 'z'));
    EXPECT_EQ(row(19), padded("z"));
}

// Line feed and the bytes 11, 12 and 13 all go to column 0 of the next row.
TEST_F(ConsoleTest, LineFeedBytes)
{
    for (char c : {'\n', '\v', '\f', '\r'}) {
        consoleDemoInit();
        const char text[] = {'a', 'b', c, 'c', 'd', 0};
        iprintf(text);
        EXPECT_EQ(row(0), padded("ab")) << "byte " << (int)c;
        EXPECT_EQ(row(1), padded("cd")) << "byte " << (int)c;
    }
}

// The same bytes from a %s argument act the same way.
TEST_F(ConsoleTest, LineFeedBytesFromAnArgument)
{
    iprintf("%s", "ab\rcd\x0b" "ef");
    EXPECT_EQ(row(0), padded("ab"));
    EXPECT_EQ(row(1), padded("cd"));
    EXPECT_EQ(row(2), padded("ef"));
}

TEST_F(ConsoleTest, ClearBlanksAndHomes)
{
    iprintf("one\ntwo\nthree");
    iprintf("\x1b[2J");
    for (const std::string &r : host::screen())
        EXPECT_EQ(r, std::string(CONSOLE_WIDTH, ' '));
    iprintf("x");
    EXPECT_EQ(row(0), padded("x"));
}

// A clear blanks every cell that text reached: full rows, wrapped rows, and
// rows that moved up in a scroll.
TEST_F(ConsoleTest, ClearBlanksEveryCellWritten)
{
    const std::string full(CONSOLE_WIDTH, '#');
    for (int r = 0; r < CONSOLE_HEIGHT + 3; ++r)
        iprintf("%s\n", full.c_str());
    iprintf("%s%s", full.c_str(), "wrapped");
    iprintf("\x1b[2J");
    for (const std::string &r : host::screen())
        EXPECT_EQ(r, std::string(CONSOLE_WIDTH, ' '));
    // And again after a screen of short rows over the long ones.
    for (int r = 0; r < CONSOLE_HEIGHT; ++r)
        iprintf(r ? "\n%s" : "%s", full.c_str());
    iprintf("\x1b[2J");
    for (int r = 0; r < CONSOLE_HEIGHT; ++r)
        iprintf(r ? "\nx" : "x");
    iprintf("\x1b[2Jy");
    EXPECT_EQ(row(0), padded("y"));
    for (int r = 1; r < CONSOLE_HEIGHT; ++r)
        EXPECT_EQ(row(r), std::string(CONSOLE_WIDTH, ' ')) << "row " << r;
}

TEST_F(ConsoleTest, ClearInTheMiddleOfAFormat)
{
    iprintf("abc\x1b[2Jdef");
    EXPECT_EQ(row(0), padded("def"));
}

// Every byte that is neither printable ASCII nor a line feed shows as the
// one placeholder glyph, and takes one cell.
TEST_F(ConsoleTest, PlaceholderForOtherBytes)
{
    for (int b : {0x01, 0x08, 0x09, 0x0E, 0x1F, 0x7F, 0x80, 0xA9, 0xFF}) {
        consoleDemoInit();
        const char text[] = {'a', (char)b, 'b', 0};
        iprintf("%s", text);
        EXPECT_EQ(row(0), padded("a" + P + "b")) << "byte 0x" << std::hex << b;
    }
    consoleDemoInit();
    iprintf("%s", " ~");
    EXPECT_EQ(row(0), padded(" ~")) << "0x20 and 0x7E are printable";
}

// Each byte has its own glyph: every printable byte shows as itself, every
// other byte but the line feeds as the placeholder.
TEST_F(ConsoleTest, EveryByteShowsItsGlyph)
{
    for (int b = 1; b < 256; ++b) {
        if (b >= '\n' && b <= '\r')
            continue;
        consoleDemoInit();
        const char text[] = {(char)b, 0};
        iprintf("%s", text);
        const char shown = b >= 0x20 && b <= 0x7E ? (char)b : host::PLACEHOLDER;
        EXPECT_EQ(row(0)[0], shown) << "byte 0x" << std::hex << b;
    }
}

// An ESC that does not begin "\x1b[2J" is drawn, and so are the bytes that
// followed it.
TEST_F(ConsoleTest, LoneEscapeIsDrawn)
{
    struct Case {
        const char *format;
        int row;  // after "keep" on row 0
        std::string shown;
    };
    const Case cases[] = {
        {"a\x1bz", 1, "a" + P + "z"},
        {"\x1b[2K", 1, P + "[2K"},
        {"\x1b[3J", 1, P + "[3J"},
        {"\x1b[\n", 1, P + "["},
        {"\x1b\x1b[2Jx", 0, "x"},  // the second ESC begins a clear
    };
    for (const Case &c : cases) {
        consoleDemoInit();
        iprintf("keep\n");
        iprintf(c.format);
        EXPECT_EQ(row(c.row), padded(c.shown)) << ::testing::PrintToString(std::string(c.format));
    }
}

// Bytes from an argument are text: ESC from a %s never clears the screen.
TEST_F(ConsoleTest, EscapeFromAnArgumentNeverClears)
{
    iprintf("keep\n");
    iprintf("%s", "\x1b[2J");
    EXPECT_EQ(row(0), padded("keep"));
    EXPECT_EQ(row(1), padded(P + "[2J"));
    // Nor does an ESC in the format completed by the argument.
    iprintf("\n\x1b%s", "[2J");
    EXPECT_EQ(row(0), padded("keep"));
    EXPECT_EQ(row(2), padded(P + "[2J"));
}

// Each call is on the screen when it returns, so a format that ends in the
// middle of a clear sequence shows what it has, and the next call cannot
// complete the sequence.
TEST_F(ConsoleTest, ClearSequenceSplitOverCallsIsText)
{
    iprintf("keep\n");
    iprintf("a\x1b");
    EXPECT_EQ(row(1), padded("a" + P));
    iprintf("[2");
    iprintf("J");
    EXPECT_EQ(row(0), padded("keep"));
    EXPECT_EQ(row(1), padded("a" + P + "[2J"));
}

}  // namespace
}  // namespace kt
