// The firmware's own translation tables, walked as the core would walk them (stage 1, 4 KiB
// granule, TTBR0 only) in the regime of the level the core runs at: EL3's, EL2's or the EL1&0
// regime's, and the check that a page the firmware uses is mapped the way the chip needs it.
#ifndef VANTA_SIM_CHIP_MMU_H
#define VANTA_SIM_CHIP_MMU_H

#include <cstdint>
#include <functional>
#include <string>

namespace chip {

struct TranslationRegs {
    uint64_t ttbr0 = 0;
    uint64_t tcr = 0;
    uint64_t mair = 0;
    unsigned el = 3;  // the regime: 3 (EL3), 2 (EL2) or 1 (EL1&0, executed at EL1)
};

struct Translation {
    bool mapped = false;
    std::string fault;        // why it is not mapped
    uint64_t phys = 0;        // output address of the page
    uint8_t mem_attr = 0;     // MAIR byte the descriptor selects
    bool writable = false;    // AP[2] clear
    bool executable = false;  // at the regime's level: PXN clear for EL1&0, XN clear otherwise
};

// Reads a 64-bit descriptor at a physical address; false when nothing is there.
using ReadPhys64 = std::function<bool(uint64_t addr, uint64_t* value)>;

Translation translate(uint64_t va, const TranslationRegs& regs, const ReadPhys64& read);

// What the firmware does with a page.
enum class PageUse { Code, Ram, Registers };

// "" when va's page is mapped for that use: to itself (or to `expect_phys` when given; the
// DRAM window is the one alias), normal memory for code and RAM, device memory for registers,
// writable for RAM and registers, executable for code. Otherwise the reason, naming va.
std::string check_page(uint64_t va, uint64_t expect_phys, PageUse use, const TranslationRegs& regs,
                       const ReadPhys64& read);

}  // namespace chip

#endif
