#include "front_end_model.h"

namespace robustness {

namespace {

constexpr int BCD_MAX = 99;
const int FIELD_INDEX[FIELDS] = {DAY, MONTH, YEAR, WEEKDAY, HOUR, MINUTE, SECOND};
const int FIELD_LOW[FIELDS] = {1, 1, 0, 0, 0, 0, 0};
const int FIELD_HIGH[FIELDS] = {31, 12, 99, 6, 23, 59, 59};

bool valid_bcd(uint8_t b)
{
    return (b >> 4) <= 9 && (b & 0x0F) <= 9;
}

uint8_t bcd_of(int v)
{
    return (uint8_t)((v / 10) * 16 + v % 10);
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

std::string describe(const BusTransfer &t)
{
    return "command " + hex({t.command}) + (t.command_bits < 8 ? " (incomplete)" : "") + " [" +
           hex(t.bytes) + "]";
}

}  // namespace

const char *state_name(State s)
{
    return s == State::Main ? "main" : "edit";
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

int month_length(int month, int year)
{
    static const int DAYS[13] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12)
        return 0;
    if (month == 2 && year % 4 == 0)
        return 29;
    return DAYS[month];
}

void step_field(Record &values, int field, bool up)
{
    uint8_t &v = values[(size_t)FIELD_INDEX[field]];
    const int low = FIELD_LOW[field];
    int high = FIELD_HIGH[field];
    if (field == FIELD_DAY) {
        high = month_length(values[MONTH], values[YEAR]);
        if (high == 0) {
            // With no valid month the day keys do nothing, except that UP
            // lifts a day of 0 (the reload mark) to 1.
            if (up && v == 0)
                v = 1;
            return;
        }
    }
    if (up) {
        // At the top, above the range, or 0 below a range starting at 1:
        // to the bottom.
        v = (uint8_t)((v >= high || v < low) ? low : v + 1);
    } else {
        // At the bottom or 0 below it: to the top; above the range: one step.
        v = (uint8_t)(v <= low ? high : v - 1);
    }
}

FrontEndModel::FrontEndModel(const std::optional<TitleBytes> &title)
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

void FrontEndModel::check_edit_screen(const Screen &actual, const Record &drawn, int drawn_field)
{
    std::string problem;
    const std::optional<EditorReading> reading = read_editor(actual, &problem);
    if (!reading) {
        problems_.push_back("in the edit state the screen is not the editor: " + problem + "\n" +
                            printable(actual));
        return;
    }
    if (reading->marked_field != drawn_field)
        problems_.push_back("the marker stands at field " + std::to_string(reading->marked_field) +
                            ", the selected field is " + std::to_string(drawn_field));
    expect_screen(editor_screen(drawn, drawn_field), actual, "the editor with the values under edit");
}

bool FrontEndModel::take_reads(const std::vector<BusTransfer> &transfers, size_t *next,
                               uint8_t *status, std::array<uint8_t, 7> *bcd, const char *what)
{
    const BusTransfer *s = *next < transfers.size() ? &transfers[*next] : nullptr;
    const BusTransfer *d = *next + 1 < transfers.size() ? &transfers[*next + 1] : nullptr;
    if (!s || !d || s->command != CMD_STATUS_READ || s->bytes.size() != 1 ||
        d->command != CMD_DATETIME_READ || d->bytes.size() != 7) {
        problems_.push_back(std::string(what) +
                            " should read the status byte and then the date-time record");
        return false;
    }
    *next += 2;
    *status = s->bytes[0];
    for (size_t i = 0; i < 7; ++i)
        (*bcd)[i] = d->bytes[i];
    return true;
}

void FrontEndModel::save(const std::vector<BusTransfer> &transfers, size_t *next, const Record &drawn)
{
    ++counts_.saves;
    const BusTransfer *w = *next < transfers.size() ? &transfers[*next] : nullptr;
    if (!w || w->command != CMD_DATETIME_WRITE || w->bytes.size() != 7) {
        problems_.push_back("START in the edit state should write the date-time record");
        return;
    }
    ++*next;
    std::vector<uint8_t> expected;
    Record sent{};
    for (size_t i = 0; i < 7; ++i) {
        sent[i] = w->bytes[i];
        expected.push_back(bcd_of(drawn[i]));
        if (!valid_bcd(w->bytes[i]))
            problems_.push_back("the record written holds a byte that is not BCD: [" + hex(w->bytes) +
                                "]");
    }
    if (w->bytes != expected)
        problems_.push_back("the record written [" + hex(w->bytes) +
                            "] is not the one the editor showed [" + hex(expected) + "]");
    if (w->payload_bits != 7 * 8)
        problems_.push_back("the date-time write carries " + std::to_string(w->payload_bits) +
                            " bits, not 56");
    writes_.push_back(sent);
}

void FrontEndModel::step(bool up)
{
    step_field(values_, field_, up);
    ++counts_.steps;
}

std::vector<std::string> FrontEndModel::frame(uint16_t held, const std::vector<BusTransfer> &transfers,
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
                values_ = Record{};  // the next visit of the editor loads
                ++counts_.refreshes;
                if (status & STATUS_POWER)
                    ++counts_.power_screens;
                if (printable_title_)
                    expect_screen(info_screen(*printable_title_, status, bcd), screen,
                                  "the information screen");
            }
        } else {
            if (pressed & KEY_SELECT) {
                select_acted = true;
                if (status_ & STATUS_POWER) {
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
    } else {
        ++counts_.edit_frames;
        if (values_[DAY] == 0) {
            uint8_t status = 0;
            std::array<uint8_t, 7> bcd{};
            if (take_reads(transfers, &next, &status, &bcd, "the editor's load")) {
                status_ = status;
                for (int i = 0; i < 7; ++i) {
                    const int v = decoded_field(bcd, i);
                    values_[(size_t)i] = (uint8_t)(v > BCD_MAX ? BCD_MAX : v);
                }
                ++counts_.loads;
            }
        }
        // The frame draws before its key acts.
        const Record drawn = values_;
        const int drawn_field = field_;
        if (pressed & KEY_UP) {
            step(true);
        } else if (pressed & KEY_DOWN) {
            step(false);
        } else if (pressed & KEY_RIGHT) {
            field_ = field_ == FIELDS - 1 ? 0 : field_ + 1;
        } else if (pressed & KEY_LEFT) {
            field_ = field_ == 0 ? FIELDS - 1 : field_ - 1;
        } else if (pressed & KEY_START) {
            save(transfers, &next, drawn);
            state_ = State::Main;
            expect_screen(clock_updated_screen(), screen, "\"Clock updated.\"");
        } else if (pressed & KEY_SELECT) {
            select_acted = true;
            ++counts_.cancels;
            state_ = State::Main;
            expect_start_screen(screen);
        }
        if (state_ == State::Edit)
            check_edit_screen(screen, drawn, drawn_field);
    }
    shown_ = screen;

    for (; next < transfers.size(); ++next) {
        const BusTransfer &t = transfers[next];
        if (t.command == CMD_DATETIME_WRITE)
            problems_.push_back(std::string(select_acted ? "SELECT" : "a frame without a save") +
                                " wrote to the clock (" + describe(t) + ")");
        else
            problems_.push_back("a clock transfer that nothing asked for: " + describe(t));
    }
    return problems_;
}

}  // namespace robustness
