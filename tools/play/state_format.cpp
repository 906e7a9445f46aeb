/*
 * Converts the cartridge state to a short text of "key value" lines and back. Writing prints the
 * fields in one fixed order. Reading first gathers the lines by key, so their order does not
 * matter, then checks that none is absent and converts them one by one into a local state, which
 * reaches the caller only when everything passed. The separate header test reads lines with the
 * same helper as the parser, but judges only the first two.
 */
#include "state_format.h"

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <map>
#include <sstream>

#include "calendar.h"
#include "clock_datetime.h"

namespace play {

const chip_model::CartTitle DEFAULT_TITLE = {'K', 'E', 'S', 'T', 'R', 'I', 'N', ' ', 'D', 'E', 'M', 'O'};

namespace {

constexpr const char *FORMAT_VERSION = "1";

// The characters are checked before strtoll sees them, since it would also take leading blanks, a
// "+" or a "0x". In base 10 "-5" passes, while "-" and "+5" fail. *out is written only on success.
bool parse_int(const std::string &s, int base, int64_t lo, int64_t hi, int64_t *out)
{
    // The longest int64_t in decimal, -9223372036854775808, has 20 characters.
    if (s.empty() || s.size() > 20)
        return false;
    for (size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        const bool digit = (c >= '0' && c <= '9') ||
                           (base == 16 && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')));
        if (!digit && !(c == '-' && i == 0 && base == 10 && s.size() > 1))
            return false;
    }
    // strtoll signals overflow through errno but never clears it, so an old error would make a
    // good number fail.
    errno = 0;
    char *end = nullptr;
    const long long v = std::strtoll(s.c_str(), &end, base);
    if (errno != 0 || *end != '\0' || v < lo || v > hi)
        return false;
    *out = v;
    return true;
}

// A piece of the file, fit to quote in a one-line message.
std::string quoted(const std::string &s)
{
    constexpr size_t MAX_QUOTED = 20;
    std::string out = "\"";
    // Bytes from 0x80 up become '?' whether char is signed or not: they fail one comparison or the
    // other.
    for (size_t i = 0; i < s.size() && i < MAX_QUOTED; ++i)
        out += (s[i] >= 0x20 && s[i] < 0x7F) ? s[i] : '?';
    return out + "\"";
}

// Returns the line at *pos without its "\n" or "\r\n" and moves *pos past it. A last line with no
// newline leaves *pos at size() + 1. *pos must not exceed size() on entry, or substr throws.
std::string line_at(const std::string &text, size_t *pos)
{
    size_t nl = text.find('\n', *pos);
    if (nl == std::string::npos)
        nl = text.size();
    std::string line = text.substr(*pos, nl - *pos);
    *pos = nl + 1;
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

}  // namespace

bool begins_with_state_header(const std::string &text)
{
    size_t pos = 0;
    // pos beyond the size means the first line had no newline, so there is no second line to read.
    if (line_at(text, &pos) != STATE_HEADER_LINE || pos > text.size())
        return false;
    const std::string format = line_at(text, &pos);
    const std::string prefix = "format ";
    if (format.size() <= prefix.size() || format.compare(0, prefix.size(), prefix) != 0)
        return false;
    return format.find_first_not_of("0123456789", prefix.size()) == std::string::npos;
}

bool CartState::operator==(const CartState &o) const
{
    return title == o.title && status == o.status && clock == o.clock;
}

int64_t wall_ms()
{
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    return (int64_t)ts.tv_sec * 1000 + ts.tv_nsec / 1000000;
}

CartState fresh_cart(int64_t now_ms)
{
    CartState s;
    s.title = DEFAULT_TITLE;
    s.clock = chip_model::local_count_at(now_ms);
    return s;
}

std::string format_state(const CartState &state)
{
    static const char HEX[] = "0123456789abcdef";
    std::string title;
    for (uint8_t b : state.title) {
        title += HEX[b >> 4];
        title += HEX[b & 0xF];
    }
    std::ostringstream out;
    out << STATE_HEADER_LINE << "\n"
        << "format " << FORMAT_VERSION << "\n"
        << "title " << title << "\n"
        << "status " << HEX[state.status >> 4] << HEX[state.status & 0xF] << "\n"
        << "clock-seconds " << state.clock.seconds << "\n"
        << "clock-weekday " << state.clock.weekday << "\n"
        << "clock-at " << state.clock.at_ms << "\n"
        << "end\n";
    return out.str();
}

// On failure *state is left untouched and *why is set; on success *why is not written.
bool parse_state(const std::string &text, CartState *state, std::string *why)
{
    if (text.size() > MAX_STATE_BYTES) {
        *why = "too long to be a state file";
        return false;
    }
    std::map<std::string, std::string> fields;
    bool ended = false;
    int line_no = 0;
    size_t pos = 0;
    while (pos < text.size()) {
        const std::string line = line_at(text, &pos);
        ++line_no;
        // After "end" only blank lines pass; even a "#" comment is refused, because this test
        // comes first.
        if (ended) {
            if (!line.empty()) {
                *why = "line " + std::to_string(line_no) + ": text after \"end\"";
                return false;
            }
            continue;
        }
        // The header line starts with '#', so it is skipped here like any comment and is not
        // required.
        if (line.empty() || line[0] == '#')
            continue;
        if (line == "end") {
            ended = true;
            continue;
        }
        const size_t space = line.find(' ');
        const std::string key = line.substr(0, space);
        // Only the first space splits: "status  40" with two spaces gives " 40", which the length
        // check below refuses. A key alone gets an empty value.
        const std::string value = space == std::string::npos ? "" : line.substr(space + 1);
        if (key != "format" && key != "title" && key != "status" && key != "clock-seconds" &&
            key != "clock-weekday" && key != "clock-at") {
            *why = "line " + std::to_string(line_no) + ": unknown entry " + quoted(key);
            return false;
        }
        if (fields.count(key)) {
            *why = "line " + std::to_string(line_no) + ": \"" + key + "\" given twice";
            return false;
        }
        fields[key] = value;
    }
    if (!ended) {
        *why = "truncated (no \"end\" line)";
        return false;
    }
    for (const char *key : {"format", "title", "status", "clock-seconds", "clock-weekday", "clock-at"}) {
        if (!fields.count(key)) {
            *why = std::string("no \"") + key + "\" entry";
            return false;
        }
    }
    if (fields["format"] != FORMAT_VERSION) {
        *why = "unknown format " + quoted(fields["format"]);
        return false;
    }
    CartState s;
    const std::string &title = fields["title"];
    const std::string title_not_hex = "the title is not " + std::to_string(CART_TITLE_LEN) + " bytes in hex";
    if (title.size() != 2 * s.title.size()) {
        *why = title_not_hex;
        return false;
    }
    for (size_t i = 0; i < s.title.size(); ++i) {
        int64_t byte;
        if (!parse_int(title.substr(2 * i, 2), 16, 0, 0xFF, &byte)) {
            *why = title_not_hex;
            return false;
        }
        s.title[i] = (uint8_t)byte;
    }
    int64_t v;
    // The length test is needed because parse_int alone would accept "4" or "040".
    if (fields["status"].size() != 2 || !parse_int(fields["status"], 16, 0, 0xFF, &v)) {
        *why = "the status is not a hex byte";
        return false;
    }
    s.status = (uint8_t)v;
    if (!parse_int(fields["clock-seconds"], 10, 0, calendar::SECONDS_IN_CENTURY - 1, &v)) {
        *why = "clock-seconds is not a count of seconds within 2000..2099";
        return false;
    }
    s.clock.seconds = v;
    if (!parse_int(fields["clock-weekday"], 10, 0, 6, &v)) {
        *why = "clock-weekday is not 0..6";
        return false;
    }
    s.clock.weekday = (int)v;
    // Halving the range keeps the difference of any two accepted times within int64_t.
    if (!parse_int(fields["clock-at"], 10, INT64_MIN / 2, INT64_MAX / 2, &v)) {
        *why = "clock-at is not a wall time in ms";
        return false;
    }
    s.clock.at_ms = v;
    *state = s;
    return true;
}

}  // namespace play
