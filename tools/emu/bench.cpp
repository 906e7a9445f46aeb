// kestrin-bench: the frame budget of Kestrin's real image, in console cycles.
//
// The image runs in mGBA through the emulator tool, which charges every CPU
// access to the cartridge GPIO port what a console's cartridge bus takes.
// For each kind of frame, the cycles from the start of the frame's work (the
// start of the vertical blank that ends the previous wait) to the program's
// next VBlankIntrWait, against the limit on a frame's work: half the
// vertical blank for every frame but the save's, whose reset and writes each
// wait for a flash cart's translated clock; the heaviest frames that hostile
// cartridges make; each clock transfer of those frames on the bus, against
// the least its accesses can take; and the image size. With --elf and
// --profile, where the cycles of the heavy frames go, function by function,
// traced in the same run.
#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "cart_title.h"
#include "clock_datetime.h"
#include "clock_phases.h"
#include "driver_limits.h"
#include "elf_symbols.h"
#include "emu_session.h"
#include "platform/bus_facts.h"
#include "platform/key_bits.h"

namespace {

// The cartridge bus at the power-on wait states, which start-up sets
// whatever the loader left: a 16-bit access takes 5 cycles (1 + 4 wait
// states).
constexpr uint64_t CART_ACCESS_CYCLES = 5;
// The frames' limits, and the settle's shortest (a shorter closing is a
// read's): driver_limits.h.
using bus::FRAME_WORK_LIMIT;
using bus::SAVE_FRAME_LIMIT;
using bus::SETTLE_SHORTEST;
constexpr uint64_t BIOS_END = 0x4000;
constexpr uint64_t MAX_START_UP_FRAMES = 60;

const char USAGE[] =
    "usage: kestrin-bench --image FILE --font FILE [--elf FILE [--profile]]\n"
    "Prints the frame budget: the console cycles of each kind of frame and each\n"
    "clock operation, and the image's size; with --profile (and the image's ELF)\n"
    "the cycles of each frame by function.\n"
    "\n"
    "Exit status: 0; 1 when the image, the font or the ELF cannot be used; 2 for\n"
    "a wrong option.\n";

// A wrong command line: one line, status 2.
int usage_error(const std::string &line)
{
    std::fprintf(stderr, "kestrin-bench: %s (see --help)\n", line.c_str());
    return 2;
}

std::string thousands(uint64_t v)
{
    std::string digits = std::to_string(v), out;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i && (digits.size() - i) % 3 == 0)
            out += ',';
        out += digits[i];
    }
    return out;
}

// ---- the profile's names, from the image's ELF ----

using Symbol = emu::ElfSymbol;

std::string function_at(const std::vector<Symbol> &symbols, uint32_t address)
{
    if (address < BIOS_END)
        return "(BIOS: interrupt entry and the wait's return)";
    const Symbol *s = emu::symbol_at_or_below(symbols, address);
    if (!s)
        return "(unknown)";
    if (!emu::covers(*s, address))
        return "(between functions)";
    return s->name;
}

// ---- measuring ----

using Profile = std::map<std::string, uint64_t>;  // cycles by function

struct Row {
    std::string kind;
    bool save = false;  // START in the editor: held to the save's own limit
    uint64_t busy = 0;
    uint64_t work_start = 0;  // cycle
    bool waited = false;
    bool start_up = false;
    // Where the work reached its wait, measured from the exact start of the
    // latest vertical blank (none: before the first one), and whether the
    // work began at a blank's start.
    std::optional<uint64_t> wait_after_blank;
    bool began_at_blank = false;
    std::vector<bus::BusAccess> accesses;
    bool profiled = false;
    Profile profile;
};

// One session of the image, frame by frame. A profiled frame is traced
// instruction by instruction, in the same run as the rest.
class Bench {
public:
    Bench(const std::string &image, const std::string &font, const emu::Cartridge &cart,
          const std::vector<Symbol> *symbols, const std::vector<emu::BusWrite> &before_start = {})
        : session_(image, cart, font, before_start), symbols_(symbols)
    {
    }

    // Start-up runs from the reset to the program's first wait, over as many
    // frames as it takes.
    Row start_up(const std::string &kind, bool profiled)
    {
        Row r = begin(kind, profiled);
        r.start_up = true;
        do
            run(0, r);
        while (!session_.last_frame_waited() && session_.frames() < MAX_START_UP_FRAMES);
        return end(r);
    }
    // One frame with these keys held.
    Row frame(const std::string &kind, uint16_t keys, bool profiled = false)
    {
        Row r = begin(kind, profiled);
        run(keys, r);
        return end(r);
    }
    // START in the editor: the save's frame.
    Row save(const std::string &kind, bool profiled = false)
    {
        Row r = frame(kind, KEY_START, profiled);
        r.save = true;
        return r;
    }
    // The largest of several frames with no key.
    Row idle(const std::string &kind, int frames, bool profiled = false)
    {
        Row worst = frame(kind, 0, profiled);
        for (int i = 1; i < frames; ++i) {
            Row r = frame(kind, 0, profiled);
            if (r.busy > worst.busy)
                worst = std::move(r);
        }
        return worst;
    }
    // A frame with no key, so that the same key can go down again.
    void release() { session_.run_frame(0); }
    emu::Session &session() { return session_; }

private:
    Row begin(const std::string &kind, bool profiled)
    {
        session_.clear_gpio_accesses();
        Row r;
        r.kind = kind;
        r.profiled = profiled && symbols_;
        return r;
    }
    void run(uint16_t keys, Row &r)
    {
        if (!r.profiled) {
            session_.run_frame(keys);
            return;
        }
        session_.run_frame_traced(keys, [&](uint32_t address, uint64_t cycles) {
            r.profile[function_at(*symbols_, address)] += cycles;
        });
    }
    Row end(Row &r)
    {
        r.busy = session_.last_frame_busy_cycles();
        r.work_start = session_.last_frame_work_start();
        r.waited = session_.last_frame_waited();
        r.wait_after_blank = session_.last_wait_after_vblank_start();
        r.began_at_blank = session_.last_work_began_at_vblank();
        r.accesses = session_.gpio_accesses();
        return std::move(r);
    }

    emu::Session session_;
    const std::vector<Symbol> *symbols_;
};

// The frames of a tour through every screen, in the order a user meets them.
std::vector<Row> tour(const std::string &image, const std::string &font, const emu::Cartridge &cart,
                      const std::vector<Symbol> *symbols)
{
    Bench b(image, font, cart, symbols);
    std::vector<Row> rows;
    rows.push_back(b.start_up("start-up (once: reset to the first wait)", true));
    b.release();  // the first frame after start-up may still show part of the old picture
    rows.push_back(b.idle("idle, main state", 10));
    rows.push_back(b.frame("refresh, first after insertion", KEY_START));
    b.release();
    rows.push_back(b.frame("refresh (information screen)", KEY_START, true));
    rows.push_back(b.idle("idle, information screen standing", 10));
    // SELECT in the main state only switches the state; the editor's first
    // frame is the next one.
    rows.push_back(b.frame("main state SELECT (enters the editor)", KEY_SELECT));
    rows.push_back(b.frame("editor load (its first frame: load and redraw)", 0, true));
    rows.push_back(b.idle("editor redraw", 10, true));
    rows.push_back(b.frame("editor redraw and UP", KEY_UP));
    rows.push_back(b.frame("editor redraw and RIGHT", KEY_RIGHT));
    rows.push_back(b.save("save (START: redraw, fresh read, write)", true));
    rows.push_back(b.frame("save's result (read-back, result screen)", 0, true));
    b.frame("main state SELECT", KEY_SELECT);
    rows.push_back(b.frame("editor reopened without a load (first frame)", 0));
    rows.push_back(b.frame("cancel (SELECT: redraw, start screen)", KEY_SELECT));
    return rows;
}

// Cartridges that make the heaviest frames: titles whose line feeds push the
// screen's lines down until it scrolls (bytes 10 to 13 each start a new
// line), both refreshes of each; and a clock that reads day 0, which the
// editor reads again every frame, so that START there reloads and then finds
// no calendar date to save.
std::vector<Row> hostile_frames(const std::string &image, const std::string &font, emu::Cartridge cart)
{
    struct Title {
        const char *name;
        chip_model::CartTitle bytes;
    };
    const Title titles[] = {
        {"4 line-feed bytes", {'A', 'B', 10, 'C', 'D', 11, 'E', 'F', 12, 'G', 'H', 13}},
        {"12 line feeds", {10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10}},
    };
    std::vector<Row> rows;
    for (const Title &t : titles) {
        emu::Cartridge c = cart;
        c.title = t.bytes;
        Bench b(image, font, c, nullptr);
        b.start_up("", false);
        b.release();
        rows.push_back(b.frame(std::string("title of ") + t.name + ": first refresh", KEY_START));
        b.release();
        rows.push_back(b.frame(std::string("title of ") + t.name + ": refresh", KEY_START));
    }

    Bench b(image, font, cart, nullptr);
    b.session().project_chip()->set_reply_filter([](uint8_t command, std::vector<uint8_t> &reply) {
        if (command == chip_model::CMD_DATETIME_READ && reply.size() == chip_model::DateTime().size())
            reply[2] = 0;  // the day
    });
    b.start_up("", false);
    for (const uint16_t keys : {KEY_START, KEY_START, KEY_SELECT}) {
        b.release();
        b.frame("", keys);
    }
    b.frame("", 0);  // the editor's first frame
    rows.push_back(b.frame("clock reading day 0: editor START (reload, refused)", KEY_START));
    return rows;
}

const char *command_name(uint8_t command)
{
    switch (command) {
    case chip_model::CMD_RESET: return "reset";
    case chip_model::CMD_STATUS_WRITE: return "status write";
    case chip_model::CMD_STATUS_READ: return "status read";
    case chip_model::CMD_DATETIME_WRITE: return "date-time write";
    case chip_model::CMD_DATETIME_READ: return "date-time read";
    case chip_model::CMD_TIME_WRITE: return "time write";
    case chip_model::CMD_TIME_READ: return "time read";
    default: return nullptr;
    }
}

// The frames of a refresh, an editor load, a step, a save and its result,
// with the loader's WAITCNT in force when the image starts (start-up puts
// back 0), or, in_force, kept in force after start-up; the clock in 12-hour
// mode, so that the save resets the chip and writes the status too: the
// heaviest save, with three settles.
std::vector<Row> after_a_fast_loader(const std::string &image, const std::string &font, emu::Cartridge cart,
                                     bool in_force = false)
{
    cart.status = 0;
    Bench b(image, font, cart, nullptr, {{WAITCNT_ADDRESS, FLASH_CART_MENU_WAITCNT}});
    std::vector<Row> rows;
    b.start_up("", false);
    if (in_force)
        b.session().store({WAITCNT_ADDRESS, FLASH_CART_MENU_WAITCNT});
    b.release();
    rows.push_back(b.frame("refresh", KEY_START));
    b.release();
    rows.push_back(b.frame("main state SELECT", KEY_SELECT));
    rows.push_back(b.frame("editor load", 0));
    rows.push_back(b.frame("editor redraw and UP", KEY_UP));
    b.release();
    rows.push_back(b.save("save (fresh read, reset, status write, write)"));
    rows.push_back(b.frame("save's result (read-back, result screen)", 0));
    return rows;
}

// Typical gaps on the bus: between the clock-low writes of one bit cell, and
// from a clock-high write to the read that samples it.
void bus_gaps(const std::vector<bus::BusAccess> &a, uint64_t &write_gap, uint64_t &read_gap)
{
    std::vector<uint64_t> writes, reads;
    for (size_t i = 1; i < a.size(); ++i) {
        if (a[i].write && a[i - 1].write && a[i].value == 4 && a[i - 1].value == 4)
            writes.push_back(a[i].cycle - a[i - 1].cycle);
        if (!a[i].write && a[i - 1].write)
            reads.push_back(a[i].cycle - a[i - 1].cycle);
    }
    auto median = [](std::vector<uint64_t> v) {
        if (v.empty())
            return (uint64_t)0;
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    write_gap = median(writes);
    read_gap = median(reads);
}

// ---- reporting ----

// The save's frame in two parts: the editor's draw, up to the first access
// to the port (the fresh read), and the rest, from there to the wait.
uint64_t save_draw(const Row &r)
{
    return r.accesses.empty() ? r.busy : std::min(r.busy, r.accesses.front().cycle - r.work_start);
}

void print_rows(const char *heading, const std::vector<Row> &rows)
{
    std::printf("%-52s %9s %10s %9s\n", heading, "busy", "of vblank", "of frame");
    for (const Row &r : rows) {
        std::string note = r.waited ? "" : "  (no wait within the frame)";
        if (r.save)
            note += "  (the draw " + thousands(save_draw(r)) + ", then " + thousands(r.busy - save_draw(r)) + ")";
        std::printf("%-52s %9s %9.1f%% %8.1f%%%s\n", r.kind.c_str(), thousands(r.busy).c_str(),
                    100.0 * r.busy / VBLANK_CYCLES, 100.0 * r.busy / CYCLES_PER_FRAME, note.c_str());
    }
}

const Row *worst_of(const std::vector<const Row *> &rows)
{
    const Row *worst = nullptr;
    for (const Row *r : rows)
        if (!worst || r->busy > worst->busy)
            worst = r;
    return worst;
}

// A frame of the loop begins at a vertical blank's start; its work ends
// inside that same blank when the wait comes less than a blank's length
// after the latest blank's start, and that start is the work's.
bool ends_in_its_blank(const Row &r)
{
    return r.waited && r.began_at_blank && r.wait_after_blank && *r.wait_after_blank == r.busy &&
           r.busy < VBLANK_CYCLES;
}

void print_goals(const std::vector<const std::vector<Row> *> &row_sets)
{
    std::vector<const Row *> others;
    const Row *worst_save = nullptr;
    bool loop_in_blank = true;
    uint64_t latest_end = 0;
    const Row *start_up = nullptr;
    for (const std::vector<Row> *rows : row_sets)
        for (const Row &r : *rows) {
            if (r.save) {
                if (!worst_save || r.busy > worst_save->busy)
                    worst_save = &r;
                continue;
            }
            others.push_back(&r);
            if (r.start_up) {
                start_up = &r;
                continue;
            }
            loop_in_blank = loop_in_blank && ends_in_its_blank(r);
            if (r.wait_after_blank)
                latest_end = std::max(latest_end, *r.wait_after_blank);
        }
    const Row *worst = worst_of(others);
    std::printf("\nmust: no frame's work but the save's over half the vertical blank (%s cycles): %s\n"
                "  worst: %s, %s cycles\n",
                thousands(FRAME_WORK_LIMIT).c_str(), worst->busy <= FRAME_WORK_LIMIT ? "met" : "NOT met",
                worst->kind.c_str(), thousands(worst->busy).c_str());
    if (worst_save) {
        const uint64_t draw = save_draw(*worst_save), rest = worst_save->busy - draw;
        std::printf("must: the save's frame, the editor's draw first, takes at most %s cycles: %s\n"
                    "  worst: %s, the draw %s cycles, then %s (the port's first access to the wait), %s in all\n",
                    thousands(SAVE_FRAME_LIMIT).c_str(), worst_save->busy <= SAVE_FRAME_LIMIT ? "met" : "NOT met",
                    worst_save->kind.c_str(), thousands(draw).c_str(), thousands(rest).c_str(),
                    thousands(worst_save->busy).c_str());
    }
    std::printf("every frame of the loop but the save's ends its work inside the vertical blank it began at: %s\n"
                "  (measured: the wait comes at most %s cycles after the blank's exact start)\n",
                loop_in_blank ? "yes" : "NO", thousands(latest_end).c_str());
    if (start_up) {
        // Start-up begins wherever the loader jumps, and draws the start
        // screen while the display may be scanning it.
        if (!start_up->wait_after_blank)
            std::printf("start-up is not inside a vertical blank: it begins at the reset and reaches its wait "
                        "before the first blank begins\n");
        else
            std::printf("start-up begins at the reset, not at a vertical blank; it reaches its wait %s cycles "
                        "after a blank's start\n",
                        thousands(*start_up->wait_after_blank).c_str());
    }
}

void print_transfers(const std::vector<Row> &rows)
{
    std::printf("\n%-36s %14s %8s %11s %21s %6s\n", "clock transfer, by frame", "accesses", "cycles",
                "to CS fall", "least (accesses x 5)", "ratio");
    const Row *with_reads = nullptr;
    for (const Row &r : rows) {
        const std::vector<bus::BusTransfer> transfers = bus::decode_transfers(r.accesses);
        if (transfers.empty())
            continue;
        std::printf("%s\n", r.kind.c_str());
        for (const bus::BusTransfer &t : transfers) {
            size_t writes = 0, reads = 0;
            for (size_t i = t.first_access; i <= t.last_access; ++i)
                (r.accesses[i].write ? writes : reads)++;
            const uint64_t span = r.accesses[t.last_access].cycle - r.accesses[t.first_access].cycle;
            const uint64_t least = (writes + reads) * CART_ACCESS_CYCLES;
            // The close: from the last clock edge to chip select falling, the
            // settle of a write or the reset.
            const std::vector<bus::BusAccess> own(r.accesses.begin() + (long)t.first_access,
                                                  r.accesses.begin() + (long)t.last_access + 1);
            const std::optional<bus::ClockPhase> close = bus::clock_phases(own).shortest_deselect;
            const uint64_t close_cycles = close ? close->cycles : 0;
            char name[40];
            if (const char *known = command_name(t.command))
                std::snprintf(name, sizeof name, "  %s", known);
            else
                std::snprintf(name, sizeof name, "  command 0x%02X", t.command);
            std::printf("%-36s %5zu W %4zu R %8s %11s %21s %5.2fx\n", name, writes, reads,
                        thousands(span).c_str(), close ? thousands(close_cycles).c_str() : "none",
                        thousands(least).c_str(), (double)(span - close_cycles) / least);
            if (reads && !with_reads)
                with_reads = &r;
        }
    }
    std::printf("(cycles: from the transfer's first GPIO access to its last; to CS fall: from its last clock\n"
                "edge to chip select falling, the settle of a write or the reset; ratio: the cycles without that,\n"
                "over the least)\n");
    if (with_reads) {
        uint64_t write_gap = 0, read_gap = 0;
        bus_gaps(with_reads->accesses, write_gap, read_gap);
        std::printf("on the bus: consecutive clock-low writes %llu cycles apart, a sample read %llu cycles after "
                    "its clock-high write\n",
                    (unsigned long long)write_gap, (unsigned long long)read_gap);
    }
}

// The shortest and longest clock-low and clock-high phase inside the
// transfers of these frames, the shortest and longest time from chip select
// rising to the first clock edge, and the shortest and longest from the last
// clock edge to chip select falling without a settle (after a read),
// measured on the bus.
void print_phases(const char *heading, const std::vector<Row> &rows)
{
    std::optional<bus::ClockPhase> low, high, select, deselect, long_low, long_high, long_select, long_deselect;
    auto keep = [](std::optional<bus::ClockPhase> &shortest, const std::optional<bus::ClockPhase> &p) {
        if (p && (!shortest || p->cycles < shortest->cycles))
            shortest = p;
    };
    auto keep_long = [](std::optional<bus::ClockPhase> &longest, const std::optional<bus::ClockPhase> &p) {
        if (p && (!longest || p->cycles > longest->cycles))
            longest = p;
    };
    for (const Row &r : rows) {
        const bus::ClockPhases p = bus::clock_phases(r.accesses);
        keep(low, p.shortest_low);
        keep(high, p.shortest_high);
        keep(select, p.shortest_select);
        keep_long(long_low, p.longest_low);
        keep_long(long_high, p.longest_high);
        keep_long(long_select, p.longest_select);
        for (const bus::ClockPhase &d : p.deselects)
            if (d.cycles < SETTLE_SHORTEST) {
                keep(deselect, d);
                keep_long(long_deselect, d);
            }
    }
    auto shown = [](const std::optional<bus::ClockPhase> &p) {
        char text[48];
        if (p)
            std::snprintf(text, sizeof text, "%llu cycles (%.2f us)", (unsigned long long)p->cycles,
                          1e6 * (double)p->cycles / CYCLES_PER_SECOND);
        else
            std::snprintf(text, sizeof text, "none");
        return std::string(text);
    };
    std::printf("%s:\n    clock-low phase %s to %s, clock-high phase %s to %s\n", heading, shown(low).c_str(),
                shown(long_low).c_str(), shown(high).c_str(), shown(long_high).c_str());
    std::printf("    chip select rising to the first clock edge %s to %s\n", shown(select).c_str(),
                shown(long_select).c_str());
    std::printf("    the last clock edge to chip select falling, after a read, %s to %s\n", shown(deselect).c_str(),
                shown(long_deselect).c_str());
}

void print_profile(const Row &r)
{
    uint64_t traced = 0;
    std::vector<std::pair<uint64_t, std::string>> top;
    for (const auto &[name, cycles] : r.profile) {
        top.emplace_back(cycles, name);
        traced += cycles;
    }
    std::sort(top.rbegin(), top.rend());
    std::printf("\n%s: %s cycles of work\n", r.kind.c_str(), thousands(r.busy).c_str());
    if (traced != r.busy)
        std::printf("  (the trace adds up to %s)\n", thousands(traced).c_str());
    for (size_t i = 0; i < top.size() && i < 8; ++i)
        std::printf("  %8s  %5.1f%%  %s\n", thousands(top[i].first).c_str(), 100.0 * top[i].first / traced,
                    top[i].second.c_str());
}

}  // namespace

int main(int argc, char **argv)
{
    std::string image, font, elf;
    bool want_profile = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::fputs(USAGE, stdout);
            return 0;
        } else if (a == "--image" || a == "--font" || a == "--elf") {
            if (i + 1 >= argc)
                return usage_error(a + " needs a value");
            (a == "--image" ? image : a == "--font" ? font : elf) = argv[++i];
        } else if (a == "--profile") {
            want_profile = true;
        } else if (a.rfind("-", 0) == 0) {
            return usage_error("unknown option \"" + a + "\"");
        } else {
            return usage_error("takes no arguments, only options; not \"" + a + "\"");
        }
    }
    if (image.empty() || font.empty())
        return usage_error("--image and --font are required");
    std::vector<Symbol> symbols;
    if (want_profile) {
        std::string error;
        if (elf.empty() || !emu::read_elf_symbols(elf, symbols, error)) {
            std::fprintf(stderr, "kestrin-bench: --profile needs --elf with a symbol table%s\n",
                         error.empty() ? "" : (" (" + error + ")").c_str());
            return 1;
        }
    }

    emu::Cartridge cart;
    cart.title = chip_model::make_title("POKEMON EMER");
    cart.datetime = chip_model::parse_datetime("2024-12-31 23:59:58");

    try {
        const std::vector<Row> rows = tour(image, font, cart, want_profile ? &symbols : nullptr);
        const std::vector<Row> hostile = hostile_frames(image, font, cart);
        const std::vector<Row> fast_loader = after_a_fast_loader(image, font, cart);
        const std::vector<Row> fast_in_force = after_a_fast_loader(image, font, cart, true);

        std::printf("Kestrin frame budget in console cycles (2^24 Hz CPU), measured on mGBA 0.10.1: the\n"
                    "emulator's count, with each GPIO port access charged the cartridge bus's wait states\n"
                    "(at WAITCNT 0, as start-up sets it: 5 cycles a 16-bit access)\n\n");
        std::ifstream img(image, std::ios::binary | std::ios::ate);
        const uint64_t size = (uint64_t)img.tellg();
        std::printf("image %s: %s bytes (%.1f KiB, %.1f%% of the %d KiB multiboot limit)\n\n", image.c_str(),
                    thousands(size).c_str(), size / 1024.0, 100.0 * size / MULTIBOOT_MAX_BYTES,
                    MULTIBOOT_MAX_BYTES / 1024);
        print_rows("frame", rows);
        std::printf("\n");
        print_rows("frame of a hostile cartridge", hostile);
        std::printf("\n");
        print_rows("frame, 12-hour clock, WAITCNT 0x4317 at entry", fast_loader);
        std::printf("\n");
        print_rows("frame, 12-hour clock, WAITCNT 0x4317 in force", fast_in_force);
        std::printf("\nvertical blank %s cycles, frame %s cycles\n", thousands(VBLANK_CYCLES).c_str(),
                    thousands(CYCLES_PER_FRAME).c_str());
        print_goals({&rows, &hostile, &fast_loader, &fast_in_force});
        print_transfers(rows);
        print_transfers({fast_loader.end() - 2, fast_loader.end()});  // the save and its result
        print_transfers({fast_in_force.end() - 2, fast_in_force.end()});
        std::printf("\nclock phases inside the transfers, from the write that makes an edge to the write that "
                    "ends it:\n");
        print_phases("  the tour's frames", rows);
        char heading[96];
        std::snprintf(heading, sizeof heading, "  the 12-hour clock's frames, WAITCNT 0x%04X at entry",
                      FLASH_CART_MENU_WAITCNT);
        print_phases(heading, fast_loader);
        std::snprintf(heading, sizeof heading, "  the 12-hour clock's frames, WAITCNT 0x%04X in force",
                      FLASH_CART_MENU_WAITCNT);
        print_phases(heading, fast_in_force);

        if (want_profile) {
            std::printf("\nWhere the cycles go (the same frames, instruction by instruction, by function of %s):\n",
                        elf.c_str());
            for (const Row &r : rows)
                if (r.profiled)
                    print_profile(r);
        }
    } catch (const emu::SessionError &e) {
        std::fprintf(stderr, "kestrin-bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
