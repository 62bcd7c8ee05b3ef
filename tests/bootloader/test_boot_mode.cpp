// Boot-mode areas: the warm-boot test (once per run) and the suspend tag.
#include <cstring>

#include "BldBootMode.h"
#include "RctModel.h"
#include "SimFixture.h"
#include "VantaRTSL_CPU.h"

namespace {

// Each test starts with both 16-byte areas reading 0xFF, writes the request area at DRAM 0x40 and
// the reference area at 0x50 directly or through the setters, and then asks BldIsWarmBoot() or
// BldIsSuspendToRam() for the verdict. The two questions share the request area. The warm-boot
// answer is kept in BldWarmBootState, so that variable must be put back to all ones before a fresh
// answer can be expected.
UINT8* Request()
{
    return sim::dram() + 0x40;
}
UINT8* Reference()
{
    return sim::dram() + 0x50;
}

class BootModeTest : public SimTest {
protected:
    void SetUp() override
    {
        SimTest::SetUp();
        BldWarmBootState = 0xFFFFFFFFU;
    }
    void TearDown() override { sim::rct::set_strap(0); }
};

struct WarmCase {
    const char* name;
    bool reference_ones;  // reference area left all 0xFF
    int differing_byte;   // -1: request equals reference
    bool usb_boot;
    int expected;
};

TEST_F(BootModeTest, WarmBootNeedsAnEqualNonBlankRequestWithoutUsbBoot)
{
    const WarmCase cases[] = {
        {"both areas blank", true, -1, false, 0},           {"equal areas", false, -1, false, 1},
        {"equal on a USB-booted chip", false, -1, true, 0}, {"equal in 15 bytes only", false, 15, false, 0},
        {"first byte differs", false, 0, false, 0},
    };
    for (const WarmCase& c : cases) {
        SCOPED_TRACE(c.name);
        sim::rct::set_strap(c.usb_boot ? sim::rct::kUsbBootBit : 0u);
        sim::reset();
        // SetUp() ran once for the whole table, so without this the answer of the first case would
        // be returned for the later ones.
        BldWarmBootState = 0xFFFFFFFFU;
        if (!c.reference_ones) {
            for (int i = 0; i < 16; i++) {
                Reference()[i] = static_cast<UINT8>(0x10 + i);
            }
        }
        memcpy(Request(), Reference(), 16);
        if (c.differing_byte >= 0) {
            // Flips only the lowest bit: byte 15 goes from 0x1f to 0x1e, which a compare over 15
            // bytes would miss.
            Request()[c.differing_byte] ^= 1;
        }
        EXPECT_EQ(BldIsWarmBoot(), c.expected);
    }
}

TEST_F(BootModeTest, WarmBootAnswerIsKeptForTheRun)
{
    memset(Reference(), 0x5a, 16);
    // The request is still blank here, so the answer is 0, and asking is what fixes it: the
    // matching areas written next no longer change it.
    EXPECT_EQ(BldIsWarmBoot(), 0);
    BldSetWarmBootMagic();
    EXPECT_EQ(memcmp(Request(), Reference(), 16), 0);
    EXPECT_EQ(BldIsWarmBootMagicSet(), 1);
    EXPECT_EQ(BldIsWarmBoot(), 0);
}

TEST_F(BootModeTest, WarmBootReadsThePhysicalAreasWithTheMmuOff)
{
    // The window and the physical addresses are the same memory; with the MMU off the test
    // must not depend on the window mapping.
    VantaRTSL_CpuWriteSysCtrl(VantaRTSL_CpuReadSysCtrl() & ~static_cast<UINT64>(VANTA_SCTLR_MMU_ENABLE));
    memset(Reference(), 0x33, 16);
    memcpy(Request(), Reference(), 16);
    EXPECT_EQ(BldIsWarmBoot(), 1);
}

TEST_F(BootModeTest, SuspendTagIsTheFifteenBytesWithTheirNul)
{
    BldSetSuspendToRamMagic();
    EXPECT_EQ(memcmp(Request(), "SUSPEND-TO-RAM", 15), 0);
    EXPECT_EQ(Request()[15], 0xFF);  // byte 15 left as it was
    EXPECT_EQ(BldIsSuspendToRam(), 1);
    Request()[15] = 0x42;
    EXPECT_EQ(BldIsSuspendToRam(), 1);
    Request()[14] = 'X';  // the tag without its NUL
    EXPECT_EQ(BldIsSuspendToRam(), 0);
}

TEST_F(BootModeTest, ClearFillsTheRequestWithOnesAndCleansIt)
{
    BldSetSuspendToRamMagic();
    BldClearMagic();
    for (int i = 0; i < 16; i++) {
        EXPECT_EQ(Request()[i], 0xFF);
    }
    EXPECT_GT(sim::cache_op_count(VANTA_CACHE_DC_CVAC), 0u);
    EXPECT_EQ(BldIsSuspendToRam(), 0);
}

}  // namespace
