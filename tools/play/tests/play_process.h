// kestrin-play run in a pseudo-terminal, as a user at a terminal runs it:
// keys go in as the bytes a terminal sends, the screen comes out as the text
// kestrin-play draws. The test keeps the terminal's slave side open, so its
// settings can be compared before and after the run.
#pragma once

#include "test_files.h"

#include <array>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include <termios.h>

namespace play_test {

constexpr int BOX_ROWS = 20;
constexpr int BOX_COLUMNS = 30;
using Screen = std::array<std::string, BOX_ROWS>;

class PlayProcess {
public:
    PlayProcess() = default;
    ~PlayProcess();
    PlayProcess(const PlayProcess &) = delete;
    PlayProcess &operator=(const PlayProcess &) = delete;

    // Starts kestrin-play with these arguments on a fresh terminal whose
    // settings are the terminal's defaults (cooked mode, echo on), 80 x 30
    // unless given.
    void start(const std::vector<std::string> &args, int columns = 80, int lines = 30);
    // An environment variable for the process, set before start().
    void set_env(const std::string &name, const std::string &value);
    // The folder the process starts in (empty: the test's own), set before start().
    void set_dir(const std::string &dir) { dir_ = dir; }
    // A limit on the size of the files the process writes, set before
    // start(): with 0 every write to a file fails, as on a full disk.
    void limit_file_size(long bytes) { file_size_limit_ = bytes; }
    // Resizes the terminal, as a user dragging its window does.
    void resize(int columns, int lines);
    void send(const std::string &bytes);

    // Reads output until the screen satisfies `ready` or the time is up;
    // returns whether it did.
    bool wait_for(const std::function<bool(const Screen &)> &ready,
                  std::chrono::milliseconds timeout = std::chrono::milliseconds(5000));
    bool wait_for_text(const std::string &text,
                       std::chrono::milliseconds timeout = std::chrono::milliseconds(5000));
    // The screen as last drawn: the 30 columns inside the border.
    Screen screen() const;
    // The message under the screen, as drawn: wrapped into lines, and those
    // joined again with the space each break took.
    std::vector<std::string> message_lines() const;
    std::string status_line() const;
    std::string screen_dump() const;
    const std::string &output() const { return output_; }

    // Waits for the process to end; returns its wait status.
    int wait_exit(std::chrono::milliseconds timeout = std::chrono::milliseconds(5000));
    void kill_with(int sig);
    bool running() const { return pid_ > 0 && !exited_; }
    int pid() const { return pid_; }

    const struct termios &initial_settings() const { return initial_; }
    struct termios current_settings() const;

private:
    void pump(int timeout_ms);
    std::string last_paint() const;

    std::vector<std::pair<std::string, std::string>> env_;
    std::string dir_;
    long file_size_limit_ = -1;  // -1: none
    int pid_ = -1;
    int master_ = -1;
    int slave_ = -1;
    bool exited_ = false;
    int status_ = 0;
    std::string output_;
    struct termios initial_{};
};

bool same_settings(const struct termios &a, const struct termios &b);
std::string joined(const Screen &s);


}  // namespace play_test
