// The functions of the image's ELF, for the bench's profile: where each
// one's code lies, so that a traced address can be named. Read with
// elfutils' libelf, which checks the tables and strings against the file
// (all but the section table's place, which this unit checks).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace emu {

struct ElfSymbol {
    uint32_t address;  // without the Thumb bit
    uint32_t size;     // 0 for a label: it reaches to the next symbol
    std::string name;
    bool function;
};

// The functions of a 32-bit ELF and the labels of its hand-written code (not
// the assembler's $a/$t/$d mapping symbols, nor the linker's __ names),
// sorted by address; where a function and a label share an address, the
// function comes last. False, with the reason in error, when the file cannot
// be read, is no 32-bit ELF, or holds no such symbol.
bool read_elf_symbols(const std::string &path, std::vector<ElfSymbol> &symbols, std::string &error);

// The last symbol at or below address (nullptr: below them all). It may end
// before the address: see covers().
const ElfSymbol *symbol_at_or_below(const std::vector<ElfSymbol> &symbols, uint32_t address);

// Whether the address lies in the symbol's code (a label's reaches on).
inline bool covers(const ElfSymbol &s, uint32_t address)
{
    return address >= s.address && (s.size == 0 || address - s.address < s.size);
}

}  // namespace emu
