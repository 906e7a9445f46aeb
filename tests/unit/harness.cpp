/*
 * Resets the host platform around each test, puts a modelled cartridge in place, and runs the
 * program one frame at a time. Program keeps host::run on a worker thread, and one mutex and
 * condition variable pass control between it and the test, so that the screen and logs are copied
 * while the worker waits inside its frame callback. The last functions turn a captured screen into
 * editor values and name the key action it shows.
 */
#include "harness.h"

#include "cart_title.h"
#include "host_ds_clock.h"

namespace kt {

static_assert(CONSOLE_HEIGHT == SCREEN_ROWS && CONSOLE_WIDTH == SCREEN_COLUMNS,
              "the host's console is the screen the tests read");
static_assert(host::PLACEHOLDER == PLACEHOLDER, "the placeholder glyph reads back as the tests write it");

// ---- fresh platform state ----

HostTest::HostTest()
{
    host::remove_cartridge();
    host::set_gpio_read_hook(nullptr);
    host::gpio_log().clear();
    host::title_reads().clear();
    host::platform_calls().clear();
    host::set_keys(0);
    keysReset();
    host::no_ds_clock();
    check_val = 0;
}

// Drops hooks and cartridge pointers that could refer to objects of the finished test; the logs
// stay until the next constructor clears them.
HostTest::~HostTest()
{
    host::remove_cartridge();
    host::set_gpio_read_hook(nullptr);
    host::set_keys(0);
    host::no_ds_clock();
}

// ---- the cartridge ----

chip_model::CartTitle title_bytes(const std::string &title)
{
    const chip_model::CartTitle bytes = chip_model::make_title(title);
    EXPECT_LE(title.size(), bytes.size()) << "a cartridge title has " << CART_TITLE_LEN << " bytes";
    return bytes;
}

Cartridge::Cartridge(const std::string &title, Port warmth)
{
    chip.set_cycle_source(host::console_cycles);
    if (warmth == Port::Warm)
        port.write(chip_model::GpioRegister::Direction, RTC_DIR_RECEIVE);
    host::insert_cartridge(title_bytes(title), &port);
}

// The host was given a pointer to the port member, so the cartridge must come out before that
// member is destroyed.
Cartridge::~Cartridge()
{
    host::remove_cartridge();
}

void Cartridge::answer_status(u8 status)
{
    status_ = status;
    install_filter();
}

void Cartridge::answer_datetime(const chip_model::DateTime &bcd)
{
    datetime_ = bcd;
    install_filter();
}

void Cartridge::install_filter()
{
    // One filter serves both overrides, so setting the second keeps the first. It captures this,
    // which ties it to the object's address; a command with no override keeps the chip's own
    // reply.
    chip.set_reply_filter([this](uint8_t command, std::vector<uint8_t> &reply) {
        if (command == chip_model::CMD_STATUS_READ && status_)
            reply = {*status_};
        if (command == chip_model::CMD_DATETIME_READ && datetime_)
            reply.assign(datetime_->begin(), datetime_->end());
    });
}

std::vector<std::vector<u8>> Cartridge::datetime_writes() const
{
    std::vector<std::vector<u8>> writes;
    for (const chip_model::Transfer &t : chip.transfers())
        if (t.command_bits == 8 && t.command == chip_model::CMD_DATETIME_WRITE)
            writes.emplace_back(t.received.begin(), t.received.end());
    return writes;
}

// ---- access sequences ----

Accesses describe(const std::vector<host::GpioAccess> &log)
{
    return tokens(host::bus_accesses(log));
}

// ---- the program ----

Program::~Program()
{
    if (!worker_.joinable())
        return;
    {
        // Setting the flag under the mutex keeps the worker from missing the wake-up between
        // testing its condition and going to sleep.
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    cv_.notify_all();
    worker_.join();
}

FrameRecord Program::frame(u16 keys)
{
    std::unique_lock<std::mutex> lock(mutex_);
    host::set_keys(keys);
    const bool first = !worker_.joinable();
    // host::run clears the logs when it starts.
    const size_t gpio_from = first ? 0 : host::gpio_log().size();
    // Log sizes are taken before the worker is released, so the record holds just what this frame
    // adds.
    const size_t titles_from = first ? 0 : host::title_reads().size();
    ++frames_allowed_;
    if (first) {
        worker_ = std::thread([this] {
            host::run([this](int frame) {
                std::unique_lock<std::mutex> hold(mutex_);
                frames_done_ = frame + 1;
                cv_.notify_all();
                // Frame index 0 sets frames_done_ to 1, so the worker sleeps here until
                // frames_allowed_ reaches 2. The wait also releases the mutex, which lets frame()
                // go on.
                cv_.wait(hold, [&] { return stop_ || frames_allowed_ > frames_done_; });
                if (stop_)
                    throw host::EndOfRun{};
            });
        });
    } else {
        cv_.notify_all();
    }
    cv_.wait(lock, [&] { return frames_done_ == frames_allowed_; });

    FrameRecord record;
    record.screen = host::screen();
    const auto &gpio = host::gpio_log();
    record.gpio.assign(gpio.begin() + (long)gpio_from, gpio.end());
    const auto &titles = host::title_reads();
    record.title_reads.assign(titles.begin() + (long)titles_from, titles.end());
    return record;
}

FrameRecord Program::tap(u16 keys)
{
    // The record is of the pressed frame; whatever the release frame logs is in no record.
    FrameRecord pressed = frame(keys);
    frame(0);
    return pressed;
}

void Program::taps(u16 keys, int n)
{
    for (int i = 0; i < n; ++i)
        tap(keys);
}

// ---- the edit screen ----

std::vector<u8> EditView::as_bcd() const
{
    // The order here is year first, unlike EditView's day first; a minute of 45 becomes 0x45.
    std::vector<u8> out;
    for (int v : {year, month, day, weekday, hour, minute, second})
        out.push_back(chip_model::to_bcd(v));
    return out;
}

EditView read_edit_screen(const Screen &s)
{
    EditView v{-1, -1, -1, -1, -1, -1, -1, -1};
    std::string problem;
    const std::optional<EditorReading> reading = read_editor(s, &problem);
    if (!reading) {
        ADD_FAILURE() << "not the edit screen: " << problem << "\n" << printable(s);
        return v;
    }
    const Record &r = reading->values;
    v = {r[DAY], r[MONTH], r[YEAR], r[WEEKDAY], r[HOUR], r[MINUTE], r[SECOND], reading->marked_field};
    return v;
}

std::string editor_action(const Screen &after, bool saved)
{
    if (saved)
        return "save";
    if (line(after, ROW_HEADING) != " Edit Real-Time Clock")
        return "left the editor";
    // Telling the actions apart relies on an editor that started with month 6 marked: 7 or 5 is a
    // changed value, a mark on year or day a moved cursor.
    const EditView v = read_edit_screen(after);
    if (v.month == 7)
        return "up";
    if (v.month == 5)
        return "down";
    if (v.cursor == FIELD_YEAR)
        return "right";
    if (v.cursor == FIELD_DAY)
        return "left";
    return "nothing";
}

}  // namespace kt
