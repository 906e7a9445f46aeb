#include "front_end_model.h"

#include "calendar.h"

namespace robustness {

namespace {

constexpr uint8_t STATUS_24H = 0x40;
constexpr uint8_t SECOND_TEST = 0x80;  // the chip's test-mode flag, in the second
const int FIELD_INDEX[FIELDS] = {DAY, MONTH, YEAR, WEEKDAY, HOUR, MINUTE, SECOND};
const char *const FIELD_NAMES[FIELDS] = {"day", "month", "year", "weekday", "hour", "minute", "second"};
// The ranges the documentation gives each field; the day's top is its
// month's length in the test equipment's calendar.
const int FIELD_LOW[FIELDS] = {1, 1, 0, 0, 0, 0, 0};
const int FIELD_HIGH[FIELDS] = {0, 12, 99, 6, 23, 59, 59};
// The day's fixed top, the longest month's length.
constexpr int DAY_HIGH = 31;

int fixed_high(int field)
{
    return field == FIELD_DAY ? DAY_HIGH : FIELD_HIGH[field];
}

bool valid_bcd(uint8_t b)
{
    return (b >> 4) <= 9 && (b & 0x0F) <= 9;
}

std::string hex(const std::vector<uint8_t> &bytes)
{
    static const char DIGITS[] = "0123456789ABCDEF";
    std::string s;
    for (uint8_t b : bytes) {
        if (!s.empty())
            s += ' ';
        s += DIGITS[b >> 4];
        s += DIGITS[b & 0x0F];
    }
    return s;
}

// Why the record is no calendar date, by the test equipment's calendar, as
// the editor's line says it; "" for a calendar date.
std::string date_problem(const Record &v)
{
    if (v[MONTH] < 1 || v[MONTH] > 12)
        return NO_SUCH_MONTH;
    if (v[DAY] < 1 || v[DAY] > calendar::days_in_month(calendar::FIRST_YEAR + v[YEAR], v[MONTH]))
        return NO_SUCH_DAY;
    return "";
}

// The clock form of a calendar record (binary values, a calendar date) one
// second later, by the test equipment's calendar: the weekday moves on at
// midnight, and 2099 runs on into 2000.
Record one_second_later(const Record &v)
{
    const int64_t now = calendar::seconds_since_2000(
        {calendar::FIRST_YEAR + v[YEAR], v[MONTH], v[DAY], v[HOUR], v[MINUTE], v[SECOND]});
    return chip_model::datetime_at(calendar::within_century(now + 1),
                                   calendar::weekday_after(v[WEEKDAY], now, now + 1));
}

// Whether a read-back holds a record's digits, day and hour without their
// flags.
bool reads_as(const std::array<uint8_t, 7> &back, const Record &bcd)
{
    for (size_t i = 0; i < 7; ++i) {
        const uint8_t digits = (i == DAY || i == HOUR) ? 0x3F : 0xFF;
        if ((back[i] ^ bcd[i]) & digits)
            return false;
    }
    return true;
}

std::string describe(const bus::BusTransfer &t)
{
    return "command " + hex({t.command}) + (t.command_bits < 8 ? " (incomplete)" : "") + " [" +
           hex(t.data) + "]";
}

}  // namespace

const char *state_name(State s)
{
    return s == State::Main ? "main" : s == State::Edit ? "edit" : "result";
}

std::string key_names(uint16_t keys)
{
    static const char *const NAMES[] = {"A", "B", "SELECT", "START", "RIGHT",
                                        "LEFT", "UP", "DOWN", "R", "L"};
    std::string s;
    for (int bit = 0; bit < 10; ++bit)
        if (keys & (1 << bit))
            s += (s.empty() ? "" : "+") + std::string(NAMES[bit]);
    return s.empty() ? "-" : s;
}

FrontEndModel::FrontEndModel(const std::optional<chip_model::CartTitle> &title)
{
    if (!title)
        return;
    std::string text;
    bool printable = true;
    for (uint8_t b : *title) {
        if (b == 0)
            break;
        printable = printable && b >= 0x20 && b <= 0x7E;
        text += (char)b;
    }
    if (printable)
        printable_title_ = text;
}

void FrontEndModel::expect_screen(const Screen &expected, const Screen &actual, const char *what)
{
    if (expected != actual)
        problems_.push_back(std::string("the screen is not ") + what + ":\n" +
                            side_by_side(expected, actual));
}

void FrontEndModel::expect_start_screen(const Screen &actual)
{
    if (credits_) {
        expect_screen(start_screen((*credits_)[0], (*credits_)[1]), actual, "the start screen");
        return;
    }
    credits_ = start_screen_credits(actual);
    if (!credits_)
        problems_.push_back("the screen is not the start screen:\n" + printable(actual));
}

std::optional<Record> FrontEndModel::read_edit_screen(const Screen &actual, int drawn_field)
{
    std::string problem;
    const std::optional<EditorReading> reading = read_editor(actual, &problem);
    if (!reading) {
        problems_.push_back("in the edit state the screen is not the editor: " + problem + "\n" +
                            printable(actual));
        return std::nullopt;
    }
    if (reading->marked_field != drawn_field)
        problems_.push_back("the marker stands at field " + std::to_string(reading->marked_field) +
                            ", the selected field is " + std::to_string(drawn_field));
    if (reading->date_problem != date_problem(reading->values))
        problems_.push_back("the line below the hint is \"" + reading->date_problem + "\", not \"" +
                            date_problem(reading->values) + "\"\n" + printable(actual));
    return reading->values;
}

// UP and DOWN as the documentation states them: within its range a field
// steps to the next or previous value and wraps at the ends; from outside
// it UP goes to the bottom, DOWN one step down from above or to the top from
// 0; a day whose month is none moves only from 0, by UP, to 1. Every other
// field stays.
void FrontEndModel::check_step(const Record &before, const Record &after, const Step &step,
                               const char *shown_by)
{
    for (int f = 0; f < FIELDS; ++f) {
        const size_t i = (size_t)FIELD_INDEX[f];
        if (f != step.field && before[i] != after[i])
            problems_.push_back(std::string(step.up ? "UP" : "DOWN") + " on the " + FIELD_NAMES[step.field] +
                                " changed the " + FIELD_NAMES[f] + " (" + shown_by + ")");
    }
    const size_t i = (size_t)FIELD_INDEX[step.field];
    const int old = before[i], now = after[i];
    const int low = FIELD_LOW[step.field];
    const int high = step.field == FIELD_DAY
                         ? calendar::days_in_month(calendar::FIRST_YEAR + before[YEAR], before[MONTH])
                         : FIELD_HIGH[step.field];
    int expected;
    if (high == 0)  // a day in a month that is none
        expected = (step.up && old == 0) ? 1 : old;
    else if (old >= low && old <= high)
        expected = step.up ? (old == high ? low : old + 1) : (old == low ? high : old - 1);
    else
        expected = step.up ? low : (old > high ? old - 1 : high);
    if (now != expected)
        problems_.push_back(std::string(step.up ? "UP" : "DOWN") + " on the " + FIELD_NAMES[step.field] + " " +
                            std::to_string(old) + " gave " + std::to_string(now) + ", not " +
                            std::to_string(expected) + " (" + shown_by + ")");
}

bool FrontEndModel::take_reads(const std::vector<bus::BusTransfer> &transfers, size_t *next,
                               uint8_t *status, std::array<uint8_t, 7> *bcd, const char *what)
{
    const bus::BusTransfer *s = *next < transfers.size() ? &transfers[*next] : nullptr;
    const bus::BusTransfer *d = *next + 1 < transfers.size() ? &transfers[*next + 1] : nullptr;
    if (!s || !d || s->command != CMD_STATUS_READ || s->data.size() != 1 ||
        d->command != CMD_DATETIME_READ || d->data.size() != 7) {
        problems_.push_back(std::string(what) +
                            " should read the status byte and then the date-time record");
        return false;
    }
    *next += 2;
    *status = s->data[0];
    for (size_t i = 0; i < 7; ++i)
        (*bcd)[i] = d->data[i];
    return true;
}

void FrontEndModel::expect_info_screen(const Screen &screen, uint8_t status, const std::array<uint8_t, 7> &bcd)
{
    std::string problem;
    if (printable_title_ && !is_info_screen(screen, *printable_title_, status, bcd, &problem))
        problems_.push_back("the screen is not the information screen: " + problem + "\n" + printable(screen));
}

// A save's frame, after it drew the editor: a fresh reading (status, then
// date-time). From no clock, nothing more. A clock with the power flag, in
// 12-hour mode or in test mode (bit 7 of the second read) gets the reset
// (command 0x60, no data) and exactly the games' status 0x40; then every
// clock gets the date-time write of the record shown.
void FrontEndModel::save(const std::vector<bus::BusTransfer> &transfers, size_t *next)
{
    ++counts_.saves;
    Record sent{};
    for (size_t i = 0; i < 7; ++i)
        sent[i] = chip_model::to_bcd(values_[i]);
    saved_ = sent;
    saved_later_ = one_second_later(values_);
    uint8_t status = 0;
    std::array<uint8_t, 7> bcd{};
    if (!take_reads(transfers, next, &status, &bcd, "a save"))
        return;
    if (no_clock_answered(status, bcd)) {
        ++counts_.saves_to_no_clock;
        return;  // anything further is reported as unasked for
    }
    auto at = [&](size_t k) { return k < transfers.size() ? &transfers[k] : nullptr; };
    if ((status & STATUS_POWER) || !(status & STATUS_24H) || (bcd[SECOND] & SECOND_TEST)) {
        const bus::BusTransfer *reset = at(*next), *w = at(*next + 1);
        if (!reset || reset->command != CMD_RESET || reset->payload_bits != 0 || !w ||
            w->command != CMD_STATUS_WRITE || w->data != std::vector<uint8_t>{STATUS_24H} || w->payload_bits != 8) {
            problems_.push_back("a save on a clock the games reset (status " + hex({status}) + ", second " +
                                hex({bcd[SECOND]}) + ") should send the reset and then the status " +
                                hex({STATUS_24H}));
            return;
        }
        *next += 2;
        ++counts_.resets;
    }
    const bus::BusTransfer *w = at(*next);
    if (!w || w->command != CMD_DATETIME_WRITE || w->data.size() != 7) {
        problems_.push_back("START in the edit state should write the date-time record");
        return;
    }
    ++*next;
    Record written{};
    for (size_t i = 0; i < 7; ++i) {
        written[i] = w->data[i];
        if (!valid_bcd(w->data[i]))
            problems_.push_back("the record written holds a byte that is not BCD: [" + hex(w->data) + "]");
    }
    // Only values the clock can hold, a calendar date, and never the
    // test-mode flag, which makes the games reset the clock.
    Record values{};
    for (size_t i = 0; i < 7; ++i)
        values[i] = (uint8_t)chip_model::from_bcd(written[i]);
    for (int f = 0; f < FIELDS; ++f)
        if (values[(size_t)FIELD_INDEX[f]] > fixed_high(f))
            problems_.push_back(std::string("the record written holds the ") + FIELD_NAMES[f] + " " +
                                std::to_string(values[(size_t)FIELD_INDEX[f]]) + ", above " +
                                std::to_string(fixed_high(f)) + ": [" + hex(w->data) + "]");
    if (!date_problem(values).empty())
        problems_.push_back("the record written is no calendar date: [" + hex(w->data) + "]");
    if (written[SECOND] & SECOND_TEST)
        problems_.push_back("the record written sets the test-mode flag: [" + hex(w->data) + "]");
    if (w->payload_bits != 7 * 8)
        problems_.push_back("the date-time write carries " + std::to_string(w->payload_bits) +
                            " bits, not 56");
    // The save frame drew the editor: what is written is what it showed.
    if (written != sent)
        problems_.push_back("the record written [" + hex(w->data) + "] is not the one the editor showed");
    writes_.push_back(written);
}

// The frame after a save: the read-back, whatever the keys. The screen says
// "Clock updated." exactly when the clock read back what was sent, or that
// one second later (day and hour without their flags), in 24-hour mode, its
// power flag clear; "No clock answers." when the read-back came from no
// clock.
void FrontEndModel::result(const std::vector<bus::BusTransfer> &transfers, size_t *next, const Screen &screen)
{
    uint8_t back_status = 0;
    std::array<uint8_t, 7> back{};
    if (!take_reads(transfers, next, &back_status, &back, "a save's read-back"))
        return;
    status_ = back_status;
    no_clock_ = no_clock_answered(back_status, back);
    const bool kept = (back_status & STATUS_24H) && !(back_status & STATUS_POWER) &&
                      (reads_as(back, saved_) || reads_as(back, saved_later_));
    if (kept) {
        if (!reads_as(back, saved_))
            ++counts_.updated_a_second_on;
        ++counts_.updated;
        expect_screen(clock_updated_screen(), screen, "\"Clock updated.\"");
        return;
    }
    ++counts_.not_updated;
    std::string problem;
    if (!is_not_updated_screen(screen, back_status, back, &problem))
        problems_.push_back("a save that the clock did not keep: " + problem + "\n" + printable(screen));
}

std::vector<std::string> FrontEndModel::frame(uint16_t held, const std::vector<bus::BusTransfer> &transfers,
                                              const Screen &screen)
{
    problems_.clear();
    const uint16_t pressed = (uint16_t)(held & ~held_);
    held_ = held;
    ++counts_.frames;
    size_t next = 0;  // transfers accounted for
    bool select_acted = false;  // SELECT was the key that acted

    if (state_ == State::Main) {
        if (pressed & KEY_START) {
            uint8_t status = 0;
            std::array<uint8_t, 7> bcd{};
            if (take_reads(transfers, &next, &status, &bcd, "START in the main state")) {
                status_ = status;
                no_clock_ = no_clock_answered(status, bcd);
                cleared_ = true;  // the next visit of the editor loads
                step_.reset();
                ++counts_.refreshes;
                if (no_clock_)
                    ++counts_.no_clock_screens;
                else if (status & STATUS_POWER)
                    ++counts_.power_screens;
                expect_info_screen(screen, status, bcd);
            }
        } else {
            if (pressed & KEY_SELECT) {
                select_acted = true;
                if ((status_ & STATUS_POWER) || no_clock_) {
                    ++counts_.refused_entries;
                } else {
                    state_ = State::Edit;
                    ++counts_.entries;
                }
            }
            // Nothing is printed: the screen stands.
            if (shown_)
                expect_screen(*shown_, screen, "the one that stood before");
            else
                expect_start_screen(screen);
        }
    } else if (state_ == State::Result) {
        result(transfers, &next, screen);  // no key acts
        state_ = State::Main;
    } else {
        ++counts_.edit_frames;
        // Day 0 is the mark for "not loaded": a step on the day may have
        // lifted it, any other frame that starts with it loads.
        const bool day_step = step_ && step_->field == FIELD_DAY;
        const bool must_load = cleared_ || (values_[DAY] == 0 && !day_step);
        const bool may_load = must_load || (values_[DAY] == 0 && day_step);
        const bool loads = transfers.size() >= 2 && transfers[0].command == CMD_STATUS_READ &&
                           transfers[1].command == CMD_DATETIME_READ;
        std::optional<Record> expected = step_ ? std::nullopt : std::optional<Record>(values_);
        bool left = false;  // a load from no clock left the editor
        if (must_load || (loads && may_load)) {
            uint8_t status = 0;
            std::array<uint8_t, 7> bcd{};
            if (take_reads(transfers, &next, &status, &bcd, "the editor's load")) {
                status_ = status;
                no_clock_ = no_clock_answered(status, bcd);
                ++counts_.loads;
                if (no_clock_ || (status & STATUS_POWER)) {
                    // Nothing to edit: the information screen as a refresh
                    // shows it, the record cleared, the main state; no key acts.
                    ++(no_clock_ ? counts_.loads_from_no_clock : counts_.loads_with_power_flag);
                    expect_info_screen(screen, status, bcd);
                    cleared_ = true;
                    step_.reset();
                    state_ = State::Main;
                    left = true;
                } else {
                    Record loaded{};
                    // A value above its field's top is loaded as the top.
                    for (int f = 0; f < FIELDS; ++f) {
                        const int v = decoded_field(bcd, FIELD_INDEX[f], status);
                        loaded[(size_t)FIELD_INDEX[f]] = (uint8_t)(v > fixed_high(f) ? fixed_high(f) : v);
                    }
                    expected = loaded;
                    values_ = loaded;
                    step_.reset();
                    cleared_ = false;
                }
            }
        }
        const bool moves = pressed & (KEY_UP | KEY_DOWN | KEY_RIGHT | KEY_LEFT);
        const bool starts = !moves && (pressed & KEY_START);
        const bool cancels = !moves && !starts && (pressed & KEY_SELECT);
        bool drawn = false;
        if (!left && !cancels) {
            // The frame draws before its key acts; a cancel leaves another
            // screen.
            if (const std::optional<Record> shown_values = read_edit_screen(screen, field_)) {
                if (expected && *shown_values != *expected)
                    problems_.push_back("the editor does not show the values it should (day " +
                                        std::to_string((*shown_values)[DAY]) + " month " +
                                        std::to_string((*shown_values)[MONTH]) + " ...)\n" + printable(screen));
                else if (!expected)
                    check_step(values_, *shown_values, *step_, "seen on the editor");
                values_ = *shown_values;
                step_.reset();
                drawn = true;
            }
        }
        if (left) {
            // no key acts
        } else if (pressed & (KEY_UP | KEY_DOWN)) {
            step_ = Step{field_, (pressed & KEY_UP) != 0};
            ++counts_.steps;
        } else if (pressed & KEY_RIGHT) {
            field_ = field_ == FIELDS - 1 ? 0 : field_ + 1;
        } else if (pressed & KEY_LEFT) {
            field_ = field_ == 0 ? FIELDS - 1 : field_ - 1;
        } else if (starts && drawn) {
            if (date_problem(values_).empty()) {
                save(transfers, &next);
                state_ = State::Result;
            } else {
                ++counts_.refused_saves;  // nothing is written; the editor stays
            }
        } else if (cancels) {
            select_acted = true;
            ++counts_.cancels;
            state_ = State::Main;
            expect_start_screen(screen);
        }
    }
    shown_ = screen;

    for (; next < transfers.size(); ++next) {
        const bus::BusTransfer &t = transfers[next];
        if (t.command == CMD_DATETIME_WRITE)
            problems_.push_back(std::string(select_acted ? "SELECT" : "a frame without a save") +
                                " wrote to the clock (" + describe(t) + ")");
        else
            problems_.push_back("a clock transfer that nothing asked for: " + describe(t));
    }
    return problems_;
}

}  // namespace robustness
