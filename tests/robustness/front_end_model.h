// A model of Kestrin's front end as the user and the cartridge see it, written
// from its documented behaviour: fed each frame's keys, the clock transfers
// decoded from the bus and the screen after the frame, it says what is not as
// it should be. It knows the state (main or edit), the field cursor and the
// values under edit, so it can tell which screen a frame must leave and which
// transfers it may make.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "bus_decoder.h"
#include "platform/input.h"
#include "screens.h"

namespace robustness {

enum class State { Main, Edit };
const char *state_name(State s);

// Keys are the platform's KEY_ bits.
std::string key_names(uint16_t keys);  // "START+UP", "-" for none

constexpr uint8_t CMD_STATUS_READ = 0x63;
constexpr uint8_t CMD_DATETIME_WRITE = 0x64;
constexpr uint8_t CMD_DATETIME_READ = 0x65;

// The title as the program reads it from the cartridge header.
using TitleBytes = std::array<uint8_t, 12>;

class FrontEndModel {
public:
    // The title as the program reads it; unknown (an empty slot): the
    // information screen is not predicted, only held to stand unchanged.
    explicit FrontEndModel(const std::optional<TitleBytes> &title);

    // One frame: the keys held while it ran, its clock transfers, the screen
    // it left. Returns what was wrong (nothing: all as expected) and moves on
    // to the next frame.
    std::vector<std::string> frame(uint16_t held, const std::vector<BusTransfer> &transfers,
                                   const Screen &screen);

    State state() const { return state_; }
    int field() const { return field_; }
    const Record &values() const { return values_; }
    // Date-time records written to the clock (clock form), in order.
    const std::vector<Record> &writes() const { return writes_; }

    struct Counts {
        long frames = 0, edit_frames = 0, refreshes = 0, loads = 0, saves = 0, cancels = 0,
             entries = 0, refused_entries = 0, steps = 0, power_screens = 0;
    };
    const Counts &counts() const { return counts_; }

private:
    void expect_screen(const Screen &expected, const Screen &actual, const char *what);
    void expect_start_screen(const Screen &actual);
    void check_edit_screen(const Screen &actual, const Record &drawn, int drawn_field);
    // Takes the two reads of a refresh or a load from `transfers` at `*next`.
    bool take_reads(const std::vector<BusTransfer> &transfers, size_t *next, uint8_t *status,
                    std::array<uint8_t, 7> *bcd, const char *what);
    void save(const std::vector<BusTransfer> &transfers, size_t *next, const Record &drawn);
    void step(bool up);

    std::optional<std::string> printable_title_;
    State state_ = State::Main;
    int field_ = FIELD_DAY;
    Record values_{};
    int status_ = 0;  // the status byte last read (0 before any read)
    uint16_t held_ = 0;
    std::optional<Screen> shown_;  // unknown only before the first frame
    std::optional<std::array<std::string, 2>> credits_;
    std::vector<Record> writes_;
    std::vector<std::string> problems_;
    Counts counts_;
};

// The editor's value rules (field ranges, month lengths, the policy for
// values out of range), in cursor order of fields.
int month_length(int month, int year);  // 0 for a month that is none
void step_field(Record &values, int field, bool up);

}  // namespace robustness
