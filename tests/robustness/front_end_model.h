// A model of Kestrin's front end as the user and the cartridge see it: fed
// each frame's keys, the clock transfers decoded from the bus and the screen
// after the frame, it says what is not as it should be. It does not compute
// what the program computes: the values under edit are read off the editor's
// screen and held to facts (a step moves one field within its range, by the
// chip model's calendar; a load shows the record read, each field at most
// its top; a load that finds no clock or the power flag leaves the editor;
// a save writes what was shown, only a calendar date and values the clock
// can hold, resetting the clocks the games reset), and a save's result
// screen, the next frame's, to what the clock read back then.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "bus_decoder.h"
#include "clock_chip_model.h"
#include "platform/input.h"
#include "screens.h"

namespace robustness {

using namespace screens;

enum class State { Main, Edit, Result };
const char *state_name(State s);

// Keys are the platform's KEY_ bits.
std::string key_names(uint16_t keys);  // "START+UP", "-" for none

using chip_model::CMD_DATETIME_READ;
using chip_model::CMD_DATETIME_WRITE;
using chip_model::CMD_RESET;
using chip_model::CMD_STATUS_READ;
using chip_model::CMD_STATUS_WRITE;

class FrontEndModel {
public:
    // The title as the program reads it; unknown (an empty slot): the
    // information screen is not predicted, only held to stand unchanged.
    explicit FrontEndModel(const std::optional<chip_model::CartTitle> &title);

    // One frame: the keys held while it ran, its clock transfers, the screen
    // it left. Returns what was wrong (nothing: all as expected) and moves on
    // to the next frame.
    std::vector<std::string> frame(uint16_t held, const std::vector<bus::BusTransfer> &transfers,
                                   const Screen &screen);

    State state() const { return state_; }
    int field() const { return field_; }
    const Record &values() const { return values_; }
    // Date-time records written to the clock (clock form), in order.
    const std::vector<Record> &writes() const { return writes_; }

    struct Counts {
        long frames = 0, edit_frames = 0, refreshes = 0, loads = 0, saves = 0, cancels = 0,
             entries = 0, refused_entries = 0, steps = 0, power_screens = 0, no_clock_screens = 0,
             updated = 0, updated_a_second_on = 0, not_updated = 0, resets = 0, refused_saves = 0,
             saves_to_no_clock = 0, loads_from_no_clock = 0, loads_with_power_flag = 0;
    };
    const Counts &counts() const { return counts_; }

private:
    struct Step {
        int field;
        bool up;
    };

    void expect_screen(const Screen &expected, const Screen &actual, const char *what);
    void expect_start_screen(const Screen &actual);
    // The values of an editor screen, or none if it is not one.
    std::optional<Record> read_edit_screen(const Screen &actual, int drawn_field);
    // What a step may have made of `before`: problems if `after` is not that.
    void check_step(const Record &before, const Record &after, const Step &step, const char *shown_by);
    // Takes the two reads of a refresh or a load from `transfers` at `*next`.
    bool take_reads(const std::vector<bus::BusTransfer> &transfers, size_t *next, uint8_t *status,
                    std::array<uint8_t, 7> *bcd, const char *what);
    // START with a calendar date: the save's frame, then the result's.
    void save(const std::vector<bus::BusTransfer> &transfers, size_t *next);
    void result(const std::vector<bus::BusTransfer> &transfers, size_t *next, const Screen &screen);
    // The information screen for a reading, if the title is printable.
    void expect_info_screen(const Screen &screen, uint8_t status, const std::array<uint8_t, 7> &bcd);

    std::optional<std::string> printable_title_;
    State state_ = State::Main;
    int field_ = FIELD_DAY;
    Record values_{};           // as last shown (or loaded, or written)
    std::optional<Step> step_;  // the last edit frame's UP or DOWN, not yet shown
    bool cleared_ = true;       // the record was cleared: the next edit frame loads
    int status_ = 0;  // the status byte last read (0 before any read)
    bool no_clock_ = false;  // the last reading came from no clock
    uint16_t held_ = 0;
    std::optional<Screen> shown_;  // unknown only before the first frame
    std::optional<std::array<std::string, 2>> credits_;
    std::vector<Record> writes_;
    Record saved_{};  // the record a save sent (clock form), for its result
    Record saved_later_{};  // that record one second later (clock form)
    std::vector<std::string> problems_;
    Counts counts_;
};

}  // namespace robustness
