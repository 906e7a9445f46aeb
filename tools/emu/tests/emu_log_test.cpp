// The filter on mGBA's messages, on a log of its own written to memory.
#include "emu_log.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// mGBA's level bits, as far as the filter sees them.
constexpr int FATAL = 0x01, ERROR = 0x02, WARN = 0x04, DEBUG = 0x10;
constexpr int CPU = 3, GBA_IO = 7;

// mGBA passes its formats as literals: a kind is the format's address, so
// these are the "same message" and a copy of one's text is another.
const char JUMPED[] = "Jumped to invalid address: %08X";
const char BAD_READ[] = "Bad memory Load32: 0x%08X";
const char JUMPED_COPY[] = "Jumped to invalid address: %08X";

class Log {
public:
    explicit Log(int levels)
    {
        log_.out = open_memstream(&text_, &size_);
        log_.levels = levels;
    }
    ~Log()
    {
        std::fclose(log_.out);
        std::free(text_);
    }
    void message(int level, int category, const char *format, ...)
    {
        va_list args;
        va_start(args, format);
        emu_log_message(&log_, level, category, category == CPU ? "CPU" : "GBA I/O", format, args);
        va_end(args);
    }
    void end() { emu_log_print_repeats(&log_); }
    std::string text()
    {
        std::fflush(log_.out);
        return std::string(text_, size_);
    }

private:
    struct emu_log log_ = {};
    char *text_ = nullptr;
    size_t size_ = 0;
};

// The first of each kind as it came, with its arguments; the repeats,
// interleaved with other kinds, counted for their own kind and shown once at
// the end.
TEST(EmuLog, FirstOfEachKindPrintedAndTheRepeatsCounted)
{
    Log log(FATAL | ERROR | WARN);
    log.message(ERROR, CPU, JUMPED, 0x10000000u);
    log.message(ERROR, CPU, JUMPED, 0x10000004u);
    log.message(WARN, GBA_IO, BAD_READ, 0x0E000000u);
    log.message(ERROR, CPU, JUMPED, 0x10000008u);
    log.message(ERROR, GBA_IO, JUMPED, 0x10000000u);  // the same format in another category
    log.message(ERROR, CPU, JUMPED_COPY, 0x2u);       // the same text at another address
    EXPECT_EQ(log.text(),
              "mgba CPU: Jumped to invalid address: 10000000\n"
              "mgba GBA I/O: Bad memory Load32: 0x0E000000\n"
              "mgba GBA I/O: Jumped to invalid address: 10000000\n"
              "mgba CPU: Jumped to invalid address: 00000002\n");
    log.end();
    // Only the kind that repeated has a count.
    EXPECT_EQ(log.text().substr(log.text().find("00000002\n") + 9),
              "mgba CPU: \"Jumped to invalid address: %08X\" 2 more times\n");
}

// A level not asked for is neither printed nor counted, and does not take
// the kind: the first message of it at a level asked for is printed.
TEST(EmuLog, LevelsNotAskedForAreDroppedUncounted)
{
    Log log(FATAL);
    log.message(ERROR, CPU, JUMPED, 1u);
    log.message(DEBUG, CPU, BAD_READ, 2u);
    log.message(WARN, CPU, JUMPED, 3u);
    EXPECT_EQ(log.text(), "");
    log.message(FATAL, CPU, JUMPED, 4u);
    log.end();
    EXPECT_EQ(log.text(), "mgba CPU: Jumped to invalid address: 00000004\n");
}

// Kinds past the table's room are printed every time rather than lost; the
// ones in it are still counted.
TEST(EmuLog, KindsPastTheTableArePrintedEachTime)
{
    static char formats[EMU_LOG_KINDS + 1][16];
    for (int i = 0; i <= EMU_LOG_KINDS; ++i)
        std::snprintf(formats[i], sizeof formats[i], "kind %d", i);
    Log log(ERROR);
    for (int round = 0; round < 2; ++round)
        for (int i = 0; i <= EMU_LOG_KINDS; ++i)
            log.message(ERROR, CPU, formats[i]);
    log.end();
    const std::string text = log.text();
    const std::string last = "mgba CPU: kind " + std::to_string(EMU_LOG_KINDS) + "\n";
    const size_t first_at = text.find(last);
    ASSERT_NE(first_at, std::string::npos) << text;
    EXPECT_NE(text.find(last, first_at + 1), std::string::npos) << "the second of a kind past the table";
    EXPECT_EQ(text.find("mgba CPU: kind 0\n", text.find("mgba CPU: kind 0\n") + 1), std::string::npos);
    EXPECT_NE(text.find("mgba CPU: \"kind 0\" 1 more times\n"), std::string::npos) << text;
    EXPECT_NE(text.find("mgba CPU: \"kind " + std::to_string(EMU_LOG_KINDS - 1) + "\" 1 more times\n"),
              std::string::npos);
    EXPECT_EQ(text.find("\"kind " + std::to_string(EMU_LOG_KINDS) + "\""), std::string::npos);
}

}  // namespace
