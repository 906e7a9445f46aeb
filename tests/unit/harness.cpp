#include "harness.h"

#include <sstream>

namespace kt {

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
    check_val = 0;
}

HostTest::~HostTest()
{
    host::remove_cartridge();
    host::set_gpio_read_hook(nullptr);
    host::set_keys(0);
}

// ---- the cartridge ----

std::array<u8, 12> title_bytes(const std::string &title)
{
    std::array<u8, 12> bytes{};
    EXPECT_LE(title.size(), bytes.size()) << "a cartridge title has 12 bytes";
    for (size_t i = 0; i < title.size() && i < bytes.size(); ++i)
        bytes[i] = (u8)title[i];
    return bytes;
}

Cartridge::Cartridge(const std::string &title, Port warmth)
{
    if (warmth == Port::Warm)
        port.write(chip_model::GpioRegister::Direction, RTC_DIR_RECEIVE);
    host::insert_cartridge(title_bytes(title), &port);
}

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
    Accesses out;
    for (const host::GpioAccess &a : log) {
        const char *reg = a.reg == host::Gpio::Data        ? "data"
                          : a.reg == host::Gpio::Direction ? "dir"
                                                           : "ctrl";
        if (!a.write)
            out.push_back(a.reg == host::Gpio::Data ? "read" : std::string("read ") + reg);
        else
            out.push_back(std::string(reg) + "=" + std::to_string(a.value));
    }
    return out;
}

// ---- screens ----

namespace {

const char PLACEHOLDER_UTF8[] = "\u2592";
const std::string BORDER = "+" + std::string(CONSOLE_WIDTH, '-') + "+";

size_t code_points(const std::string &s)
{
    size_t n = 0;
    for (unsigned char c : s)
        n += (c & 0xC0) != 0x80;
    return n;
}

}  // namespace

std::string grid(const Screen &screen)
{
    std::string out = BORDER + "\n";
    for (const std::string &row : screen) {
        out += '|';
        for (char c : row) {
            if (c == host::PLACEHOLDER)
                out += PLACEHOLDER_UTF8;
            else
                out += c;
        }
        out += "|\n";
    }
    return out + BORDER + "\n";
}

std::string shown(const std::string &row)
{
    std::string out;
    for (char c : row.substr(0, row.find_last_not_of(' ') + 1)) {
        if (c == host::PLACEHOLDER)
            out += PLACEHOLDER_UTF8;
        else
            out += c;
    }
    return out;
}

std::string expected_grid(const char *literal)
{
    std::string text = literal;
    if (!text.empty() && text[0] == '\n')
        text.erase(0, 1);
    std::istringstream in(text);
    std::string line;
    int lines = 0;
    while (std::getline(in, line)) {
        const bool border = lines == 0 || lines == CONSOLE_HEIGHT + 1;
        const bool ok = border ? line == BORDER
                               : line.size() >= 2 && line.front() == '|' && line.back() == '|' &&
                                     code_points(line) == CONSOLE_WIDTH + 2;
        EXPECT_TRUE(ok) << "expected grid, line " << lines << " is malformed: \"" << line << "\"";
        ++lines;
    }
    EXPECT_EQ(lines, CONSOLE_HEIGHT + 2) << "an expected grid has 20 rows and two borders";
    return text;
}

// ---- the program ----

Program::~Program()
{
    if (!worker_.joinable())
        return;
    {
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
    const size_t titles_from = first ? 0 : host::title_reads().size();
    ++frames_allowed_;
    if (first) {
        worker_ = std::thread([this] {
            host::run([this](int frame) {
                std::unique_lock<std::mutex> hold(mutex_);
                frames_done_ = frame + 1;
                cv_.notify_all();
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
    std::vector<u8> out;
    for (int v : {year, month, day, weekday, hour, minute, second})
        out.push_back(chip_model::to_bcd(v));
    return out;
}

namespace {

int number_at(const std::string &row, size_t col, size_t len)
{
    const std::string digits = row.substr(col, len);
    for (char c : digits)
        if (c < '0' || c > '9') {
            ADD_FAILURE() << "no number at column " << col << " of \"" << row << "\"";
            return -1;
        }
    return std::stoi(digits);
}

// Columns of '-' in a marker line.
std::vector<size_t> dashes(const std::string &row)
{
    std::vector<size_t> cols;
    for (size_t c = 0; c < row.size(); ++c)
        if (row[c] == '-')
            cols.push_back(c);
    return cols;
}

}  // namespace

EditView read_edit_screen(const Screen &s)
{
    EditView v{-1, -1, -1, -1, -1, -1, -1, -1};
    if (s[1].rfind(" Edit Real-Time Clock", 0) != 0) {
        ADD_FAILURE() << "not the edit screen:\n" << grid(s);
        return v;
    }
    const std::string &date = s[7], &time = s[13];
    v.day = number_at(date, 2, 2);
    v.month = number_at(date, 7, 2);
    v.year = number_at(date, 14, 2);
    size_t wd_len = 0;
    while (23 + wd_len < date.size() && date[23 + wd_len] != ' ')
        ++wd_len;
    v.weekday = wd_len ? number_at(date, 23, wd_len) : -1;
    v.hour = number_at(time, 2, 2);
    v.minute = number_at(time, 7, 2);
    v.second = number_at(time, 12, 2);

    // The same marker line stands above and below its value line.
    if (s[6] != s[8] || s[12] != s[14])
        return v;
    const std::vector<size_t> date_marks = dashes(s[6]), time_marks = dashes(s[12]);
    const std::vector<std::vector<size_t>> date_slots = {{2, 3}, {7, 8}, {14, 15}, {23}};
    const std::vector<std::vector<size_t>> time_slots = {{2, 3}, {7, 8}, {12, 13}};
    if (time_marks.empty()) {
        for (size_t i = 0; i < date_slots.size(); ++i)
            if (date_marks == date_slots[i])
                v.cursor = (int)i;
    } else if (date_marks.empty()) {
        for (size_t i = 0; i < time_slots.size(); ++i)
            if (time_marks == time_slots[i])
                v.cursor = POS_HOUR + (int)i;
    }
    return v;
}

}  // namespace kt
