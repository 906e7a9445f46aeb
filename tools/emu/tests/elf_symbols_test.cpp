// The ELF symbols the bench profiles by: the image's own, checked against
// binutils' readelf; a tiny ELF built here for the rules the image does not
// show; and broken files, which must be refused with a reason.
#include "elf_symbols.h"
#include "shell_quoted.h"

#include <elf.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using emu::ElfSymbol;

std::string read_bytes(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class TempDir {
public:
    TempDir()
    {
        char tmpl[] = "/tmp/kestrin-elf-XXXXXX";
        if (mkdtemp(tmpl))
            path_ = tmpl;
    }
    ~TempDir()
    {
        for (const std::string &f : files_)
            std::remove(f.c_str());
        rmdir(path_.c_str());
    }
    std::string write(const std::string &name, const std::string &bytes)
    {
        const std::string f = path_ + "/" + name;
        std::ofstream(f, std::ios::binary) << bytes;
        files_.push_back(f);
        return f;
    }

private:
    std::string path_;
    std::vector<std::string> files_;
};

template <class T> T get(const std::string &bytes, size_t offset)
{
    T v;
    std::memcpy(&v, bytes.data() + offset, sizeof v);
    return v;
}
template <class T> void put(std::string &bytes, size_t offset, const T &v)
{
    std::memcpy(&bytes[offset], &v, sizeof v);
}

const ElfSymbol *named(const std::vector<ElfSymbol> &symbols, const std::string &name)
{
    auto it = std::find_if(symbols.begin(), symbols.end(), [&](const ElfSymbol &s) { return s.name == name; });
    return it == symbols.end() ? nullptr : &*it;
}

// ---- the image ----

// A line of `readelf -sW`: "Num: Value Size Type Bind Vis Ndx Name".
struct ReadelfSymbol {
    uint32_t value, size;
    std::string type, ndx, name;
};

std::vector<ReadelfSymbol> readelf_symbols(const std::string &elf)
{
    std::vector<ReadelfSymbol> out;
    const std::string command =
        test_support::shell_quoted(KESTRIN_ARM_READELF) + " -sW " + test_support::shell_quoted(elf);
    std::unique_ptr<FILE, int (*)(FILE *)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe)
        return out;
    char line[512];
    while (std::fgets(line, sizeof line, pipe.get())) {
        std::istringstream in(line);
        std::string num, value, bind, vis;
        ReadelfSymbol s;
        if (!(in >> num >> value >> s.size >> s.type >> bind >> vis >> s.ndx) || num.back() != ':')
            continue;
        std::getline(in >> std::ws, s.name);
        s.value = (uint32_t)std::stoul(value, nullptr, 16);
        out.push_back(s);
    }
    return out;
}

// Every function of the image is read, at its address less the Thumb bit and
// with its size, and nothing else is taken for a function; the start-up's
// labels come too, but no mapping symbol, linker name or absolute value.
TEST(ElfSymbols, TheImagesFunctionsAndStartUpLabelsAsReadelfShowsThem)
{
    std::vector<ElfSymbol> symbols;
    std::string error;
    ASSERT_TRUE(emu::read_elf_symbols(KESTRIN_IMAGE_ELF_PATH, symbols, error)) << error;
    const std::vector<ReadelfSymbol> oracle = readelf_symbols(KESTRIN_IMAGE_ELF_PATH);

    size_t functions = 0, thumb = 0, arm = 0;
    for (const ReadelfSymbol &o : oracle) {
        if (o.type != "FUNC")
            continue;
        ++functions;
        (o.value & 1 ? thumb : arm)++;
        const ElfSymbol *s = named(symbols, o.name);
        ASSERT_NE(s, nullptr) << o.name;
        EXPECT_TRUE(s->function) << o.name;
        EXPECT_EQ(s->address, o.value & ~1u) << o.name;
        EXPECT_EQ(s->size, o.size) << o.name;
    }
    // The image has code of both kinds, so both addresses were checked.
    EXPECT_GT(thumb, 0u);
    EXPECT_GT(arm, 0u);
    EXPECT_EQ(functions, (size_t)std::count_if(symbols.begin(), symbols.end(),
                                               [](const ElfSymbol &s) { return s.function; }));

    // The start-up's entry and a label the profile shows.
    for (const char *label : {"_start", "iwram_copied"}) {
        const ElfSymbol *s = named(symbols, label);
        ASSERT_NE(s, nullptr) << label;
        EXPECT_FALSE(s->function) << label;
    }
    std::map<std::string, std::string> ndx_of;
    for (const ReadelfSymbol &o : oracle)
        ndx_of[o.name] = o.ndx;
    ASSERT_EQ(ndx_of["REG_BASE"], "ABS");  // the start-up's register base, an absolute value
    // The linker's __ names are left out as labels; a function may have one
    // (the linker's veneers between ARM and Thumb code do).
    for (const ElfSymbol &s : symbols) {
        EXPECT_NE(s.name[0], '$') << s.name;
        EXPECT_NE(ndx_of[s.name], "ABS") << s.name;
        if (!s.function) {
            EXPECT_NE(s.name.compare(0, 2, "__"), 0) << s.name;
        }
    }
    EXPECT_TRUE(std::is_sorted(symbols.begin(), symbols.end(),
                               [](const ElfSymbol &a, const ElfSymbol &b) { return a.address < b.address; }));
}

// The lookup the profile makes: an address inside main and at its last byte
// is main's, the byte past it is not; below every symbol there is none; and
// a name the image lacks is not made up.
TEST(ElfSymbols, LookupInTheImage)
{
    std::vector<ElfSymbol> symbols;
    std::string error;
    ASSERT_TRUE(emu::read_elf_symbols(KESTRIN_IMAGE_ELF_PATH, symbols, error)) << error;
    const ElfSymbol *main_fn = named(symbols, "main");
    ASSERT_NE(main_fn, nullptr);
    ASSERT_GT(main_fn->size, 2u);
    for (const uint32_t at : {main_fn->address, main_fn->address + 2, main_fn->address + main_fn->size - 1}) {
        const ElfSymbol *s = emu::symbol_at_or_below(symbols, at);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->name, "main") << std::hex << at;
        EXPECT_TRUE(emu::covers(*s, at));
    }
    const uint32_t past = main_fn->address + main_fn->size;
    const ElfSymbol *after = emu::symbol_at_or_below(symbols, past);
    ASSERT_NE(after, nullptr);
    EXPECT_FALSE(after == main_fn && emu::covers(*after, past));
    EXPECT_EQ(emu::symbol_at_or_below(symbols, symbols.front().address - 1), nullptr);
    EXPECT_EQ(named(symbols, "no_such_function"), nullptr);
}

// ---- a tiny ELF ----

struct TinySymbol {
    const char *name;
    uint32_t value, size;
    unsigned char type;
    uint16_t shndx;
};

// Sections: null, .text (no bytes), .symtab, .strtab; then the section
// table. With symtab false the table's section is a plain one.
constexpr int TEXT = 1, SYMTAB = 2;
std::string tiny_elf(const std::vector<TinySymbol> &syms, bool symtab = true)
{
    std::string strtab(1, '\0');
    std::vector<Elf32_Sym> table(1, Elf32_Sym{});
    for (const TinySymbol &t : syms) {
        Elf32_Sym s{};
        s.st_name = (Elf32_Word)strtab.size();
        strtab += t.name;
        strtab += '\0';
        s.st_value = t.value;
        s.st_size = t.size;
        s.st_info = ELF32_ST_INFO(STB_LOCAL, t.type);
        s.st_shndx = t.shndx;
        table.push_back(s);
    }
    while (strtab.size() % 4)
        strtab += '\0';
    const size_t strtab_at = sizeof(Elf32_Ehdr), symtab_at = strtab_at + strtab.size();
    const size_t shdrs_at = symtab_at + table.size() * sizeof(Elf32_Sym);

    Elf32_Ehdr eh{};
    std::memcpy(eh.e_ident, ELFMAG, SELFMAG);
    eh.e_ident[EI_CLASS] = ELFCLASS32;
    eh.e_ident[EI_DATA] = ELFDATA2LSB;
    eh.e_ident[EI_VERSION] = EV_CURRENT;
    eh.e_type = ET_EXEC;
    eh.e_machine = EM_ARM;
    eh.e_version = EV_CURRENT;
    eh.e_shoff = (Elf32_Off)shdrs_at;
    eh.e_ehsize = sizeof(Elf32_Ehdr);
    eh.e_shentsize = sizeof(Elf32_Shdr);
    eh.e_shnum = 4;

    Elf32_Shdr sh[4]{};
    sh[TEXT].sh_type = SHT_NOBITS;
    sh[TEXT].sh_flags = SHF_ALLOC | SHF_EXECINSTR;
    sh[TEXT].sh_addr = 0x02000000;
    sh[TEXT].sh_size = 0x1000;
    sh[SYMTAB].sh_type = symtab ? SHT_SYMTAB : SHT_PROGBITS;
    sh[SYMTAB].sh_offset = (Elf32_Off)symtab_at;
    sh[SYMTAB].sh_size = (Elf32_Word)(table.size() * sizeof(Elf32_Sym));
    sh[SYMTAB].sh_link = 3;
    sh[SYMTAB].sh_info = (Elf32_Word)table.size();
    sh[SYMTAB].sh_entsize = sizeof(Elf32_Sym);
    sh[3].sh_type = SHT_STRTAB;
    sh[3].sh_offset = (Elf32_Off)strtab_at;
    sh[3].sh_size = (Elf32_Word)strtab.size();

    std::string bytes(reinterpret_cast<const char *>(&eh), sizeof eh);
    bytes += strtab;
    bytes.append(reinterpret_cast<const char *>(table.data()), table.size() * sizeof(Elf32_Sym));
    bytes.append(reinterpret_cast<const char *>(sh), sizeof sh);
    return bytes;
}

const std::vector<TinySymbol> TINY = {
    {"thumb_fn", 0x02000101, 0x20, STT_FUNC, TEXT},
    {"arm_fn", 0x02000200, 0x10, STT_FUNC, TEXT},
    {"label_here", 0x02000200, 0, STT_NOTYPE, TEXT},  // shares the function's address
    {"next_label", 0x02000400, 0, STT_NOTYPE, TEXT},
    {"$t", 0x02000100, 0, STT_NOTYPE, TEXT},
    {"__linker_end", 0x02000800, 0, STT_NOTYPE, TEXT},
    {"ABS_VALUE", 0x04000000, 0, STT_NOTYPE, SHN_ABS},
    {"undefined", 0x02000300, 0, STT_NOTYPE, SHN_UNDEF},
    {"at_zero", 0, 4, STT_FUNC, TEXT},
    {"data", 0x02000600, 4, STT_OBJECT, TEXT},
};

// What the image does not show: a function and a label at one address (the
// function names it), the end of a sized function, and a label reaching to
// the next symbol.
TEST(ElfSymbols, RulesOnATinyElf)
{
    TempDir dir;
    std::vector<ElfSymbol> symbols;
    std::string error;
    ASSERT_TRUE(emu::read_elf_symbols(dir.write("tiny.elf", tiny_elf(TINY)), symbols, error)) << error;
    std::vector<std::string> names;
    for (const ElfSymbol &s : symbols)
        names.push_back(s.name);
    EXPECT_EQ(names, (std::vector<std::string>{"thumb_fn", "label_here", "arm_fn", "next_label"}));

    struct Case {
        uint32_t address;
        const char *name;  // nullptr: none at or below
        bool covered;
    };
    const Case cases[] = {
        {0x020000FF, nullptr, false},
        {0x02000100, "thumb_fn", true},
        {0x0200011F, "thumb_fn", true},
        {0x02000120, "thumb_fn", false},  // between functions
        {0x02000200, "arm_fn", true},
        {0x02000210, "arm_fn", false},
        {0x02000400, "next_label", true},
        {0x02FFFFFF, "next_label", true},
    };
    for (const Case &c : cases) {
        const ElfSymbol *s = emu::symbol_at_or_below(symbols, c.address);
        if (!c.name) {
            EXPECT_EQ(s, nullptr) << std::hex << c.address;
            continue;
        }
        ASSERT_NE(s, nullptr) << std::hex << c.address;
        EXPECT_EQ(s->name, c.name) << std::hex << c.address;
        EXPECT_EQ(emu::covers(*s, c.address), c.covered) << std::hex << c.address;
    }
}

// ---- broken files ----

TEST(ElfSymbols, BrokenFilesAreRefusedWithAReason)
{
    TempDir dir;
    const std::string image = read_bytes(KESTRIN_IMAGE_ELF_PATH);
    ASSERT_GT(image.size(), sizeof(Elf32_Ehdr));
    const std::string tiny = tiny_elf(TINY);
    const auto ehdr = get<Elf32_Ehdr>(tiny, 0);
    const size_t symtab_shdr = ehdr.e_shoff + SYMTAB * sizeof(Elf32_Shdr);
    const auto symtab = get<Elf32_Shdr>(tiny, symtab_shdr);

    std::string shoff_past_end = tiny;
    put<Elf32_Off>(shoff_past_end, offsetof(Elf32_Ehdr, e_shoff), (Elf32_Off)tiny.size());
    std::string many_sections = tiny;
    put<Elf32_Half>(many_sections, offsetof(Elf32_Ehdr, e_shnum), 0x7FFF);
    std::string strtab_link_out = tiny;
    put<Elf32_Word>(strtab_link_out, symtab_shdr + offsetof(Elf32_Shdr, sh_link), 99);
    std::string name_out = tiny;
    put<Elf32_Word>(name_out, symtab.sh_offset + sizeof(Elf32_Sym) + offsetof(Elf32_Sym, st_name), 0x10000);
    std::string symtab_past_end = tiny;
    put<Elf32_Word>(symtab_past_end, symtab_shdr + offsetof(Elf32_Shdr, sh_size), 0x100000);
    // The string table's last name ("data", which ends it unpadded) runs off
    // its end.
    std::string no_terminator = tiny;
    const size_t strtab_shdr = ehdr.e_shoff + 3 * sizeof(Elf32_Shdr);
    const auto strtab = get<Elf32_Shdr>(tiny, strtab_shdr);
    ASSERT_EQ(tiny.compare(strtab.sh_offset + strtab.sh_size - 5, 5, std::string("data", 5)), 0);
    put<Elf32_Word>(no_terminator, strtab_shdr + offsetof(Elf32_Shdr, sh_size), strtab.sh_size - 3);

    const std::string not_elf = "not an ELF file", outside = "the section table lies outside the file",
                      bad_name = "a symbol's name: ";
    struct Case {
        const char *what;
        std::string bytes;
        std::string reason;  // what the error says after the path
    };
    const Case cases[] = {
        {"empty", "", not_elf},
        {"the magic only", std::string(ELFMAG, SELFMAG), not_elf},
        {"a script", "#!/bin/sh\necho hello\n", not_elf},
        {"the image's header only", image.substr(0, sizeof(Elf32_Ehdr)), outside},
        {"the image cut in half", image.substr(0, image.size() / 2), outside},
        {"the host's own 64-bit program", read_bytes("/proc/self/exe"), "not a 32-bit ELF file"},
        {"no symbol table", tiny_elf(TINY, false), "no symbol table"},
        {"no function among the symbols", tiny_elf({{"$a", 0x02000000, 0, STT_NOTYPE, TEXT}}),
         "no function in the symbol table"},
        {"section table past the end", shoff_past_end, outside},
        {"more sections than the file holds", many_sections, outside},
        {"string table out of range", strtab_link_out, bad_name},
        {"a name past its string table", name_out, bad_name},
        {"symbol table past the end", symtab_past_end, "symbol table: "},
        {"a name without its end", no_terminator, bad_name},
    };
    int n = 0;
    for (const Case &c : cases) {
        const std::string path = dir.write("case" + std::to_string(n++) + ".elf", c.bytes);
        std::vector<ElfSymbol> symbols{ElfSymbol{1, 1, "left over", true}};
        std::string error;
        EXPECT_FALSE(emu::read_elf_symbols(path, symbols, error)) << c.what;
        EXPECT_EQ(error.find(path + ": " + c.reason), 0u) << c.what << ": " << error;
        EXPECT_TRUE(symbols.empty()) << c.what;
    }
    std::string error;
    std::vector<ElfSymbol> symbols;
    EXPECT_FALSE(emu::read_elf_symbols(dir.write("x", "") + ".missing", symbols, error));
    EXPECT_NE(error.find("No such file"), std::string::npos) << error;
}

}  // namespace
