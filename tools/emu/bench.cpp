// kestrin-bench: the frame budget of Kestrin's real image, measured in mGBA.
//
// For each kind of frame, the CPU cycles from the start of the frame's work
// (the start of the vertical blank that ends the previous wait) to the
// program's next VBlankIntrWait, against the vertical blank and the frame;
// for each clock operation, its cycles on the bus against the least its
// accesses can take; and the image size. With --elf and --profile, where the
// cycles of the heavy frames go, function by function.
#include <elf.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "emu_session.h"

namespace {

constexpr uint16_t KEY_SELECT = 1 << 2, KEY_START = 1 << 3, KEY_RIGHT = 1 << 4, KEY_UP = 1 << 6;
// The cartridge bus at the power-on wait states: a 16-bit access takes 5
// cycles (1 + 4 wait states).
constexpr uint64_t CART_ACCESS_CYCLES = 5;
constexpr uint64_t GOAL_CYCLES = emu::VBLANK_CYCLES / 4;  // 20,944
constexpr uint64_t BIOS_END = 0x4000;
constexpr uint64_t MULTIBOOT_MAX = 256 * 1024;
constexpr uint64_t MAX_START_UP_FRAMES = 60;

void usage()
{
    std::fputs("usage: kestrin-bench --image FILE --font FILE [--elf FILE [--profile]]\n", stderr);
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

// ---- symbols of the image's ELF, for the profile ----

struct Symbol {
    uint32_t address;
    uint32_t size;
    std::string name;
    bool function;
};

std::vector<Symbol> read_functions(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> elf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<Symbol> symbols;
    if (elf.size() < sizeof(Elf32_Ehdr) || std::memcmp(elf.data(), ELFMAG, SELFMAG) != 0 ||
        elf[EI_CLASS] != ELFCLASS32)
        return symbols;
    Elf32_Ehdr eh;
    std::memcpy(&eh, elf.data(), sizeof(eh));
    auto section = [&](size_t i) {
        Elf32_Shdr sh;
        std::memcpy(&sh, elf.data() + eh.e_shoff + i * eh.e_shentsize, sizeof(sh));
        return sh;
    };
    for (size_t i = 0; i < eh.e_shnum; ++i) {
        const Elf32_Shdr sh = section(i);
        if (sh.sh_type != SHT_SYMTAB)
            continue;
        const Elf32_Shdr strtab = section(sh.sh_link);
        for (size_t off = 0; off + sizeof(Elf32_Sym) <= sh.sh_size; off += sizeof(Elf32_Sym)) {
            Elf32_Sym sym;
            std::memcpy(&sym, elf.data() + sh.sh_offset + off, sizeof(sym));
            const char *name = elf.data() + strtab.sh_offset + sym.st_name;
            // Functions, and the labels of the hand-written start-up code
            // (not the assembler's $a/$t/$d mapping symbols).
            const int type = ELF32_ST_TYPE(sym.st_info);
            const bool label = type == STT_NOTYPE && sym.st_shndx != SHN_UNDEF && sym.st_shndx != SHN_ABS &&
                               *name && *name != '$' && std::strncmp(name, "__", 2) != 0;
            if ((type != STT_FUNC && !label) || sym.st_value == 0)
                continue;
            // Bit 0 marks a Thumb function.
            symbols.push_back(Symbol{sym.st_value & ~1u, sym.st_size, name, type == STT_FUNC});
        }
    }
    // At one address a function wins over a label: the lookup takes the last.
    std::sort(symbols.begin(), symbols.end(), [](const Symbol &a, const Symbol &b) {
        return a.address != b.address ? a.address < b.address : a.function < b.function;
    });
    return symbols;
}

std::string function_at(const std::vector<Symbol> &symbols, uint32_t address)
{
    if (address < BIOS_END)
        return "(BIOS: interrupt entry and the wait's return)";
    auto it = std::upper_bound(symbols.begin(), symbols.end(), address,
                               [](uint32_t a, const Symbol &s) { return a < s.address; });
    if (it == symbols.begin())
        return "(unknown)";
    --it;
    if (it->size && address >= it->address + it->size)
        return "(between functions)";
    return it->name;
}

// ---- measuring ----

struct Row {
    std::string kind;
    uint64_t busy;
    bool waited;
};

class Bench {
public:
    Bench(const std::string &image, const std::string &font, const emu::Cartridge &cart)
        : session_(image, cart, font)
    {
    }

    // One frame with these keys held.
    Row measure(const std::string &kind, uint16_t keys)
    {
        session_.clear_gpio_accesses();
        session_.run_frame(keys);
        accesses_ = session_.gpio_accesses();
        return Row{kind, session_.last_frame_busy_cycles(), session_.last_frame_waited()};
    }
    // A frame with no key, so that the same key can go down again.
    void release() { session_.run_frame(0); }
    // The largest of several idle frames.
    Row measure_idle(const std::string &kind, int frames)
    {
        Row worst{kind, 0, true};
        for (int i = 0; i < frames; ++i) {
            Row r = measure(kind, 0);
            if (r.busy > worst.busy)
                worst = r;
        }
        return worst;
    }
    const std::vector<emu::BusAccess> &accesses() const { return accesses_; }
    emu::Session &session() { return session_; }

private:
    emu::Session session_;
    std::vector<emu::BusAccess> accesses_;
};

struct ClockOp {
    std::string name;
    size_t writes = 0, reads = 0;
    uint64_t span = 0;  // cycles from the op's first GPIO access to its last
};

ClockOp clock_op(const std::string &name, const std::vector<emu::BusAccess> &accesses,
                 const emu::BusTransfer &t)
{
    ClockOp op{name};
    for (size_t i = t.first_access; i <= t.last_access; ++i)
        (accesses[i].write ? op.writes : op.reads)++;
    op.span = accesses[t.last_access].cycle - accesses[t.first_access].cycle;
    return op;
}

// Typical gaps on the bus: between the clock-low writes of one bit cell, and
// from a clock-high write to the read that samples it.
void bus_gaps(const std::vector<emu::BusAccess> &a, uint64_t &write_gap, uint64_t &read_gap)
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

void profile(const std::string &image, const std::string &font, const emu::Cartridge &cart,
             const std::vector<Symbol> &symbols)
{
    struct Step {
        const char *kind;  // null: a frame with no key, not shown
        uint16_t keys;
    };
    // The heavy frames of the table's tour, traced instruction by instruction.
    const Step steps[] = {
        {nullptr, KEY_START}, {nullptr, 0},  // the first refresh after power-on
        {"refresh", KEY_START},
        {nullptr, 0},
        {nullptr, KEY_SELECT},  // into the editor
        {"editor load", 0},
        {"editor redraw", 0},
        {"save", KEY_START},
    };
    emu::Session s(image, cart, font);
    auto show = [&](const char *kind, const std::map<std::string, uint64_t> &by_function, uint64_t total) {
        std::vector<std::pair<uint64_t, std::string>> top;
        for (const auto &[name, cycles] : by_function)
            top.emplace_back(cycles, name);
        std::sort(top.rbegin(), top.rend());
        std::printf("\n%s: %s cycles of work\n", kind, thousands(total).c_str());
        for (size_t i = 0; i < top.size() && i < 8; ++i)
            std::printf("  %8s  %5.1f%%  %s\n", thousands(top[i].first).c_str(), 100.0 * top[i].first / total,
                        top[i].second.c_str());
    };
    std::map<std::string, uint64_t> by_function;
    uint64_t total = 0;
    auto tally = [&](uint32_t address, uint64_t cycles) {
        by_function[function_at(symbols, address)] += cycles;
        total += cycles;
    };
    do
        s.run_frame_traced(0, tally);
    while (!s.last_frame_waited() && s.frames() < MAX_START_UP_FRAMES);
    show("start-up (reset to the first wait)", by_function, total);
    s.run_frame(0);
    for (const Step &step : steps) {
        by_function.clear();
        total = 0;
        s.run_frame_traced(step.keys, tally);
        if (step.kind)
            show(step.kind, by_function, total);
    }
}

}  // namespace

int main(int argc, char **argv)
{
    std::string image, font, elf;
    bool want_profile = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if ((a == "--image" || a == "--font" || a == "--elf") && i + 1 < argc) {
            (a == "--image" ? image : a == "--font" ? font : elf) = argv[++i];
        } else if (a == "--profile") {
            want_profile = true;
        } else {
            usage();
            return 2;
        }
    }
    if (image.empty() || font.empty()) {
        usage();
        return 2;
    }

    emu::Cartridge cart;
    cart.title = emu::make_title("POKEMON EMER");
    cart.datetime = emu::parse_datetime("2024-12-31 23:59:58");

    try {
        Bench b(image, font, cart);
        std::vector<Row> rows;
        // Start-up runs from the reset to the program's first wait, over as
        // many frames as it takes.
        do
            b.session().run_frame(0);
        while (!b.session().last_frame_waited() && b.session().frames() < MAX_START_UP_FRAMES);
        rows.push_back({"start-up (once: reset to the first wait)", b.session().last_frame_busy_cycles(),
                        b.session().last_frame_waited()});
        b.release();  // the first frame after start-up may still show part of the old picture
        rows.push_back(b.measure_idle("idle, main state", 10));
        rows.push_back(b.measure("refresh, first after power-on", KEY_START));
        b.release();
        rows.push_back(b.measure("refresh (information screen)", KEY_START));
        const std::vector<emu::BusAccess> refresh = b.accesses();
        rows.push_back(b.measure_idle("idle, information screen standing", 10));
        // SELECT in the main state only switches the state; the editor's
        // first frame is the next one.
        rows.push_back(b.measure("main state SELECT (enters the editor)", KEY_SELECT));
        rows.push_back(b.measure("editor load (its first frame: load and redraw)", 0));
        rows.push_back(b.measure_idle("editor redraw", 10));
        rows.push_back(b.measure("editor redraw and UP", KEY_UP));
        rows.push_back(b.measure("editor redraw and RIGHT", KEY_RIGHT));
        rows.push_back(b.measure("save (START: status, write, read-back, result)", KEY_START));
        const std::vector<emu::BusAccess> save = b.accesses();
        b.release();
        b.measure("main state SELECT", KEY_SELECT);
        rows.push_back(b.measure("editor reopened without a load (first frame)", 0));
        rows.push_back(b.measure("cancel (SELECT: redraw, start screen)", KEY_SELECT));

        std::printf("Kestrin frame budget, measured in mGBA 0.10.1 (cycles of the 2^24 Hz CPU)\n\n");
        std::ifstream img(image, std::ios::binary | std::ios::ate);
        const uint64_t size = (uint64_t)img.tellg();
        std::printf("image %s: %s bytes (%.1f KiB, %.1f%% of the 256 KiB multiboot limit)\n\n", image.c_str(),
                    thousands(size).c_str(), size / 1024.0, 100.0 * size / MULTIBOOT_MAX);

        std::printf("%-46s %9s %10s %9s\n", "frame", "busy", "of vblank", "of frame");
        uint64_t worst = 0;
        std::string worst_kind;
        bool all_in_blank = true;
        for (size_t i = 0; i < rows.size(); ++i) {
            const Row &r = rows[i];
            std::printf("%-46s %9s %9.1f%% %8.1f%%%s\n", r.kind.c_str(), thousands(r.busy).c_str(),
                        100.0 * r.busy / emu::VBLANK_CYCLES, 100.0 * r.busy / emu::CYCLES_PER_FRAME,
                        r.waited ? "" : "  (no wait within the frame)");
            if (i == 0)
                continue;  // start-up is not a frame of the loop
            if (r.busy > worst) {
                worst = r.busy;
                worst_kind = r.kind;
            }
            all_in_blank = all_in_blank && r.waited && r.busy < emu::VBLANK_CYCLES;
        }
        std::printf("\nvertical blank %s cycles, frame %s cycles; goal for the worst frame: under %s (a quarter "
                    "of the blank)\n",
                    thousands(emu::VBLANK_CYCLES).c_str(), thousands(emu::CYCLES_PER_FRAME).c_str(),
                    thousands(GOAL_CYCLES).c_str());
        std::printf("worst frame of the loop: %s, %s cycles: %s; every frame's work ends inside the vertical "
                    "blank: %s\n",
                    worst_kind.c_str(), thousands(worst).c_str(), worst < GOAL_CYCLES ? "goal met" : "over the goal",
                    all_in_blank ? "yes" : "NO");

        const std::vector<emu::BusTransfer> reads = emu::decode_transfers(refresh);
        const std::vector<emu::BusTransfer> writes = emu::decode_transfers(save);
        // A save on a 24-hour clock: status read, write, status and date-time read back.
        if (reads.size() != 2 || writes.size() != 4) {
            std::fprintf(stderr, "kestrin-bench: expected 2 transfers in a refresh and 4 in a save, saw %zu and %zu\n",
                         reads.size(), writes.size());
            return 1;
        }
        const ClockOp ops[] = {clock_op("rtc_enable", refresh, reads[0]), clock_op("rtc_get", refresh, reads[1]),
                               clock_op("rtc_set", save, writes[1])};
        uint64_t write_gap = 0, read_gap = 0;
        bus_gaps(refresh, write_gap, read_gap);
        std::printf("\n%-11s %14s %12s %22s %7s\n", "clock op", "accesses", "cycles", "least (accesses x 5)", "ratio");
        for (const ClockOp &op : ops) {
            const uint64_t n = op.writes + op.reads;
            const uint64_t least = n * CART_ACCESS_CYCLES;
            std::printf("%-11s %5zu W %4zu R %12s %22s %6.2fx\n", op.name.c_str(), op.writes, op.reads,
                        thousands(op.span).c_str(), thousands(least).c_str(), (double)op.span / least);
        }
        std::printf("(cycles: from the op's first GPIO access to its last, as the emulated bus saw them)\n"
                    "Emulator quirk: mGBA 0.10.1 charges a write to the GPIO registers 1 cycle (no cartridge wait\n"
                    "states) and a read 5, so these ops measure shorter than on a console. Here consecutive\n"
                    "clock-low writes are %llu cycles apart and a sample read comes %llu cycles after its clock-high\n"
                    "write; on a console each write costs 4 cycles more, so rtc_get would take about %s cycles.\n",
                    (unsigned long long)write_gap, (unsigned long long)read_gap,
                    thousands(ops[1].span + 4 * ops[1].writes).c_str());

        if (want_profile) {
            const std::vector<Symbol> symbols = read_functions(elf);
            if (symbols.empty()) {
                std::fprintf(stderr, "kestrin-bench: --profile needs --elf with a symbol table\n");
                return 1;
            }
            std::printf("\nWhere the cycles go (instruction by instruction, by function of %s):\n", elf.c_str());
            profile(image, font, cart, symbols);
        }
    } catch (const emu::SessionError &e) {
        std::fprintf(stderr, "kestrin-bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
