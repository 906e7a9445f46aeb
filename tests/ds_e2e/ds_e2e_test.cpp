// The DS image in DeSmuME: its start and bottom screens, START's information
// screen for the cartridge in slot 2, SELECT there, and an empty slot 2. One
// emulator start per journey (desmume_session.h); every wait is bounded.
#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <fstream>
#include <iostream>
#include <iterator>

#include "cart_rom.h"
#include "cart_title.h"
#include "desmume_session.h"
#include "screens.h"

namespace ds_e2e {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The host's time when the emulator starts: an afternoon hour (a 24-hour
// clock that kept the PM flag would show 61 for 21), a day above 12 (day
// and month cannot be swapped unseen).
constexpr int FAKE_YEAR = 2031, FAKE_MONTH = 5, FAKE_DAY = 17, FAKE_HOUR = 21, FAKE_MINUTE = 8, FAKE_SECOND = 7;

std::string fake_time()
{
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", FAKE_YEAR, FAKE_MONTH, FAKE_DAY, FAKE_HOUR,
                  FAKE_MINUTE, FAKE_SECOND);
    return text;
}

time_t seconds_of(int year, int month, int day, int hour, int minute, int second)
{
    std::tm tm{};
    tm.tm_year = year - 1900, tm.tm_mon = month - 1, tm.tm_mday = day;
    tm.tm_hour = hour, tm.tm_min = minute, tm.tm_sec = second;
    return timegm(&tm);
}

// A 12-character title: the whole of the header's title field.
const std::string SLOT2_TITLE = "POKEMON EMER";
// The port's halfword in the ROM: DeSmuME's slot 2 has no clock behind it,
// so the clock's reads give the ROM's bytes there.
constexpr uint16_t ROM_AT_PORT = 0x0000;

constexpr auto BOOT_DEADLINE = 20s;
constexpr auto SCREEN_DEADLINE = 10s;
constexpr auto PAD_DEADLINE = 5s;
// The bottom clock's seconds changing twice: a whole second of frames.
constexpr int FRAMES_RAN_SECONDS = 2;

std::vector<uint8_t> slot2_rom()
{
    return chip_model::make_rom(chip_model::make_title(SLOT2_TITLE), ROM_AT_PORT);
}

std::vector<uint8_t> image_bytes()
{
    std::ifstream in(DS_E2E_NDS_IMAGE, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The title row as the information screen shows the header's bytes: up to
// the first 0, a byte that is not printable as the placeholder.
std::string title_row(const std::vector<uint8_t> &bytes)
{
    std::string row = "   ";
    for (uint8_t b : bytes) {
        if (b == 0)
            break;
        row += b >= 0x20 && b <= 0x7E ? (char)b : screens::PLACEHOLDER;
    }
    return row;
}

// The faked clock's reading on the bottom screen, in seconds since 1970, if
// the rest of the bottom screen is the DS build's.
std::optional<time_t> clock_shown(const Screens &s)
{
    screens::Screen frame = s.bottom;
    frame[screens::DS_BOTTOM_CLOCK] = std::string(screens::SCREEN_COLUMNS, ' ');
    if (frame != screens::ds_bottom_screen(""))
        return std::nullopt;
    const auto fields = screens::read_ds_clock_line(s.bottom[screens::DS_BOTTOM_CLOCK]);
    if (!fields)
        return std::nullopt;
    const auto [year, month, day, hour, minute, second] = *fields;
    const time_t t = seconds_of(year, month, day, hour, minute, second);
    // timegm folds 31/02 into March: a date shown must be one.
    std::tm back{};
    gmtime_r(&t, &back);
    if (back.tm_mday != day || back.tm_mon != month - 1)
        return std::nullopt;
    return t;
}

std::string both(const Screens &s)
{
    return "top:\n" + screens::printable(s.top) + "bottom:\n" + screens::printable(s.bottom);
}

// A session started now, with when it started (the faked clock starts then).
struct Journey {
    Clock::time_point started = Clock::now();
    DesmumeSession ds;
    explicit Journey(std::optional<std::vector<uint8_t>> slot2)
        : ds(built_equipment(), Options{DS_E2E_NDS_IMAGE, std::move(slot2), fake_time()})
    {
    }
    // The faked clock's range: from its start to now, a second's slack.
    time_t earliest() const
    {
        return seconds_of(FAKE_YEAR, FAKE_MONTH, FAKE_DAY, FAKE_HOUR, FAKE_MINUTE, FAKE_SECOND);
    }
    time_t latest() const
    {
        return earliest() + std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - started).count() + 1;
    }
    // Boots to the start screen with the bottom screen's clock on; a failure
    // (and std::nullopt) if it does not.
    std::optional<Screens> boot()
    {
        Screens last;
        const auto booted = ds.wait_for(
            [](const Screens &s) { return s.top == screens::ds_start_screen() && clock_shown(s); },
            BOOT_DEADLINE, &last);
        if (!booted)
            ADD_FAILURE() << "no start screen:\n"
                          << screens::side_by_side(screens::ds_start_screen(), last.top) << "bottom:\n"
                          << screens::printable(last.bottom) << ds.log();
        return booted;
    }
    // Presses START and holds it until the top screen is `expected`.
    void start_to(const screens::Screen &expected)
    {
        Screens last;
        ds.press(Key::START);
        const bool shown = ds.wait_for([&](const Screens &s) { return s.top == expected; }, SCREEN_DEADLINE,
                                       &last)
                               .has_value();
        ds.release(Key::START);
        ASSERT_TRUE(shown) << screens::side_by_side(expected, last.top);
    }
    // Waits until the bottom clock shows a time `seconds` past `since`: the
    // DS platform redraws it each frame, so frames have run meanwhile.
    void frames_past(time_t since, int seconds)
    {
        Screens last;
        const auto later = ds.wait_for(
            [&](const Screens &s) {
                const auto t = clock_shown(s);
                return t && *t >= since + seconds;
            },
            SCREEN_DEADLINE, &last);
        ASSERT_TRUE(later) << "the bottom screen's clock stopped:\n" << both(last);
    }
};

TEST(DsImage, BootsToTheStartScreenWithTheDsClockBelowAndSelectActsThere)
{
    Journey j(slot2_rom());
    const auto boot = j.boot();
    ASSERT_TRUE(boot);
    const time_t shown = *clock_shown(*boot);
    EXPECT_GE(shown, j.earliest()) << both(*boot);
    EXPECT_LE(shown, j.latest()) << both(*boot);
    // The faked date and hour, as the DS build writes them (the seconds run).
    const std::string date_and_hour =
        screens::ds_clock_line(FAKE_YEAR, FAKE_MONTH, FAKE_DAY, FAKE_HOUR, FAKE_MINUTE, 0).substr(0, 21);
    EXPECT_EQ(date_and_hour, "   17/05/2031  21:08:");
    EXPECT_EQ(boot->bottom[screens::DS_BOTTOM_CLOCK].substr(0, 21), date_and_hour) << both(*boot);
    // Every frame draws the clock again: it moves on.
    j.frames_past(shown, FRAMES_RAN_SECONDS);

    // The virtual joystick's SELECT reaches the program: on the start screen
    // (before any reading) SELECT opens the editor, which finds no clock and
    // shows the information screen instead.
    j.ds.press(Key::SELECT);
    ASSERT_TRUE(j.ds.pad_events_taken(PAD_DEADLINE)) << "desmume-cli does not read the virtual joystick";
    Screens last;
    const auto info = j.ds.wait_for(
        [](const Screens &s) { return s.top == screens::no_clock_screen("   " + SLOT2_TITLE); }, SCREEN_DEADLINE,
        &last);
    j.ds.release(Key::SELECT);
    ASSERT_TRUE(info) << screens::side_by_side(screens::no_clock_screen("   " + SLOT2_TITLE), last.top);
}

TEST(DsImage, StartShowsTheSlotsTitleAndNoClockAndSelectThereChangesNothing)
{
    Journey j(slot2_rom());
    ASSERT_TRUE(j.boot());
    const screens::Screen info = screens::no_clock_screen("   " + SLOT2_TITLE);
    ASSERT_NO_FATAL_FAILURE(j.start_to(info));

    // SELECT pressed, then released: the emulator takes each event, frames
    // run after each (the bottom clock moves on), and no capture meanwhile
    // shows anything but the same screen. (That SELECT by the virtual
    // joystick reaches the program at all, the boot test shows, where it
    // acts.)
    for (const bool down : {true, false}) {
        const time_t before = *clock_shown(j.ds.capture());
        down ? j.ds.press(Key::SELECT) : j.ds.release(Key::SELECT);
        ASSERT_TRUE(j.ds.pad_events_taken(PAD_DEADLINE)) << "desmume-cli does not read the virtual joystick";
        Screens last;
        std::optional<screens::Screen> changed;
        const auto settled = j.ds.wait_for(
            [&](const Screens &s) {
                if (s.top != info)
                    changed = s.top;
                const auto t = clock_shown(s);
                return changed || (t && *t >= before + FRAMES_RAN_SECONDS);
            },
            SCREEN_DEADLINE, &last);
        ASSERT_FALSE(changed) << (down ? "SELECT held:\n" : "SELECT released:\n")
                              << screens::side_by_side(info, *changed);
        ASSERT_TRUE(settled) << "the bottom screen's clock stopped:\n" << both(last);
    }
}

TEST(DsImage, AnEmptySlot2HasNoClock)
{
    // What DeSmuME puts in an empty slot 2 depends on the image's header: a
    // header with the console maker's logo gets no device (every read
    // 0xFFFF), any other the PassMe device, which maps the .nds itself there.
    // Either way the port reads no clock. The logo counts as present when its
    // CRC is the logo's (the bytes themselves are never in the repository).
    const std::vector<uint8_t> image = image_bytes();
    ASSERT_GE(image.size(), 0x200u);
    constexpr size_t LOGO = 0xC0, LOGO_CRC = 0x15C, TITLE = 0xA0, TITLE_LEN = 12;
    constexpr uint16_t THE_LOGOS_CRC = 0xCF56;
    uint16_t crc = 0xFFFF;
    for (size_t i = LOGO; i < LOGO_CRC; ++i) {
        crc ^= image[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? (uint16_t)((crc >> 1) ^ 0xA001) : (uint16_t)(crc >> 1);
    }
    const bool logo = crc == THE_LOGOS_CRC && (image[LOGO_CRC] | image[LOGO_CRC + 1] << 8) == THE_LOGOS_CRC;
    const std::vector<uint8_t> title =
        logo ? std::vector<uint8_t>(TITLE_LEN, 0xFF)
             : std::vector<uint8_t>(image.begin() + TITLE, image.begin() + TITLE + TITLE_LEN);
    const std::string slot2 = logo ? "the image carries the logo: DeSmuME's empty slot 2 reads 0xFFFF"
                                   : "the image carries no logo: DeSmuME maps the .nds itself into slot 2";
    RecordProperty("slot2", slot2);
    std::cout << "Slot 2: " << slot2 << "\n";

    Journey j(std::nullopt);
    ASSERT_TRUE(j.boot());
    j.start_to(screens::no_clock_screen(title_row(title)));
}

}  // namespace
}  // namespace ds_e2e
