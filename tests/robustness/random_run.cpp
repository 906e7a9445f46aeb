/*
 * Runs a rig on generated keys and partly garbled chip replies, and checks each frame against the
 * front-end model, the screen layout and a limit on work. random_run builds the cartridge from the
 * seed and gives the rig two callbacks, one that supplies keys and one that judges the result and
 * stops the run at the first problem. The Garbler sits in the cartridge's reply filter and is
 * shared with random_run, which copies its counters once the run is over. The outcome goes into a
 * RandomRunReport, which summary turns into text.
 */
#include "random_run.h"

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <random>
#include <sstream>

#include "bus_decoder.h"
#include "calendar.h"
#include "cart_title.h"
#include "driver_limits.h"
#include "platform/bus_facts.h"

namespace robustness {

namespace {

constexpr uint64_t DEFAULT_SEED = 0x4B657374;  // "Kest"
// Salt for the chip's stream, so that the keys do not depend on how often
// the program reads the clock.
constexpr uint64_t CHIP_STREAM = 0x9E3779B97F4A7C15;
constexpr size_t KEY_HISTORY = 12;
// The frames' limits (driver_limits.h) are console cycles, the same on
// every machine (the emulator charges each GPIO port access what the
// cartridge bus takes on a console). The host counts no cycles of work.
using bus::FRAME_WORK_LIMIT;
using bus::SAVE_FRAME_LIMIT;

// An unset or empty variable gives the fallback. Base 0 lets the prefix choose the base: 10 is
// ten, 0x10 is 16 and 010 is octal, so 8. Text that does not start with a number gives 0, not the
// fallback.
uint64_t env_number(const char *name, uint64_t fallback)
{
    const char *text = std::getenv(name);
    if (!text || !*text)
        return fallback;
    return std::strtoull(text, nullptr, 0);
}

// Held keys per frame: often unchanged (a held key is not pressed again),
// often none, otherwise one to three keys, directions most of all.
class KeyGenerator {
public:
    explicit KeyGenerator(uint64_t seed) : rng_(seed) {}

    // One roll of 0 to 99 chooses the case: 0-29 keeps the held keys, 30-59 lets go of them all,
    // and 60-99 draws a new set. Each call moves the generator on, so it must be called once per
    // frame and in order; keys_of in random_run sees to that.
    uint16_t next()
    {
        const unsigned roll = (unsigned)(rng_() % 100);
        if (roll < HOLD_PERCENT)
            return held_;
        if (roll < HOLD_PERCENT + RELEASE_PERCENT)
            return held_ = 0;
        const unsigned count_roll = (unsigned)(rng_() % 10);
        // Rolls 0-6 give one key, 7-8 two and 9 three. The picks are independent and OR'ed
        // together, so a key drawn twice leaves fewer keys held than the count says.
        const int count = count_roll < 7 ? 1 : count_roll < 9 ? 2 : 3;
        held_ = 0;
        for (int i = 0; i < count; ++i)
            held_ = (uint16_t)(held_ | pick());
        return held_;
    }

private:
    static constexpr unsigned HOLD_PERCENT = 30, RELEASE_PERCENT = 30;

    uint16_t pick()
    {
        struct Weighted {
            uint16_t key;
            unsigned weight;
        };
        static const Weighted KEYS[] = {
            {KEY_UP, 20},     {KEY_DOWN, 20}, {KEY_RIGHT, 14}, {KEY_LEFT, 14}, {KEY_SELECT, 9},
            {KEY_START, 7},   {KEY_A, 4},     {KEY_B, 4},      {KEY_L, 4},     {KEY_R, 4},
        };
        unsigned total = 0;
        for (const Weighted &k : KEYS)
            total += k.weight;
        // The loop takes off one weight after another until the roll falls inside an entry. The
        // weights add up to 100: a roll of 45 passes KEY_UP (25 left) and KEY_DOWN (5 left) and
        // stops at KEY_RIGHT, since 5 is below 14.
        unsigned roll = (unsigned)(rng_() % total);
        for (const Weighted &k : KEYS) {
            if (roll < k.weight)
                return k.key;
            roll -= k.weight;
        }
        // Not reached, as the roll is below the sum of the weights; it gives the function a value
        // on every path.
        return KEY_UP;
    }

    std::mt19937_64 rng_;
    uint16_t held_ = 0;
};

// Garbles some of the chip's replies the ways a worn or foreign cartridge
// might: any status byte, digits above 9, flag bits in day and hour, day 0,
// months that are none, random, all ones, all zeros.
class Garbler {
public:
    explicit Garbler(uint64_t seed) : rng_(seed) {}

    // Edits the reply in place. A roll of 0-14 garbles it, 15-24 swaps a date-time for a valid one
    // from edge_date, and 25-99 leaves it alone. Replies to other commands, or of another length,
    // pass unchanged though they count in replies; the length checks keep the fixed indexes below
    // inside the reply.
    void operator()(uint8_t command, std::vector<uint8_t> &reply)
    {
        ++replies;
        const unsigned roll = (unsigned)(rng_() % 100);
        if (roll >= GARBAGE_PERCENT) {
            if (command == CMD_DATETIME_READ && reply.size() == 7 && roll < GARBAGE_PERCENT + EDGE_PERCENT)
                edge_date(reply);
            return;
        }
        if (command == CMD_STATUS_READ && reply.size() == 1) {
            reply[0] = (uint8_t)rng_();
            ++garbled_status;
            return;
        }
        if (command != CMD_DATETIME_READ || reply.size() != 7)
            return;
        // Counts the attempt, not the change: flag bits drawn as 0, for one, leave the reply as it
        // was.
        ++garbled_datetime;
        static const uint8_t DAY_ZERO[] = {0x00, 0x40, 0x80, 0xC0};
        static const uint8_t NO_MONTH[] = {0x00, 0x13, 0x14, 0x15, 0x0D, 0x0E, 0x0F};
        // The bytes stand in the order edge_date builds them: year, month, day, weekday, hour,
        // minute, second. The remainder is 0 to 6, so the default is case 6 alone.
        switch (rng_() % 7) {
        case 0: {  // one digit above 9
            uint8_t &b = reply[rng_() % 7];
            const uint8_t digit = (uint8_t)(10 + rng_() % 6);
            // The digit, 10 to 15, replaces one half of the byte and the other half stays: 0x23
            // with digit 11 becomes 0xB3 or 0x2B.
            b = (rng_() & 1) ? (uint8_t)((b & 0x0F) | (digit << 4)) : (uint8_t)((b & 0xF0) | digit);
            break;
        }
        case 1:  // flag bits 7-6 in day and hour
            // The bits are OR'ed in and none is cleared: an hour of 0x12 with a draw of 2 becomes
            // 0x92.
            reply[2] = (uint8_t)(reply[2] | ((rng_() % 4) << 6));
            reply[4] = (uint8_t)(reply[4] | ((rng_() % 4) << 6));
            break;
        case 2:
            reply[2] = DAY_ZERO[rng_() % 4];
            break;
        case 3:
            reply[1] = NO_MONTH[rng_() % 7];
            break;
        case 4:
            for (uint8_t &b : reply)
                b = (uint8_t)rng_();
            break;
        case 5:
            reply.assign(7, 0xFF);
            break;
        default:
            reply.assign(7, 0x00);
            break;
        }
    }

    long replies = 0, garbled_status = 0, garbled_datetime = 0, edge_dates = 0;

private:
    static constexpr unsigned GARBAGE_PERCENT = 15, EDGE_PERCENT = 10;

    // A valid record at a wrap of some field (leap days, month ends, the
    // century's ends, the last second of a day), where the editor's rules
    // have their edges; a run would seldom walk there by itself.
    void edge_date(std::vector<uint8_t> &reply)
    {
        static const uint8_t YEARS[] = {0x00, 0x01, 0x23, 0x24, 0x96, 0x99};
        static const uint8_t MONTHS[] = {0x01, 0x02, 0x04, 0x09, 0x11, 0x12};
        static const uint8_t EDGES[] = {0x00, 0x59};
        const uint8_t year = YEARS[rng_() % 6], month = MONTHS[rng_() % 6];
        const int length =
            calendar::days_in_month(calendar::FIRST_YEAR + chip_model::from_bcd(year), chip_model::from_bcd(month));
        // Half the time the 1st, otherwise the last day or the one before it: in a 29-day February
        // 1, 29 or 28.
        const int day = (rng_() & 1) ? 1 : length - (int)(rng_() % 2);
        // A braced list is evaluated from left to right, so the draws fall to the fields in the
        // same order with every compiler. Hour, minute and second each take one end of their
        // range, so 23:59:59 comes up about once in eight.
        reply = {year, month, chip_model::to_bcd(day), (uint8_t)(rng_() % 7),
                 (rng_() & 1) ? (uint8_t)0x23 : (uint8_t)0x00, EDGES[rng_() % 2], EDGES[rng_() % 2]};
        ++edge_dates;
    }
    std::mt19937_64 rng_;
};

// The 0x prefix lets a printed seed go straight back into KESTRIN_SEED, which env_number reads
// with base 0. The longest result is 18 characters and a null, which fits the buffer.
std::string hex64(uint64_t v)
{
    char buf[24];
    std::snprintf(buf, sizeof buf, "0x%llx", (unsigned long long)v);
    return buf;
}

}  // namespace

uint64_t run_seed()
{
    return env_number("KESTRIN_SEED", DEFAULT_SEED);
}

long run_frames(long default_frames)
{
    return (long)env_number("KESTRIN_FRAMES", (uint64_t)default_frames);
}

const char *slot_name(chip_model::SlotKind slot)
{
    // There is no default label, so a compiler that checks switches can point out a new kind of
    // slot. The empty slot leaves the switch for the last return, which also covers a value
    // outside the enum.
    switch (slot) {
    case chip_model::SlotKind::Clock:
        return "a clock cartridge";
    case chip_model::SlotKind::NoClock:
        return "a cartridge without a clock";
    case chip_model::SlotKind::Empty:
        break;
    }
    return "an empty slot";
}

RandomRunReport random_run(Rig &rig, uint64_t seed, long frames, chip_model::SlotKind slot)
{
    static const char *const TITLES[] = {"POKEMON EMER", "POKEMON RUBY", "POKEMON SAPP", "AB", ""};
    // Draws only the cartridge's title, port halfword and start time. Keys and replies have
    // generators of their own, so one more draw here shifts neither.
    std::mt19937_64 setup(seed);
    CartSpec cart;
    cart.slot = slot;
    cart.title = chip_model::make_title(TITLES[setup() % (sizeof TITLES / sizeof TITLES[0])]);
    // Without a clock: any halfword of code under the port with bit 1 clear,
    // so that every reading is all zeros (an empty slot's is all ones).
    cart.rom_at_port = (uint16_t)(setup() & ~2u);
    // A valid start time somewhere in the century.
    cart.datetime =
        chip_model::datetime_at((int64_t)(setup() % (uint64_t)calendar::SECONDS_IN_CENTURY), (int)(setup() % 7));
    // The filter holds a shared pointer, so every copy of the cartridge's filter works on this one
    // Garbler. With a Garbler captured by value, the counters read at the end would stay at zero.
    auto garbler = std::make_shared<Garbler>(seed ^ CHIP_STREAM);
    cart.filter = [garbler](uint8_t command, std::vector<uint8_t> &reply) { (*garbler)(command, reply); };

    FrontEndModel model(title_read(cart));
    KeyGenerator keys(seed);
    std::vector<uint16_t> held;  // per frame, as generated
    RandomRunReport report;

    // Generates each frame's keys once and remembers them. The rig, the model and the report can
    // then ask for the same frame repeatedly and get one answer; calling next() each time would
    // give them different keys. A first request for frame 3 also fills in frames 0 to 2.
    auto keys_of = [&](long frame) {
        while ((long)held.size() <= frame)
            held.push_back(keys.next());
        return held[(size_t)frame];
    };
    auto failure = [&](long frame, State before, const std::vector<std::string> &problems) {
        std::ostringstream out;
        out << "seed " << hex64(seed) << ", frame " << frame << " (repeat with KESTRIN_SEED="
            << hex64(seed) << " KESTRIN_FRAMES=" << frame + 1 << ")\nlast keys held:";
        // Lists at most the last KEY_HISTORY frames, this one included: frames 9 to 20 for frame
        // 20, and 0 to 5 for frame 5. The keys must have been generated by then, which the keys_of
        // call in the check ensures.
        for (long f = frame + 1 > (long)KEY_HISTORY ? frame + 1 - (long)KEY_HISTORY : 0; f <= frame; ++f)
            out << " " << f << ":" << key_names(held[(size_t)f]);
        out << "\nthe frame ran in the " << state_name(before) << " state\n";
        for (const std::string &p : problems)
            out << p << "\n";
        return out.str();
    };

    const auto started = std::chrono::steady_clock::now();
    rig.run(cart, keys_of, [&](long frame, const FrameResult &result) {
        // Taken before model.frame, which can move the model to another state; the report names
        // the state the frame started in.
        const State before = model.state();
        const std::vector<bus::BusTransfer> transfers = bus::decode_transfers(result.accesses);
        std::vector<std::string> problems = model.frame(keys_of(frame), transfers, result.screen);
        std::string layout;
        if (!text_within_layout(result.screen, &layout))
            problems.push_back(layout + ":\n" + printable(result.screen));
        // A single date-time write makes this a save's frame. That decides both which worst figure
        // it can raise and which limit it is held to.
        bool writes = false;
        for (const bus::BusTransfer &t : transfers)
            writes = writes || t.command == CMD_DATETIME_WRITE;
        if (writes && result.busy_cycles > report.worst_save_cycles) {
            report.worst_save_cycles = result.busy_cycles;
            report.worst_save_frame = frame;
        }
        // The strict comparison keeps the earliest of equal frames. A frame of 0 cycles never gets
        // in, so on a rig that counts none the worst frame stays -1 and summary leaves out the
        // cycle figures.
        if (!writes && result.busy_cycles > report.worst_busy_cycles) {
            report.worst_busy_cycles = result.busy_cycles;
            report.worst_busy_frame = frame;
            // Only keys that went down in this frame: with KEY_A held before and KEY_A and KEY_UP
            // now, the result is KEY_UP. Frame 0 has no frame before it, so all its keys count as
            // pressed.
            const uint16_t pressed = (uint16_t)(keys_of(frame) & ~(frame > 0 ? keys_of(frame - 1) : 0));
            std::string commands;
            for (const bus::BusTransfer &t : transfers) {
                char hex[4];
                std::snprintf(hex, sizeof hex, " %02X", t.command);
                commands += hex;
            }
            report.worst_busy_what = std::string(state_name(before)) + " state, pressed " + key_names(pressed) +
                                     ", clock commands" + (transfers.empty() ? " none" : commands);
        }
        if (result.display_frames > 1)
            ++report.long_frames;
        const uint64_t limit = writes ? SAVE_FRAME_LIMIT : FRAME_WORK_LIMIT;
        if (result.busy_cycles > limit)
            problems.push_back(std::string(writes ? "the save's frame" : "the frame's work") + " took " +
                               std::to_string(result.busy_cycles) + " console cycles, over its " +
                               std::to_string(limit));
        // Set before the verdict, so a failing frame is counted too. Frames are numbered from 0,
        // hence the added one.
        report.frames = frame + 1;
        if (!problems.empty()) {
            report.ok = false;
            report.failure = failure(frame, before, problems);
            return false;
        }
        return report.frames < frames;
    });
    // From here on the report is filled in after a failed run as well, so its summary still shows
    // how far the run got.
    report.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    report.counts = model.counts();
    report.replies = garbler->replies;
    report.garbled_status = garbler->garbled_status;
    report.garbled_datetime = garbler->garbled_datetime;
    report.edge_dates = garbler->edge_dates;
    return report;
}

std::string summary(const char *rig_name, uint64_t seed, chip_model::SlotKind slot, const RandomRunReport &r)
{
    const FrontEndModel::Counts &c = r.counts;
    char buf[1024];
    // The arguments must keep the order and types of the conversions in the text, so a new figure
    // needs a change in both places. The string behind hex64(seed).c_str() is a temporary that
    // lives until the call has returned.
    std::snprintf(buf, sizeof buf,
                  "random run on %s, %s: %ld frames checked, seed %s, %.2f s (%.0f frames/s)\n"
                  "  frames in the editor %ld; refreshes %ld (%ld with the power flag, %ld from no clock);\n"
                  "  editor loads %ld (%ld from no clock, %ld with the power flag, back to the information\n"
                  "    screen);\n"
                  "  saves %ld (%ld updated, %ld of them a second on, %ld not, %ld reset first, %ld writing\n"
                  "    nothing to no clock);\n"
                  "  START refused on a date no calendar has %ld; cancels %ld;\n"
                  "  editor entries %ld, refused for the power flag or no clock %ld;\n"
                  "  field steps %ld; chip replies %ld, garbled: %ld status, %ld date-time;\n"
                  "  valid date-times at a wrap of some field %ld\n",
                  rig_name, slot_name(slot), r.frames, hex64(seed).c_str(), r.seconds,
                  r.seconds > 0 ? (double)r.frames / r.seconds : 0.0, c.edit_frames, c.refreshes,
                  c.power_screens, c.no_clock_screens, c.loads, c.loads_from_no_clock, c.loads_with_power_flag,
                  c.saves, c.updated, c.updated_a_second_on, c.not_updated, c.resets, c.saves_to_no_clock, c.refused_saves, c.cancels, c.entries,
                  c.refused_entries, c.steps,
                  r.replies, r.garbled_status, r.garbled_datetime, r.edge_dates);
    // Copied out now because buf is used again for the parts that follow.
    std::string s = buf;
    if (r.worst_busy_frame >= 0) {
        // Console cycles: the emulator charges each GPIO port access what
        // the cartridge bus takes on a console.
        const bool within = r.worst_busy_cycles <= FRAME_WORK_LIMIT;
        std::snprintf(buf, sizeof buf,
                      "  worst frame but a save's: %llu console cycles (%.1f%% of a frame, %.1f%% of the vertical\n"
                      "    blank), at frame %ld (%s);\n"
                      "  frames longer than one display frame: %ld\n"
                      "  no such frame's work over half the vertical blank (%llu cycles): %s\n",
                      (unsigned long long)r.worst_busy_cycles,
                      100.0 * (double)r.worst_busy_cycles / (double)CYCLES_PER_FRAME,
                      100.0 * (double)r.worst_busy_cycles / (double)VBLANK_CYCLES, r.worst_busy_frame,
                      r.worst_busy_what.c_str(), r.long_frames, (unsigned long long)FRAME_WORK_LIMIT,
                      within ? "met" : "NOT met");
        s += buf;
        // A run without a date-time write leaves this at -1, and the line about saves is left out.
        if (r.worst_save_frame >= 0) {
            std::snprintf(buf, sizeof buf,
                          "  worst save's frame: %llu console cycles, at frame %ld; within %llu: %s\n",
                          (unsigned long long)r.worst_save_cycles, r.worst_save_frame,
                          (unsigned long long)SAVE_FRAME_LIMIT,
                          r.worst_save_cycles <= SAVE_FRAME_LIMIT ? "met" : "NOT met");
            s += buf;
        }
    }
    return s;
}

}  // namespace robustness
