// An AArch64 ELF executable as the chip runner needs it: its loadable segments, entry and
// symbols.
#ifndef VANTA_SIM_CHIP_ELF_H
#define VANTA_SIM_CHIP_ELF_H

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace chip {

struct Segment {
    uint64_t addr = 0;  // physical load address
    uint64_t file_size = 0;
    uint64_t mem_size = 0;
    bool exec = false;
    std::vector<uint8_t> bytes;  // file_size bytes
};

struct CodeRange {
    uint64_t addr;
    uint64_t size;
};

class Elf {
public:
    // False with a message when path is not a 64-bit little-endian AArch64 executable.
    bool load(const std::string& path, std::string* error);
    // The same from the file's bytes; `path` names it in messages.
    bool parse(const std::vector<uint8_t>& data, const std::string& path, std::string* error);

    uint64_t entry() const { return entry_; }
    const std::vector<Segment>& segments() const { return segments_; }
    // The instructions of the executable sections: the sections without the data words their
    // `$d` mapping symbols mark (unlike the segments, which hold data too).
    const std::vector<CodeRange>& code() const { return code_; }
    bool has(const std::string& name) const { return symbols_.count(name) != 0; }
    // Address of a symbol; 0 when there is none.
    uint64_t symbol(const std::string& name) const;
    // Size of a function or object symbol; 0 when there is none.
    uint64_t symbol_size(const std::string& name) const;
    // "name+0xoff" of the function or object holding addr, or "?" when none does.
    std::string describe(uint64_t addr) const;
    // One past the highest address any segment occupies.
    uint64_t end() const;

private:
    struct Sym {
        std::string name;
        uint64_t size;
    };
    uint64_t entry_ = 0;
    std::vector<Segment> segments_;
    std::vector<CodeRange> code_;
    void split_code(const std::vector<CodeRange>& sections, const std::map<uint64_t, bool>& mapping);

    std::map<std::string, uint64_t> symbols_;
    std::map<std::string, uint64_t> sizes_;
    std::map<uint64_t, Sym> by_addr_;
};

}  // namespace chip

#endif
