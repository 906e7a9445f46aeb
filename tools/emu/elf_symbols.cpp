#include "elf_symbols.h"

#include <fcntl.h>
#include <gelf.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace emu {

namespace {

// Owns the file and libelf's handle on it.
class ElfFile {
public:
    explicit ElfFile(const std::string &path) : fd_(open(path.c_str(), O_RDONLY | O_CLOEXEC))
    {
        if (fd_ >= 0 && elf_version(EV_CURRENT) != EV_NONE)
            elf_ = elf_begin(fd_, ELF_C_READ, nullptr);
    }
    ~ElfFile()
    {
        elf_end(elf_);
        if (fd_ >= 0)
            close(fd_);
    }
    ElfFile(const ElfFile &) = delete;
    ElfFile &operator=(const ElfFile &) = delete;

    bool opened() const { return fd_ >= 0; }
    Elf *elf() const { return elf_; }

private:
    int fd_;
    Elf *elf_ = nullptr;
};

bool fail(std::string &error, const std::string &path, const std::string &why)
{
    error = path + ": " + why;
    return false;
}

std::string libelf_error() { return elf_errmsg(-1); }

// Functions, and the labels of the hand-written start-up code.
bool wanted(const GElf_Sym &sym, const char *name)
{
    const int type = GELF_ST_TYPE(sym.st_info);
    const bool label = type == STT_NOTYPE && sym.st_shndx != SHN_UNDEF && sym.st_shndx != SHN_ABS && *name &&
                       *name != '$' && std::strncmp(name, "__", 2) != 0;
    return (type == STT_FUNC || label) && sym.st_value != 0;
}

}  // namespace

bool read_elf_symbols(const std::string &path, std::vector<ElfSymbol> &out, std::string &error)
{
    out.clear();
    std::vector<ElfSymbol> symbols;
    ElfFile file(path);
    if (!file.opened())
        return fail(error, path, std::strerror(errno));
    if (!file.elf() || elf_kind(file.elf()) != ELF_K_ELF)
        return fail(error, path, "not an ELF file");
    if (gelf_getclass(file.elf()) != ELFCLASS32)
        return fail(error, path, "not a 32-bit ELF file");
    // libelf gives no sections, and no error, for a section table that lies
    // outside the file.
    GElf_Ehdr eh;
    size_t sections = 0;
    if (!gelf_getehdr(file.elf(), &eh) || elf_getshdrnum(file.elf(), &sections) != 0)
        return fail(error, path, libelf_error());
    if (eh.e_shoff != 0 && sections == 0)
        return fail(error, path, "the section table lies outside the file");

    bool symtab = false;
    for (Elf_Scn *scn = elf_nextscn(file.elf(), nullptr); scn; scn = elf_nextscn(file.elf(), scn)) {
        GElf_Shdr sh;
        if (!gelf_getshdr(scn, &sh))
            return fail(error, path, libelf_error());
        if (sh.sh_type != SHT_SYMTAB)
            continue;
        symtab = true;
        Elf_Data *data = elf_getdata(scn, nullptr);
        if (!data)
            return fail(error, path, "symbol table: " + libelf_error());
        const size_t count = sh.sh_entsize ? sh.sh_size / sh.sh_entsize : 0;
        for (size_t i = 0; i < count; ++i) {
            GElf_Sym sym;
            if (!gelf_getsym(data, (int)i, &sym))
                return fail(error, path, "symbol table: " + libelf_error());
            const char *name = elf_strptr(file.elf(), sh.sh_link, sym.st_name);
            if (!name)
                return fail(error, path, "a symbol's name: " + libelf_error());
            if (!wanted(sym, name))
                continue;
            // Bit 0 marks a Thumb function.
            symbols.push_back(ElfSymbol{(uint32_t)sym.st_value & ~1u, (uint32_t)sym.st_size, name,
                                        GELF_ST_TYPE(sym.st_info) == STT_FUNC});
        }
    }
    if (!symtab)
        return fail(error, path, "no symbol table");
    if (symbols.empty())
        return fail(error, path, "no function in the symbol table");
    // At one address a function wins over a label: the lookup takes the last.
    std::sort(symbols.begin(), symbols.end(), [](const ElfSymbol &a, const ElfSymbol &b) {
        return a.address != b.address ? a.address < b.address : a.function < b.function;
    });
    out = std::move(symbols);
    return true;
}

const ElfSymbol *symbol_at_or_below(const std::vector<ElfSymbol> &symbols, uint32_t address)
{
    auto it = std::upper_bound(symbols.begin(), symbols.end(), address,
                               [](uint32_t a, const ElfSymbol &s) { return a < s.address; });
    return it == symbols.begin() ? nullptr : &*(it - 1);
}

}  // namespace emu
