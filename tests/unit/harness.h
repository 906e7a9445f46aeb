// Shared helpers of the host unit tests: a fresh host platform per test, a
// cartridge with the simulated clock chip and the program run frame by
// frame; the screens and the GPIO access sequences come from tests/support.
#pragma once

#include "access_text.h"
#include "screens.h"

#include <gtest/gtest.h>

#include <array>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "cart_clock.h"
#include "clock_chip_model.h"
#include "host_ds_clock.h"
#include "host_harness.h"
#include "platform/console.h"
#include "platform/input.h"

namespace kt {

// ---- fresh platform state ----

// Every test starts with an empty slot, no keys, empty logs, check_val 0
// and no DS clock (host_ds_clock.h; read only by the DS variant).
// Done on construction, so that a fixture's own members (a cartridge) are
// set up after it.
class HostTest : public ::testing::Test {
protected:
    HostTest();
    ~HostTest() override;
};

// ---- a cartridge with the simulated clock ----

// A cold port is as after power-on (as mGBA and the chip model take it):
// direction 0, so a data write reaches no pin until the program's opening
// has written the direction. A warm port has had its direction written
// already (as after any earlier transfer).
enum class Port { Cold, Warm };

// The title a cartridge header holds (chip_model::make_title); a text longer than
// its CART_TITLE_LEN bytes fails the test.
chip_model::CartTitle title_bytes(const std::string &title);

class Cartridge {
public:
    explicit Cartridge(const std::string &title = "POKEMON EMER", Port port = Port::Warm);
    ~Cartridge();
    Cartridge(const Cartridge &) = delete;
    Cartridge &operator=(const Cartridge &) = delete;

    // From now on every status / date-time read gets exactly these bytes
    // (no correction, no PM flag), whatever the chip's own registers hold.
    void answer_status(u8 status);
    void answer_datetime(const chip_model::DateTime &bcd);

    // The payloads of the date-time writes (command 0x64) the chip has seen.
    std::vector<std::vector<u8>> datetime_writes() const;

    chip_model::ClockChipModel chip;
    chip_model::CartGpioPort port{&chip};

private:
    void install_filter();
    std::optional<u8> status_;
    std::optional<chip_model::DateTime> datetime_;
};

// ---- GPIO access sequences as text ----
using namespace access_text;

Accesses describe(const std::vector<host::GpioAccess> &log);

// ---- screens ----
using namespace screens;

// ---- the program, frame by frame ----

struct FrameRecord {
    Screen screen;                       // at the frame's VBlankIntrWait
    std::vector<host::GpioAccess> gpio;  // accesses made in the frame
    std::vector<int> title_reads;        // title indices read in the frame
};

// Runs kestrin_main on a worker thread, one frame per call. The worker waits
// in VBlankIntrWait between calls, so the tests look at a still program.
// The program is the variant that the test binary links: the GBA build's
// (unit_tests) or the DS build's front end (unit_ds_tests).
class Program {
public:
    Program() = default;
    ~Program();
    Program(const Program &) = delete;
    Program &operator=(const Program &) = delete;

    // One frame with these keys held (the first call starts the program).
    FrameRecord frame(u16 keys = 0);
    // The key held for one frame, then released for one frame; returns the
    // frame in which it was pressed.
    FrameRecord tap(u16 keys);
    // tap() n times.
    void taps(u16 keys, int n);

    Screen screen() const { return host::screen(); }
    int frames_run() const { return frames_done_; }

private:
    std::thread worker_;
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    int frames_allowed_ = 0;
    int frames_done_ = 0;
    bool stop_ = false;
};

// ---- the edit screen, read back ----

struct EditView {
    int day, month, year, weekday, hour, minute, second;
    int cursor;  // edit_pos as the markers show it
    // The record in clock order (year, month, day, weekday, hour, minute,
    // second), as rtc_set should send it: BCD of each value shown.
    std::vector<u8> as_bcd() const;
};
// Fails the test (all values -1) if the screen is not the edit screen in its
// layout, with one field marked.
EditView read_edit_screen(const Screen &screen);

// What one press did in the editor, told from the screen of the frame after
// it and whether it wrote a date-time: "save", "left the editor", "up" or
// "down" (from month 6), "right" or "left" (from the cursor on the month),
// else "nothing".
std::string editor_action(const Screen &after, bool saved);

}  // namespace kt
