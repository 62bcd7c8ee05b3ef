// The load-range rule that both programs apply to ATF, the firmware updater, the RTOS regions,
// the bootloader's own memory and the low window, and the bootloader's DRAM bound.
#include <gtest/gtest.h>

#include <string>

#include "BldRamLayout.h"
#include "VantaFlashFwProg_LoadRange.h"

namespace {

// This build's RTOS regions: the linker stub lies inside read-only region 0.
VANTA_PLOAD_PARTITION_s Rtos()
{
    // Regions not set below stay zero. The ones set end at 0x62a734 (read-only), 0x63da38 (DSP
    // buffer) and 0x7367c0 (read-write), all below the updater's usual address of 0x1000000.
    VANTA_PLOAD_PARTITION_s p{};
    p.RegionRoStart[0] = 0x20000;
    p.RegionRoSize[0] = 0x60a734;
    p.RegionRwStart[0] = 0x6a9000;
    p.RegionRwSize[0] = 0x8d7c0;
    p.LinkerStubStart = 0x419c20;
    p.LinkerStubSize = 0x18;
    p.DspBufStart = 0x62b000;
    p.DspBufSize = 0x12a38;
    return p;
}

// The expected names also fix the order of reporting, which does not follow the addresses: an
// updater that starts at 0x0fff0000 is still named after the bootloader's memory, which starts
// higher.
struct SetCase {
    const char* label;
    UINT32 atf_addr, atf_size, fw_addr, fw_size;
    bool rtos;
    const char* first;  // nullptr: the set passes
    const char* second;
};

TEST(LoadRangeRule, RefusesOverlapsBetweenImagesAndWithTheFixedMemory)
{
    const UINT32 kFw = 0x1000000;
    // Ends are exclusive, so ranges that merely touch pass: 0x0fff0000 + 0x10000 ends right at the
    // bootloader's first byte, and one byte more overlaps it. ATF at 0x4000 with 200000 bytes ends
    // at 0x34d40, past the RTOS start of 0x20000, while 65536 bytes end at 0x14000.
    const SetCase cases[] = {
        {"the sample firmware", 0x4000, 65536, kFw, 300000, true, nullptr, nullptr},
        {"ATF reaching the RTOS region", 0x4000, 200000, kFw, 300000, true, "ARM_TRUST_FW", "SYS_SW read-only region"},
        {"ATF at 0 is not loaded", 0, 0x100000, kFw, 300000, true, nullptr, nullptr},
        {"ATF inside the low window", 0x3000, 0x1000, kFw, 300000, false, "partition tables", "ARM_TRUST_FW"},
        {"ATF right above the low window", 0x3400, 0x100, kFw, 300000, false, nullptr, nullptr},
        {"updater ending below the bootloader", 0x4000, 65536, 0x0fff0000, 0x10000, true, nullptr, nullptr},
        {"updater over the bootloader's first byte", 0x4000, 65536, 0x0fff0000, 0x10001, true, "BOOTLOADER memory",
         "FW_UPDATER"},
        {"updater over the bootloader's last byte", 0x4000, 65536, BLD_RESERVED_END - 1, 1, true, "BOOTLOADER memory",
         "FW_UPDATER"},
        {"updater right after the bootloader", 0x4000, 65536, BLD_RESERVED_END, 0x1000, true, nullptr, nullptr},
        {"updater over ATF", 0x4000, 65536, 0x8000, 16, false, "ARM_TRUST_FW", "FW_UPDATER"},
        {"updater over the DSP buffer", 0x4000, 65536, 0x63d000, 0x1000, true, "FW_UPDATER", "SYS_SW DSP buffer"},
        {"an empty updater overlaps nothing", 0x4000, 65536, 0x20000, 0, true, nullptr, nullptr},
        {"no RTOS image", 0x20000, 0x100000, kFw, 300000, false, nullptr, nullptr},
    };
    const VANTA_PLOAD_PARTITION_s Regions = Rtos();
    for (const SetCase& c : cases) {
        // A null region pointer means that there is no RTOS image. ATF at 0x20000 then passes,
        // though it would collide with read-only region 0.
        const VANTA_LOAD_SET_s Set = {c.atf_addr, c.atf_size, c.fw_addr, c.fw_size, c.rtos ? &Regions : nullptr};
        VANTA_LOAD_RANGE_s First{};
        VANTA_LOAD_RANGE_s Second{};
        int Rc = FlashFwProg_CheckLoadSet(&Set, &First, &Second);
        if (c.first == nullptr) {
            EXPECT_EQ(Rc, 0) << c.label << ": " << First.pName << " / " << Second.pName;
        } else {
            // Stops the test on a wrong result, because the names are meaningful only after an
            // overlap was found.
            ASSERT_EQ(Rc, -1) << c.label;
            EXPECT_EQ(std::string(First.pName) + " / " + Second.pName, std::string(c.first) + " / " + c.second)
                << c.label;
        }
    }
}

TEST(BldRamLayout, DramRangeEndsAtTheMappedDram)
{
    EXPECT_EQ(BldIsDramRange(BLD_DRAM_SIZE - 0x1000, 0x1000), 1);
    EXPECT_EQ(BldIsDramRange(BLD_DRAM_SIZE - 0x1000, 0x1001), 0);
    // The sum wraps to 0x1000 in 32 bits, so checking only the computed end would accept this
    // range.
    EXPECT_EQ(BldIsDramRange(0xfffff000, 0x2000), 0);
    EXPECT_EQ(BldIsDramRange(0, 0), 1);
}

}  // namespace
