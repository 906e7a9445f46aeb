// The DS clock's reading on the ARM9 (platform/common/ds_clock.h): the
// ARM7's words make a reading only when all eight came in order, and what
// they carry, status 1 and the seven BCD bytes as the chip sends them,
// becomes a binary record only when it is a date and time; anything else,
// garbage from the wire or a clock that lost power, is refused whole.
#include <gtest/gtest.h>

#include <array>
#include <algorithm>
#include <string>
#include <vector>

#include "ds_clock.h"

namespace {

using Raw = std::array<u8, DS_CLOCK_RAW_LEN>;
using Record = std::array<u8, DS_CLOCK_DATETIME_LEN>;

const u8 H24 = DS_CLOCK_STATUS_24H;
const u8 H12 = 0;

struct Case {
    const char *what;
    Raw raw;
    bool readable;
    Record record;  // year, month, day, weekday, hour, minute, second
};

// Status, then year, month, day, weekday, hour, minute, second.
const Case CASES[] = {
    // 24-hour mode; the chip sets PM itself from 12 on (DeSmuME: 0x63 for 23).
    {"24h midnight", {H24, 0x00, 0x01, 0x01, 0x06, 0x00, 0x00, 0x00}, true, {0, 1, 1, 6, 0, 0, 0}},
    {"24h 23:59:59 with PM", {H24, 0x27, 0x01, 0x03, 0x00, 0x63, 0x59, 0x59}, true, {27, 1, 3, 0, 23, 59, 59}},
    {"24h 12:00 with PM", {H24, 0x99, 0x12, 0x31, 0x05, 0x52, 0x00, 0x00}, true, {99, 12, 31, 5, 12, 0, 0}},
    {"24h 13 without PM", {H24, 0x24, 0x02, 0x29, 0x04, 0x13, 0x05, 0x09}, true, {24, 2, 29, 4, 13, 5, 9}},
    {"24h other status bits", {H24 | 0x0D, 0x10, 0x10, 0x10, 0x03, 0x10, 0x10, 0x10}, true,
     {10, 10, 10, 3, 10, 10, 10}},
    // 12-hour mode: 12 o'clock reads 00, PM in bit 6.
    {"12h 00 AM is midnight", {H12, 0x01, 0x06, 0x15, 0x01, 0x00, 0x30, 0x00}, true, {1, 6, 15, 1, 0, 30, 0}},
    {"12h 00 PM is noon", {H12, 0x01, 0x06, 0x15, 0x01, 0x40, 0x30, 0x00}, true, {1, 6, 15, 1, 12, 30, 0}},
    {"12h 09 PM", {H12, 0x01, 0x06, 0x15, 0x01, 0x49, 0x30, 0x00}, true, {1, 6, 15, 1, 21, 30, 0}},
    {"12h 11 PM", {H12, 0x01, 0x06, 0x15, 0x01, 0x51, 0x59, 0x00}, true, {1, 6, 15, 1, 23, 59, 0}},
    {"12h 11 AM", {H12, 0x01, 0x06, 0x15, 0x01, 0x11, 0x59, 0x00}, true, {1, 6, 15, 1, 11, 59, 0}},
    {"12h 12 is no 12-hour hour", {H12, 0x01, 0x06, 0x15, 0x01, 0x12, 0x00, 0x00}, false, {}},
    {"12h 12 PM neither", {H12, 0x01, 0x06, 0x15, 0x01, 0x52, 0x00, 0x00}, false, {}},
    // Bit 7 of the hour and bits 6-7 of the day are no digits.
    {"hour bit 7", {H24, 0x01, 0x06, 0x15, 0x01, 0x88, 0x00, 0x00}, true, {1, 6, 15, 1, 8, 0, 0}},
    {"day bits 6-7", {H24, 0x01, 0x06, 0xD5, 0x01, 0x08, 0x00, 0x00}, true, {1, 6, 15, 1, 8, 0, 0}},
    // The power flags: the date and time mean nothing.
    {"power low", {H24 | DS_CLOCK_STATUS_POWER_LOW, 0x27, 0x01, 0x03, 0x00, 0x10, 0x00, 0x00}, false, {}},
    {"power off", {H24 | DS_CLOCK_STATUS_POWER_OFF, 0x00, 0x01, 0x01, 0x06, 0x00, 0x00, 0x00}, false, {}},
    // Not BCD: a nibble above 9 in each field in turn.
    {"year A0", {H24, 0xA0, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00}, false, {}},
    {"year 0A", {H24, 0x0A, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00}, false, {}},
    {"month 0A", {H24, 0x00, 0x0A, 0x01, 0x00, 0x00, 0x00, 0x00}, false, {}},
    {"day 1F", {H24, 0x00, 0x01, 0x1F, 0x00, 0x00, 0x00, 0x00}, false, {}},
    {"hour 0B", {H24, 0x00, 0x01, 0x01, 0x00, 0x0B, 0x00, 0x00}, false, {}},
    {"minute 3C", {H24, 0x00, 0x01, 0x01, 0x00, 0x00, 0x3C, 0x00}, false, {}},
    {"second 0F", {H24, 0x00, 0x01, 0x01, 0x00, 0x00, 0x00, 0x0F}, false, {}},
    // BCD, but out of range.
    {"month 00", {H24, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00}, false, {}},
    {"month 13", {H24, 0x00, 0x13, 0x01, 0x00, 0x00, 0x00, 0x00}, false, {}},
    {"day 00", {H24, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00}, false, {}},
    {"day 32", {H24, 0x00, 0x01, 0x32, 0x00, 0x00, 0x00, 0x00}, false, {}},
    {"weekday 7", {H24, 0x00, 0x01, 0x01, 0x07, 0x00, 0x00, 0x00}, false, {}},
    {"hour 24", {H24, 0x00, 0x01, 0x01, 0x00, 0x24, 0x00, 0x00}, false, {}},
    {"minute 60", {H24, 0x00, 0x01, 0x01, 0x00, 0x00, 0x60, 0x00}, false, {}},
    {"second 60", {H24, 0x00, 0x01, 0x01, 0x00, 0x00, 0x00, 0x60}, false, {}},
    {"second bit 7", {H24, 0x00, 0x01, 0x01, 0x00, 0x00, 0x00, 0x80}, false, {}},
    // What no clock sends: an idle line of ones, or of zeros.
    {"all 0xFF", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, false, {}},
    {"all 0x00", {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, false, {}},
};

TEST(DsClockDecode, TableOfReadings)
{
    for (const Case &c : CASES) {
        SCOPED_TRACE(c.what);
        Record out;
        out.fill(0xEE);
        const bool readable = ds_clock_decode(c.raw.data(), out.data());
        EXPECT_EQ(readable, c.readable);
        if (c.readable) {
            EXPECT_EQ(out, c.record);
        } else {
            Record untouched;
            untouched.fill(0xEE);
            EXPECT_EQ(out, untouched) << "a refused reading must leave the record as it was";
        }
    }
}

// Every single byte value in every position of an otherwise good reading:
// what comes through is always a record whose fields are in range, so the
// ARM9 never holds a value it could not write back as BCD.
TEST(DsClockDecode, NoByteValueGetsThroughOutOfRange)
{
    const Raw good = {H24, 0x27, 0x01, 0x03, 0x00, 0x12, 0x34, 0x56};
    const u8 top[DS_CLOCK_DATETIME_LEN] = {99, 12, 31, 6, 23, 59, 59};
    const u8 bottom[DS_CLOCK_DATETIME_LEN] = {0, 1, 1, 0, 0, 0, 0};
    int accepted = 0;
    for (int position = 0; position < DS_CLOCK_RAW_LEN; ++position) {
        for (int value = 0; value < 256; ++value) {
            Raw raw = good;
            raw[position] = (u8)value;
            for (u8 status : {H24, H12}) {
                if (position != DS_CLOCK_RAW_STATUS)
                    raw[DS_CLOCK_RAW_STATUS] = status;
                Record out{};
                if (!ds_clock_decode(raw.data(), out.data()))
                    continue;
                ++accepted;
                for (int f = 0; f < DS_CLOCK_DATETIME_LEN; ++f) {
                    ASSERT_GE(out[f], bottom[f]) << "position " << position << " value " << value;
                    ASSERT_LE(out[f], top[f]) << "position " << position << " value " << value;
                }
            }
        }
    }
    EXPECT_GT(accepted, 0);
}

// Words as the ARM7 sends them, and as a FIFO may mangle them.
std::vector<u32> reading_words(const Raw &raw)
{
    std::vector<u32> words;
    for (int i = 0; i < DS_CLOCK_RAW_LEN; ++i)
        words.push_back(ds_clock_word((unsigned)i, raw[i]));
    return words;
}

TEST(DsClockWords, OnlyWholeReadingsInOrderCount)
{
    const Raw first = {H24, 0x27, 0x01, 0x03, 0x00, 0x12, 0x34, 0x56};
    const Raw second = {H24, 0x28, 0x02, 0x04, 0x01, 0x13, 0x35, 0x57};
    const std::vector<u32> a = reading_words(first), b = reading_words(second);
    auto join = [](std::initializer_list<std::vector<u32>> parts) {
        std::vector<u32> all;
        for (const auto &p : parts)
            all.insert(all.end(), p.begin(), p.end());
        return all;
    };
    auto head = [](const std::vector<u32> &w, int n) { return std::vector<u32>(w.begin(), w.begin() + n); };
    auto tail = [](const std::vector<u32> &w, int n) { return std::vector<u32>(w.begin() + n, w.end()); };
    std::vector<u32> swapped = a;
    std::swap(swapped[3], swapped[4]);
    std::vector<u32> untagged = a;
    untagged[5] = (untagged[5] & 0xFFFF) | 0x5A000000u;
    std::vector<u32> stray_high = a;
    stray_high[2] |= 0x00010000u;  // the tag's low byte is not zero
    std::vector<u32> index_past = a;
    index_past.push_back(ds_clock_word(8, 0x99));

    struct WordCase {
        const char *what;
        std::vector<u32> words;
        std::vector<Raw> readings;  // the readings completed, in order
    };
    const WordCase cases[] = {
        {"one whole reading", a, {first}},
        {"two in a row", join({a, b}), {first, second}},
        {"broken off, then a whole one", join({head(a, 5), b}), {second}},
        {"the rest of a reading without its start", join({tail(a, 3), b}), {second}},
        {"two words swapped", join({swapped, b}), {second}},
        {"a word without the tag", join({untagged, b}), {second}},
        {"a stray bit above the index", stray_high, {}},
        {"a word 8 after a whole reading", join({index_past, b}), {first, second}},
        {"a repeated word", join({head(a, 4), tail(a, 3)}), {}},
        {"nothing", {}, {}},
    };
    for (const WordCase &c : cases) {
        SCOPED_TRACE(c.what);
        DsClockWords words{};
        std::vector<Raw> completed;
        for (u32 w : c.words) {
            if (ds_clock_take_word(words, w)) {
                Raw raw;
                std::copy(std::begin(words.raw), std::end(words.raw), raw.begin());
                completed.push_back(raw);
            }
        }
        EXPECT_EQ(completed, c.readings);
    }
}

}  // namespace
