// The chip runner's table walker on translation tables built by the library's own MMU code
// (the programmer's and the bootloader's maps), and the checks it makes of each page.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ChipMmu.h"
#include "Sim.h"
#include "VantaRTSL_MMU.h"

namespace {

// Memory callback handed to check_page for fetching table entries. Addresses are offsets into the
// simulated DRAM, and false tells the walker that the entry cannot be read.
bool read_dram(uint64_t addr, uint64_t* value)
{
    // All eight bytes have to lie in DRAM, so kDramSize - 8 is the last address accepted.
    if (addr + 8 > sim::kDramSize) {
        return false;
    }
    memcpy(value, sim::dram() + addr, 8);
    return true;
}

// Takes the registers as the setup code left them in the simulator, so a call is only meaningful
// after build_tables.
chip::TranslationRegs el3_regs()
{
    const uint64_t* r = sim::cpu().sysreg;
    return {r[VANTA_SYSREG_TTBR0_EL3], r[VANTA_SYSREG_TCR_EL3], r[VANTA_SYSREG_MAIR_EL3]};
}

// The programmer's tables (or the bootloader's), built and enabled at EL3 as on the chip.
void build_tables(bool bootloader)
{
    // The reset comes first because the setup writes both the tables and the system registers into
    // simulator state.
    sim::reset();
    // The map and its region count are chosen as a pair and reach the setup code through this
    // global.
    VantaMmuUserCtrl = bootloader ? VANTA_MMU_USER_CTRL_s{NULL, MMU_BldRamMapInfo, VANTA_MMU_BLD_NUM_RAM_REGION, 0}
                                  : VANTA_MMU_USER_CTRL_s{NULL, MMU_RamMapInfo, VANTA_MMU_FWPROG_NUM_RAM_REGION, 0};
    VantaRTSL_MmuSetupPrimaryProcessorFwprog(0);
    // Bit 0 of SCTLR_EL3 is the MMU enable. A failed ASSERT leaves only this helper; the calling
    // test carries on.
    ASSERT_EQ(sim::cpu().sysreg[VANTA_SYSREG_SCTLR_EL3] & 1, 1u);
}

std::string check(uint64_t va, uint64_t pa, chip::PageUse use)
{
    return chip::check_page(va, pa, use, el3_regs(), read_dram);
}

struct Case {
    const char* name;
    uint64_t va;
    uint64_t pa;
    chip::PageUse use;
    // Otherwise a part of the message that check_page has to return.
    const char* refusal;  // "" when the page passes
};

TEST(ChipMmu, ProgrammerMapPassesWhereItIsUsedAndNowhereElse)
{
    using chip::PageUse;
    // The window shifts addresses down by 0xff700000, so 0xff701000 reaches 0x1000 and expecting
    // an identity mapping there is refused. Its four pages end at 0xff704000.
    const Case kCases[] = {
        {"programmer code", 0x08000000, 0x08000000, PageUse::Code, ""},
        {"last page of DRAM", 0x3ffff000, 0x3ffff000, PageUse::Ram, ""},
        {"window onto physical 0", 0xff700000, 0x0, PageUse::Ram, ""},
        {"window's last whole page", 0xff703000, 0x3000, PageUse::Ram, ""},
        {"window with the wrong target", 0xff701000, 0xff701000, PageUse::Ram, "maps to 0x1000"},
        {"past the window", 0xff704000, 0xff704000, PageUse::Ram, "not mapped"},
        {"APB registers", 0xe8000000, 0xe8000000, PageUse::Registers, ""},
        {"DRAM controller registers", 0xdffe0000, 0xdffe0000, PageUse::Registers, ""},
        {"registers used as memory", 0xec170000, 0xec170000, PageUse::Ram, "as device memory"},
        {"registers as code", 0xe0000000, 0xe0000000, PageUse::Code, "as device memory"},
        {"RAM used as registers", 0x0b410000, 0x0b410000, PageUse::Registers, "normal memory"},
        {"above DRAM", 0x40000000, 0x40000000, PageUse::Ram, "not mapped"},
        {"beyond the device windows", 0xe8200000, 0xe8200000, PageUse::Registers, "not mapped"},
        {"above the translated range", 0x100000000ull, 0x100000000ull, PageUse::Ram, "above the translated range"},
    };
    build_tables(false);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::string problem = check(c.va, c.pa, c.use);
        // An empty refusal needs its own branch, since find("") succeeds on every string and would
        // let any problem pass.
        if (c.refusal[0] == '\0') {
            EXPECT_EQ(problem, "");
        } else {
            EXPECT_NE(problem.find(c.refusal), std::string::npos) << problem;
        }
    }
}

TEST(ChipMmu, OnChipRamIsMappedOnlyInTheBootloader)
{
    build_tables(false);
    EXPECT_NE(check(0xffff0000, 0xffff0000, chip::PageUse::Registers).find("not mapped"), std::string::npos);
    build_tables(true);
    // The bootloader maps its first page as device memory that may be executed (the stub).
    EXPECT_EQ(check(0xffff0000, 0xffff0000, chip::PageUse::Registers), "");
    // One page further on nothing is mapped, which pins the mapping to a single 4 KiB page.
    EXPECT_NE(check(0xffff1000, 0xffff1000, chip::PageUse::Registers).find("not mapped"), std::string::npos);
}

TEST(ChipMmu, WrongDescriptorsAreRefused)
{
    // A register window built with normal write-back memory attributes.
    build_tables(false);
    VANTA_MMU_MAP_INFO_s wrong = _VantaMmuMmioMap[1];
    wrong.Attr.Bits.MemAttr = 0x77;
    ASSERT_EQ(VantaRTSL_MmuTlbSetup(&wrong), 0);
    std::string problem = check(0xe8000000, 0xe8000000, chip::PageUse::Registers);
    EXPECT_NE(problem.find("registers mapped as normal memory (attribute 0x77)"), std::string::npos) << problem;

    // The flat DRAM block without its access flag, then read-only, then pointing elsewhere.
    struct Edit {
        const char* name;
        uint64_t clear, set;
        const char* refusal;
    } const kEdits[] = {
        {"access flag clear", 1ull << 10, 0, "access flag"},
        {"read-only", 0, 1ull << 7, "read-only"},
        {"execute-never code", 0, 1ull << 54, "execute-never"},
        {"output address moved", 0, 1ull << 30, "maps to 0x48000000"},
        {"invalid", 3, 0, "descriptor is invalid"},
    };
    for (const Edit& e : kEdits) {
        SCOPED_TRACE(e.name);
        build_tables(false);
        uint64_t* level1 = reinterpret_cast<uint64_t*>(sim::dram() + (el3_regs().ttbr0 & ~0xfffull));
        level1[0] = (level1[0] & ~e.clear) | e.set;
        problem = check(0x08000000, 0x08000000,
                        e.clear == 0 && e.set == (1ull << 7) ? chip::PageUse::Ram : chip::PageUse::Code);
        EXPECT_NE(problem.find(e.refusal), std::string::npos) << problem;
    }
}

// Execute-never as the core at the regime's level sees it: XN at EL3, PXN at EL1 (where UXN
// binds EL0 only).
TEST(ChipMmu, ExecuteNeverIsTheRegimesOwnBit)
{
    struct {
        unsigned el;
        uint64_t bit;
        bool refused;
    } const kCases[] = {{3, 1ull << 54, true}, {3, 1ull << 53, false}, {1, 1ull << 53, true}, {1, 1ull << 54, false}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(testing::Message() << "EL" << c.el << ", bit " << (c.bit == (1ull << 53) ? 53 : 54));
        build_tables(false);
        uint64_t* level1 = reinterpret_cast<uint64_t*>(sim::dram() + (el3_regs().ttbr0 & ~0xfffull));
        level1[0] |= c.bit;
        chip::TranslationRegs regs = el3_regs();
        regs.el = c.el;
        std::string problem = chip::check_page(0x08000000, 0x08000000, chip::PageUse::Code, regs, read_dram);
        EXPECT_EQ(problem.find("execute-never") != std::string::npos, c.refused) << problem;
    }
}

}  // namespace
