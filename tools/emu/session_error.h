// What a session throws when it cannot start: a file it runs from (the image,
// the font) that cannot be read or used, or a store it cannot make.
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace emu {

class SessionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The bytes of a file a session runs from.
inline std::vector<uint8_t> read_file(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw SessionError("cannot read " + path);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace emu
