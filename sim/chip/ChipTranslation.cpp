// Checks of the firmware's own translation tables, which the emulator does not use (its MMU
// stays off): when the firmware changes how addresses translate, every page it uses must be
// mapped as the chip needs it (ChipMmu.cpp walks the tables).
#include <cstring>

#include "ChipCpu.h"

namespace chip {

namespace {

bool read_phys64(uint64_t addr, uint64_t* value)
{
    if (addr + 8 > sim::kDramSize) {
        return false;
    }
    memcpy(value, sim::host_ptr(static_cast<uint32_t>(addr), 8), 8);
    return true;
}

}  // namespace

bool Core::mmu_on() const
{
    static const VANTA_SYSREG_e kSctlr[4] = {VANTA_SYSREG_SCTLR_EL1, VANTA_SYSREG_SCTLR_EL1, VANTA_SYSREG_SCTLR_EL2,
                                             VANTA_SYSREG_SCTLR_EL3};
    return (sim::cpu().sysreg[kSctlr[level()]] & 1) != 0;
}

TranslationRegs Core::translation_regs() const
{
    const uint64_t* r = sim::cpu().sysreg;
    unsigned el = level() == 0 ? 1 : level();
    TranslationRegs t;
    t.ttbr0 = r[VANTA_SYSREG_TTBR0_EL1 + el - 1];
    t.tcr = r[VANTA_SYSREG_TCR_EL1 + el - 1] & 0xffffffffu;
    t.mair = r[VANTA_SYSREG_MAIR_EL1 + el - 1];
    t.el = el;
    return t;
}

void Core::check_translation(uint64_t va, uint64_t pa, PageUse use)
{
    std::string problem = check_page(va, pa, use, translation_regs(), read_phys64);
    if (!problem.empty()) {
        sim::model_error("translation tables: " + problem + ", used in the block " + where(block_));
    }
}

void Core::check_register_page(uint32_t addr)
{
    if (mmu_on()) {
        check_translation(addr, addr, PageUse::Registers);
    }
}

// With the MMU on, every page the image occupies, the DRAM window and every register page
// used so far must be mapped as the chip needs them.
void Core::translation_changed()
{
    if (!mmu_on()) {
        return;
    }
    for (const Segment& s : elf_.segments()) {
        for (uint64_t page = s.addr & ~(kPage - 1); page < s.addr + s.mem_size; page += kPage) {
            check_translation(page, page, s.exec ? PageUse::Code : PageUse::Ram);
        }
    }
    for (uint64_t off = 0; off < sim::kWindowSize; off += kPage) {
        check_translation(sim::kWindowVirt + off, off, PageUse::Ram);
    }
    for (uint32_t page : register_pages_seen_) {
        check_translation(uint64_t{page} << 12, uint64_t{page} << 12, PageUse::Registers);
    }
}

}  // namespace chip
