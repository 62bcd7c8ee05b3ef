// Reads an AArch64 ELF executable: program headers for what to load, the symbol table for the
// seams and for naming addresses in model errors.
#include "ChipElf.h"

#include <elf.h>

#include <cstdio>
#include <cstring>

#include "host_file.h"

namespace chip {

namespace {

// The size is compared with what is left after offset, since offset + size from a damaged header
// could wrap past 64 bits and pass. In 100 bytes, offset 96 with size 8 fails because only 4
// remain.
bool inside(const std::vector<uint8_t>& data, uint64_t offset, uint64_t size)
{
    return offset <= data.size() && size <= data.size() - offset;
}

}  // namespace

bool Elf::load(const std::string& path, std::string* error)
{
    std::vector<uint8_t> data;
    if (!host_file::read_file(path, &data)) {
        *error = "cannot read " + path;
        return false;
    }
    return parse(data, path, error);
}

// A reused object starts empty. A failure can leave the entry and the earlier segments set, so the
// contents count only after true. Headers are copied out with memcpy because their file offsets
// need not be aligned.
bool Elf::parse(const std::vector<uint8_t>& data, const std::string& path, std::string* error)
{
    *this = Elf();
    Elf64_Ehdr eh;
    if (!inside(data, 0, sizeof(eh))) {
        *error = path + " is not an ELF file";
        return false;
    }
    memcpy(&eh, data.data(), sizeof(eh));
    // The entry size and the whole program header table are checked here, so the loop below can
    // step by sizeof(Elf64_Phdr) without a bounds check of its own.
    if (memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 || eh.e_ident[EI_CLASS] != ELFCLASS64 ||
        eh.e_ident[EI_DATA] != ELFDATA2LSB || eh.e_machine != EM_AARCH64 || eh.e_type != ET_EXEC ||
        eh.e_phentsize != sizeof(Elf64_Phdr) || !inside(data, eh.e_phoff, uint64_t{eh.e_phnum} * sizeof(Elf64_Phdr))) {
        *error = path + " is not a 64-bit little-endian AArch64 executable";
        return false;
    }
    entry_ = eh.e_entry;
    for (unsigned i = 0; i < eh.e_phnum; i++) {
        Elf64_Phdr ph;
        memcpy(&ph, data.data() + eh.e_phoff + i * sizeof(ph), sizeof(ph));
        if (ph.p_type != PT_LOAD || ph.p_memsz == 0) {
            continue;
        }
        // The file may hold less than the segment occupies: p_filesz 0x200 with p_memsz 0x500
        // leaves 0x300 bytes that have no contents in Segment::bytes.
        if (!inside(data, ph.p_offset, ph.p_filesz) || ph.p_filesz > ph.p_memsz) {
            *error = path + ": a segment lies outside the file";
            return false;
        }
        Segment s;
        s.addr = ph.p_paddr;
        s.file_size = ph.p_filesz;
        s.mem_size = ph.p_memsz;
        s.exec = (ph.p_flags & PF_X) != 0;
        s.bytes.assign(data.begin() + ph.p_offset, data.begin() + ph.p_offset + ph.p_filesz);
        segments_.push_back(std::move(s));
    }

    // Loading needs no sections, but the scan does: code() stays empty and symbol() gives 0, which
    // scan_code reports as a model error at its first seam.
    if (eh.e_shentsize != sizeof(Elf64_Shdr) || !inside(data, eh.e_shoff, uint64_t{eh.e_shnum} * sizeof(Elf64_Shdr))) {
        return true;  // no section table: no symbols
    }
    std::vector<CodeRange> sections;
    std::map<uint64_t, bool> mapping;  // mapping symbols: address, true where data starts ($d)
    for (unsigned i = 0; i < eh.e_shnum; i++) {
        Elf64_Shdr sh;
        memcpy(&sh, data.data() + eh.e_shoff + i * sizeof(sh), sizeof(sh));
        if (sh.sh_type == SHT_PROGBITS && (sh.sh_flags & SHF_ALLOC) && (sh.sh_flags & SHF_EXECINSTR)) {
            sections.push_back(CodeRange{sh.sh_addr, sh.sh_size});
        }
        // sh_link is the index of the symbol table's string table and is bounded before it selects
        // a header.
        if (sh.sh_type != SHT_SYMTAB || sh.sh_link >= eh.e_shnum || !inside(data, sh.sh_offset, sh.sh_size)) {
            continue;
        }
        Elf64_Shdr strtab;
        memcpy(&strtab, data.data() + eh.e_shoff + sh.sh_link * sizeof(strtab), sizeof(strtab));
        if (!inside(data, strtab.sh_offset, strtab.sh_size)) {
            continue;
        }
        const char* names = reinterpret_cast<const char*>(data.data() + strtab.sh_offset);
        for (uint64_t at = 0; at + sizeof(Elf64_Sym) <= sh.sh_size; at += sizeof(Elf64_Sym)) {
            Elf64_Sym sym;
            memcpy(&sym, data.data() + sh.sh_offset + at, sizeof(sym));
            if (sym.st_name >= strtab.sh_size || sym.st_shndx == SHN_UNDEF) {
                continue;
            }
            // The length is capped at the string table's end, so a last name without a terminator
            // is not read past it.
            std::string name(names + sym.st_name, strnlen(names + sym.st_name, strtab.sh_size - sym.st_name));
            int type = ELF64_ST_TYPE(sym.st_info);
            if (name == "$d" || name.rfind("$d.", 0) == 0 || name == "$x" || name.rfind("$x.", 0) == 0) {
                if (name[1] == 'x') {
                    mapping[sym.st_value] = false;  // at one address, code wins over an empty data run
                } else {
                    // emplace keeps a `$x` already seen at this address, and the assignment above
                    // replaces a `$d`, so symbol order does not matter.
                    mapping.emplace(sym.st_value, true);
                }
            }
            // Mapping symbols stop here, or describe() would name addresses after `$x` instead of
            // their function.
            if (name.empty() || name[0] == '$' || type == STT_FILE || type == STT_SECTION) {
                continue;
            }
            // The last symbol of a name wins. ELF puts local symbols before global ones, so within
            // a table a global replaces a local namesake.
            symbols_[name] = sym.st_value;
            if (type == STT_FUNC || type == STT_OBJECT || type == STT_NOTYPE) {
                auto it = by_addr_.find(sym.st_value);
                // The first name at an address stays unless it has no size and a later one does: a
                // bare label gives way to the sized function it marks.
                if (it == by_addr_.end() || (it->second.size == 0 && sym.st_size != 0)) {
                    by_addr_[sym.st_value] = Sym{name, sym.st_size};
                }
                sizes_[name] = sym.st_size;
            }
        }
    }
    split_code(sections, mapping);
    return true;
}

// The instruction runs of the executable sections: a `$d` mapping symbol starts data words
// (literal pools, tables), which last up to the next mapping symbol or the section's end.
void Elf::split_code(const std::vector<CodeRange>& sections, const std::map<uint64_t, bool>& mapping)
{
    for (const CodeRange& sec : sections) {
        uint64_t end = sec.addr + sec.size;
        uint64_t run = sec.addr;  // start of the current instruction run
        // A section counts as instructions until its first `$d`, so one without mapping symbols is
        // a single run.
        bool in_data = false;
        // With a section at 0x1000 of size 0x100, `$d` at 0x1040 and `$x` at 0x1050, the runs are
        // 0x1000 to 0x1040 and 0x1050 to 0x1100.
        for (auto it = mapping.lower_bound(sec.addr); it != mapping.end() && it->first < end; ++it) {
            if (it->second && !in_data && it->first > run) {
                code_.push_back(CodeRange{run, it->first - run});
            }
            // Only a `$x` that ends data moves the start; a repeated one inside code leaves the
            // run whole.
            if (!it->second && in_data) {
                run = it->first;
            }
            in_data = it->second;
        }
        if (!in_data && end > run) {
            code_.push_back(CodeRange{run, end - run});
        }
    }
}

uint64_t Elf::symbol_size(const std::string& name) const
{
    auto it = sizes_.find(name);
    return it == sizes_.end() ? 0 : it->second;
}

uint64_t Elf::symbol(const std::string& name) const
{
    auto it = symbols_.find(name);
    return it == symbols_.end() ? 0 : it->second;
}

std::string Elf::describe(uint64_t addr) const
{
    // upper_bound finds the first symbol above addr, so the one before it is the nearest at or
    // below.
    auto it = by_addr_.upper_bound(addr);
    if (it == by_addr_.begin()) {
        return "?";
    }
    --it;
    uint64_t offset = addr - it->first;
    // A symbol of size 0x40 at 0x1000 covers 0x103c but not 0x1040. One without a size covers
    // everything up to the next symbol.
    if (it->second.size != 0 && offset >= it->second.size) {
        return "?";
    }
    char text[32];
    snprintf(text, sizeof(text), "+0x%llx", static_cast<unsigned long long>(offset));
    return it->second.name + text;
}

// Memory sizes count, so a zero-filled tail is included; without segments the result is 0.
uint64_t Elf::end() const
{
    uint64_t last = 0;
    for (const Segment& s : segments_) {
        last = std::max(last, s.addr + s.mem_size);
    }
    return last;
}

}  // namespace chip
