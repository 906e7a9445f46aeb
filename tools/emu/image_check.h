// Checks made before mGBA sees a file: that a path names a readable file,
// and that a file is a multiboot image. mGBA runs whatever it is given, and a
// file that is not an image sends the CPU astray at once.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace emu {

// What is wrong with an image's bytes for a multiboot image: its size, the
// header's fixed byte, the header's complement. Empty when nothing is.
std::string image_fault(const std::vector<uint8_t> &image);

// Whether path names a regular file that can be opened for reading; if not,
// one line naming it and why. `what` says what the file is for ("image").
bool check_readable_file(const std::string &path, const std::string &what, std::string *error);
// check_readable_file, then image_fault of its bytes.
bool check_image_file(const std::string &path, std::string *error);

}  // namespace emu
