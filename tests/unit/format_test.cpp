// The project's iprintf: the conversions the program uses, with their flags
// and widths, checked on the screen it writes to; and the formatter alone,
// for what the screen cannot show.
#include <climits>
#include <cstdarg>
#include <cstdio>

#include "format.h"
#include "harness.h"

namespace kt {
namespace {

class FormatTest : public HostTest {
protected:
    void SetUp() override
    {
        consoleDemoInit();
    }
    // What one call leaves on a fresh screen's first row, trailing blanks cut.
    template <typename... Args>
    static std::string print(const char *format, Args... args)
    {
        consoleDemoInit();
        returned = iprintf(format, args...);
        std::string row = host::screen()[0];
        row.erase(row.find_last_not_of(' ') + 1);
        return row;
    }
    static int returned;
};
int FormatTest::returned;

TEST_F(FormatTest, SignedConversions)
{
    struct Case {
        const char *format;
        int value;
        const char *shown;
    };
    const Case cases[] = {
        {"%d", 0, "0"},          {"%d", 7, "7"},           {"%d", -7, "-7"},
        {"%d", 123, "123"},      {"%d", -123, "-123"},     {"%d", INT_MAX, "2147483647"},
        {"%d", INT_MIN, "-2147483648"},
        {"%02d", 0, "00"},       {"%02d", 7, "07"},        {"%02d", 59, "59"},
        {"%02d", 100, "100"},    {"%02d", -5, "-5"},       {"%03d", -5, "-05"},
        {"% 2d", 0, " 0"},       {"% 2d", 3, " 3"},        {"% 2d", 12, " 12"},
        {"% 2d", 123, " 123"},   {"% 2d", -3, "-3"},       {"% 2d", -12, "-12"},
        {"%5d", -42, "  -42"},   {"[%4d]", 7, "[   7]"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(print(c.format, c.value), c.shown) << c.format << " with " << c.value;
        EXPECT_EQ(returned, (int)std::string(c.shown).size()) << c.format << " with " << c.value;
    }
}

TEST_F(FormatTest, UnsignedConversions)
{
    struct Case {
        const char *format;
        unsigned value;
        const char *shown;
    };
    const Case cases[] = {
        {"%u", 0u, "0"},         {"%u", 1u, "1"},          {"%u", 2023u, "2023"},
        {"%u", 2099u, "2099"},   {"%u", UINT_MAX, "4294967295"},
        {"%02u", 0u, "00"},      {"%02u", 5u, "05"},       {"%02u", 31u, "31"},
        {"%02u", 123u, "123"},   {"%x", 0xA5u, "a5"},      {"%x", 0u, "0"},
        {"%04x", 0x3Fu, "003f"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(print(c.format, c.value), c.shown) << c.format << " with " << c.value;
        EXPECT_EQ(returned, (int)std::string(c.shown).size()) << c.format << " with " << c.value;
    }
}

TEST_F(FormatTest, StringsCharactersAndPercent)
{
    EXPECT_EQ(print("%s", "POKEMON EMER"), "POKEMON EMER");
    EXPECT_EQ(print("[%s]", ""), "[]");
    EXPECT_EQ(print("   %s!", "AB"), "   AB!");
    EXPECT_EQ(print("%c%c", 'O', 'K'), "OK");
    EXPECT_EQ(print("100%%"), "100%");
    EXPECT_EQ(returned, 4);
}

// The program's own lines, several conversions in one call.
TEST_F(FormatTest, TheProgramsFormats)
{
    EXPECT_EQ(print("   %02u/%02u/%u  wkday: % 2d", 5u, 7u, 2023u, 3), "   05/07/2023  wkday:  3");
    EXPECT_EQ(print("   %02d:%02d:%02d", 12, 0, 9), "   12:00:09");
    EXPECT_EQ(print("  %02d / %02d / 20%02d  wkd: %d", 1, 12, 0, 6), "  01 / 12 / 2000  wkd: 6");
    EXPECT_EQ(print(" Power: %u  12/24: %u  IntAE: %u", 1u, 0u, 1u), " Power: 1  12/24: 0  IntAE: 1");
}

// Fields wider than the formatter's own buffer, and conversions it does not
// know, against the C library where it has an answer.
TEST_F(FormatTest, WideFieldsAndUnknownConversions)
{
    struct Case {
        const char *format;
        int value;
        const char *shown;  // null: as the C library prints it
    };
    const Case cases[] = {
        {"%28d", -42, nullptr},  {"%028d", -42, nullptr}, {"%028d", 42, nullptr},
        {"%27u", 7, nullptr},    {"%026x", 0xbeef, nullptr},
        {"%q", 1, "%q"},         {"a%5qb", 1, "a%5qb"},
        {"%0000000000000000000000000005q", 1, "%0000000000000000000000000005q"},
    };
    for (const Case &c : cases) {
        char expected[64];
        if (!c.shown)
            std::snprintf(expected, sizeof expected, c.format, c.value);
        const std::string want = c.shown ? c.shown : expected;
        EXPECT_EQ(print(c.format, c.value), want) << c.format;
        EXPECT_EQ(returned, (int)want.size()) << c.format;
    }
    EXPECT_EQ(print("[%25s]", "ab"), "[" + std::string(23, ' ') + "ab]");
}

// Against the C library, over a range of values, for each conversion the
// program uses.
TEST_F(FormatTest, AgreesWithTheCLibrary)
{
    for (const char *format : {"%d", "%02d", "% 2d", "%u", "%02u"}) {
        const bool is_unsigned = format[std::string(format).size() - 1] == 'u';
        for (int v = -1200; v <= 1200; v += 7) {
            char expected[32];
            std::string shown;
            if (is_unsigned) {
                std::snprintf(expected, sizeof expected, format, (unsigned)v);
                shown = print(format, (unsigned)v);
            } else {
                std::snprintf(expected, sizeof expected, format, v);
                shown = print(format, v);
            }
            ASSERT_EQ(shown, expected) << format << " with " << v;
        }
    }
}

// Output is unbuffered: each call's text stands on the screen when it returns,
// and the next call goes on from where it stopped.
TEST_F(FormatTest, EachCallIsOnTheScreenAtOnce)
{
    iprintf("ab");
    EXPECT_EQ(host::screen()[0].substr(0, 3), "ab ");
    iprintf("%d", 5);
    EXPECT_EQ(host::screen()[0].substr(0, 4), "ab5 ");
}

// ---- the formatter alone ----

// One conversion as the formatter makes it, and the argument after it.
struct Made {
    std::string text;  // the padding it held back, then the field
    int spec_len;      // bytes of the format it took, from the '%'
    int after;         // the argument that followed the conversion's own
};

Made make_from(const char *conversion, ...)
{
    FormatContext context;
    va_start(context.args, conversion);
    const char *next;
    const char *field = format_field(conversion + 1, &next, context);
    Made made;
    if (!field) {
        if (context.lead)
            made.text += context.lead;
        made.text.append((size_t)context.pad_count, context.pad);
        field = context.held;
    }
    made.text += field;
    made.spec_len = (int)(next - conversion);
    made.after = va_arg(context.args, int);
    va_end(context.args);
    return made;
}

const int AFTER = 0x5A5A;

// Each conversion takes its own argument and no other, and ends where its
// letter does: a print of several fields reads the wrong values otherwise.
// A %c of NUL makes a byte that is drawn, not one that ends the field.
TEST(FormatField, TakesItsOwnArgumentAndEndsAtItsLetter)
{
    struct Case {
        const char *what;
        Made made;
        const char *text;
        int spec_len;
    };
    const Case cases[] = {
        {"%02d of 7, the short way", make_from("%02d", 7, AFTER), "07", 4},
        {"%02d of 100, past the short way", make_from("%02d", 100, AFTER), "100", 4},
        {"%02u of 4000000000", make_from("%02u", 4000000000u, AFTER), "4000000000", 4},
        {"% 2d of -3", make_from("% 2d", -3, AFTER), "-3", 4},
        {"%x", make_from("%x", 0xbeefu, AFTER), "beef", 2},
        {"%s", make_from("%s", "AB", AFTER), "AB", 2},
        {"%c of NUL", make_from("%c", 0, AFTER), "\x7f", 2},
        {"%% takes no argument", make_from("%%", AFTER), "%", 2},
        {"an unknown conversion takes none", make_from("%5q", AFTER), "%5q", 3},
        {"a '%' that ends the format stops at its NUL", make_from("%", AFTER), "%", 1},
        {"a field wider than the buffer", make_from("%028d", -42, AFTER), "-000000000000000000000000042", 5},
        {"a string wider than the buffer", make_from("%26s", "ab", AFTER), "                        ab", 4},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.made.text, c.text) << c.what;
        EXPECT_EQ(c.made.spec_len, c.spec_len) << c.what;
        EXPECT_EQ(c.made.after, AFTER) << c.what;
    }
}

}  // namespace
}  // namespace kt
