// Files for the player's tests: a temporary folder that goes with the test,
// and whole-file reads and writes.
#pragma once

#include <string>

#include "shell_quoted.h"

namespace play_test {

// A directory that is removed with everything in it when the test ends.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;
    const std::string &path() const { return path_; }

private:
    std::string path_;
};

std::string read_file(const std::string &path);
void write_file(const std::string &path, const std::string &text);
bool file_exists(const std::string &path);
using test_support::shell_quoted;

}  // namespace play_test
