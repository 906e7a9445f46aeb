/*
 * Turns recorded port accesses into text tokens and builds, in the same vocabulary, the sequences
 * the clock operations should produce, so that a test can compare two lists of strings. tokens()
 * makes the observed side; the expected side grows from bit cells through bytes to whole
 * operations, each put together by operation(). No state is kept between calls. Both sides have to
 * spell a token identically, because same_accesses() compares plain text.
 */
#include "access_text.h"

#include <cctype>
#include <sstream>

#include "platform/bus_facts.h"

namespace access_text {

namespace {

std::string hex(unsigned v)
{
    std::ostringstream s;
    s << std::hex << v;
    return s.str();
}

// Gives the bits in the order they go on the wire: 0x63 is "01100011" with msb_first and
// "11000110" without.
std::string bits_of(uint8_t byte, bool msb_first)
{
    std::string bits;
    for (int i = 0; i < 8; ++i) {
        const int bit = msb_first ? 7 - i : i;
        bits += ((byte >> bit) & 1) ? '1' : '0';
    }
    return bits;
}

}  // namespace

std::string register_word(chip_model::GpioRegister reg)
{
    const std::string name = chip_model::gpio_register_name(reg);
    std::string word;
    // The word starts after the first underscore; with none, npos + 1 wraps to 0 and the whole
    // name is kept.
    for (char c : name.substr(name.find('_') + 1))
        word += (char)std::tolower((unsigned char)c);
    return word;
}

Accesses tokens(const std::vector<bus::BusAccess> &accesses)
{
    Accesses out;
    uint16_t data = 0;  // the last data write
    for (size_t i = 0; i < accesses.size(); ++i) {
        const bus::BusAccess &a = accesses[i];
        // The gap is judged by the data written before this access, so `data` may only be updated
        // afterwards. Otherwise the closing write, which drops chip select, would hide the settle
        // just ahead of it.
        if (i > 0 && is_settle(a.cycle - accesses[i - 1].cycle, data))
            out.push_back(settle()[0]);
        if (a.write && bus::is_data_access(a))
            data = a.value;
        const auto reg = chip_model::gpio_register_at(a.address);
        std::string name = reg ? register_word(*reg) : "addr" + hex(a.address);
        if (a.width != 16)
            name += "/" + std::to_string(a.width);
        // Only a 16-bit read of the data register becomes the bare "read" that receive_bytes()
        // expects; other reads keep their name and so cannot match it.
        if (a.write)
            out.push_back(name + "=" + hex(a.value));
        else
            out.push_back(reg == chip_model::GpioRegister::Data && a.width == 16 ? "read" : "read " + name);
    }
    return out;
}

Accesses ops(const std::string &text)
{
    Accesses out;
    std::istringstream in(text);
    std::string token;
    while (in >> token)
        out.push_back(token);
    return out;
}

Accesses data_writes(const std::string &text)
{
    Accesses out;
    for (const std::string &value : ops(text))
        out.push_back("data=" + value);
    return out;
}

Accesses send_bits(const std::string &wire_bits)
{
    Accesses out;
    for (char c : wire_bits) {
        if (c == ' ')
            continue;
        // A bad character is recorded as a test failure but does not stop the loop, which goes on
        // to send it as a 0.
        EXPECT_TRUE(c == '0' || c == '1') << "bad bit '" << c << "' in " << wire_bits;
        const bool one = c == '1';
        out.insert(out.end(), 3, one ? "data=6" : "data=4");
        out.push_back(one ? "data=7" : "data=5");
    }
    return out;
}

Accesses send_command(uint8_t command)
{
    return send_bits(bits_of(command, true));
}

Accesses send_data(uint8_t byte)
{
    return send_bits(bits_of(byte, false));
}

Accesses receive_bytes(int n)
{
    Accesses out;
    for (int bit = 0; bit < 8 * n; ++bit) {
        out.insert(out.end(), 5, "data=4");
        out.push_back("data=5");
        out.push_back("read");
    }
    return out;
}

Accesses operator+(Accesses a, const Accesses &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A write is known by its '=', a read by its first four letters, which takes in "read dir" and the
// like.
int count(const Accesses &accesses, bool writes)
{
    int n = 0;
    for (const std::string &t : accesses)
        n += writes ? t.find('=') != std::string::npos : t.compare(0, 4, "read") == 0;
    return n;
}

Accesses opening()
{
    return ops("ctrl=1") + pins_opening();
}

Accesses pins_opening()
{
    return ops("data=1 dir=7 data=1 data=5");
}

Accesses closing()
{
    return data_writes("1 1");
}

Accesses turn_to_receive()
{
    return ops("dir=5");
}

bool is_settle(uint64_t gap_cycles, uint16_t last_data_written)
{
    // A long pause alone is not enough: after a closing the last data written is 1, with chip
    // select low, so the idle time between two operations gives no settle.
    return gap_cycles >= SETTLE_GAP_CYCLES && (last_data_written & GPIO_PIN_CS);
}

Accesses settle()
{
    return {"settle"};
}

Accesses operation(const Accesses &opening, uint8_t command, const Accesses &payload)
{
    // Direction changes and settles are passed as part of the payload, which puts them after the
    // command and before the closing.
    return opening + send_command(command) + payload + closing();
}

Accesses rtc_enable_accesses()
{
    return operation(opening(), chip_model::CMD_STATUS_READ, turn_to_receive() + receive_bytes(1));
}

Accesses rtc_get_accesses()
{
    // The direction is written again between the date and the time half.
    return operation(pins_opening(), chip_model::CMD_DATETIME_READ,
                     turn_to_receive() + receive_bytes(4) + turn_to_receive() + receive_bytes(3));
}

Accesses rtc_set_accesses(const chip_model::DateTime &bcd)
{
    Accesses payload;
    for (uint8_t b : bcd)
        payload = payload + send_data(b);
    // The settle has to come ahead of the closing, while chip select is still high.
    return operation(opening(), chip_model::CMD_DATETIME_WRITE, payload + settle());
}

Accesses rtc_set_status_accesses(uint8_t status)
{
    return operation(opening(), chip_model::CMD_STATUS_WRITE, send_data(status) + settle());
}

Accesses rtc_reset_accesses()
{
    return operation(opening(), chip_model::CMD_RESET, settle());
}

Accesses refresh_accesses()
{
    return rtc_enable_accesses() + rtc_get_accesses();
}

Accesses save_accesses(const chip_model::DateTime &bcd, bool reset)
{
    Accesses out = refresh_accesses();
    if (reset)
        out = out + rtc_reset_accesses() + rtc_set_status_accesses(chip_model::STATUS_24H);
    return out + rtc_set_accesses(bcd);
}

chip_model::DateTime bcd(int year, int month, int day, int weekday, int hour, int minute, int second)
{
    using chip_model::to_bcd;
    return chip_model::DateTime{to_bcd(year),   to_bcd(month),  to_bcd(day),   to_bcd(weekday),
                                to_bcd(hour),   to_bcd(minute), to_bcd(second)};
}

::testing::AssertionResult same_accesses(const Accesses &actual, const Accesses &expected)
{
    // Stops at the first mismatch, or at the end of the shorter list when one is the beginning of
    // the other; only reaching both ends is success.
    size_t i = 0;
    while (i < actual.size() && i < expected.size() && actual[i] == expected[i])
        ++i;
    if (i == actual.size() && i == expected.size())
        return ::testing::AssertionSuccess();

    // Shows up to four tokens on either side of the mismatch, which stands in brackets. For i
    // below 5 it starts at 0, as i - 4 could wrap around in an unsigned type.
    auto window = [i](const Accesses &seq) {
        std::string s;
        const size_t from = i > 4 ? i - 4 : 0;
        for (size_t k = from; k < seq.size() && k < i + 5; ++k)
            s += (k == i ? " [" : " ") + seq[k] + (k == i ? "]" : "");
        return s;
    };
    return ::testing::AssertionFailure()
           << actual.size() << " accesses, expected " << expected.size()
           << "; first difference at access " << i << "\n  actual:  " << window(actual)
           << "\n  expected:" << window(expected);
}

}  // namespace access_text
