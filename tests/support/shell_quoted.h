// A word for a shell command line, whatever it holds (a space, a quote, a
// dollar sign): the tests that run a command through the shell put every
// path in one, so that a checkout in any folder passes them.
#pragma once

#include <string>

namespace test_support {

// In single quotes, each single quote of its own written '\''.
inline std::string shell_quoted(const std::string &word)
{
    std::string out = "'";
    for (char c : word)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

}  // namespace test_support
