#include "access_text.h"

#include <sstream>

namespace access_text {

namespace {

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

Accesses closing()
{
    return data_writes("1 1");
}

Accesses operator+(Accesses a, const Accesses &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

int count(const Accesses &accesses, bool writes)
{
    int n = 0;
    for (const std::string &t : accesses)
        n += (t.compare(0, 4, "read") != 0) == writes;
    return n;
}

::testing::AssertionResult same_accesses(const Accesses &actual, const Accesses &expected)
{
    size_t i = 0;
    while (i < actual.size() && i < expected.size() && actual[i] == expected[i])
        ++i;
    if (i == actual.size() && i == expected.size())
        return ::testing::AssertionSuccess();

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
