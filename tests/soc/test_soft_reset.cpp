/*
 * Runs the firmware's soft reset in the simulator and checks the steps it takes before the chip
 * resets. A test powers the chip on with a boot strap, starts the reset, and reads the record that
 * the ended run leaves behind, along with the registers and the access log. The strap decides
 * which boot device is prepared: SPI NOR and eMMC each have a step of their own, while other
 * devices and USB boot have none. The strap has to be set before the simulator reset, and the
 * clocks come up after it.
 */
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "RctModel.h"
#include "SdModel.h"
#include "SimFixture.h"
#include "SoftResetModel.h"
#include "SpiNorModel.h"
#include "VantaRTSL_PLL.h"
#include "VantaSysSoftReset.h"

namespace {

constexpr uint32_t kRct = 0xec170000u;
constexpr uint32_t kUsbBoot = 1u << 10;
constexpr uint32_t kAhbCtrl = 0xe001b000u + 0xc;
constexpr uint32_t kGicCpuCtrl = 0xf0042000u;

uint32_t Strap(uint32_t boot_mode, bool usb_boot)
{
    // The boot mode starts at bit 4, so eMMC, mode 2, without USB boot gives 0x20 | 0x2000 =
    // 0x2020.
    return (boot_mode << 4) | (usb_boot ? kUsbBoot : 0u) | 0x00002000u;  // plus a reference select bit
}

class SoftResetTest : public SimTest {
protected:
    void SetUp() override
    {
        SimTest::SetUp();
        // The clock state is a global of the code under test that clock setup and one test change,
        // so it is saved here and put back in TearDown.
        saved_clk_ = _VantaClkDomainCtrl;
    }
    void TearDown() override
    {
        // The strap outlives sim::reset(), as PowerOn relies on, so it has to be put back to 0 for
        // the tests that follow.
        sim::rct::set_strap(0);
        _VantaClkDomainCtrl = saved_clk_;
    }

    // Powers the chip on with the strap and brings the clocks up as both programs do.
    static void PowerOn(uint32_t strap)
    {
        sim::rct::set_strap(strap);
        sim::reset();
        VantaRTSL_PllInit(24000000, NULL);
    }

    // The steps of the record in the order they happened.
    static std::vector<std::string> Steps(const sim::RunEnd& end)
    {
        std::vector<std::pair<uint64_t, std::string>> steps;
        for (const auto& w : end.words) {
            // Step entries are named "order." plus the step, with the position as their value.
            // Sorting the pairs by position and cutting the six-character prefix leaves the names
            // in running order.
            if (w.first.rfind("order.", 0) == 0) {
                steps.emplace_back(w.second, w.first.substr(6));
            }
        }
        std::sort(steps.begin(), steps.end());
        std::vector<std::string> names;
        for (const auto& s : steps) {
            names.push_back(s.second);
        }
        return names;
    }

    // Position in the access log of the first write to addr that satisfies pred.
    template <typename Pred>
    static size_t FirstWrite(uint32_t addr, Pred pred)
    {
        const std::vector<sim::RegAccess>& log = sim::access_log();
        for (size_t i = 0; i < log.size(); i++) {
            if (log[i].write && log[i].addr == addr && pred(log[i].value)) {
                return i;
            }
        }
        // A write that is not found gets the position after the last entry, so it compares as
        // later than any real write.
        return log.size();
    }

    VANTA_CLK_DOMAIN_CTRL_s saved_clk_;
};

TEST_F(SoftResetTest, StepsRunInOrderAndOnlyANonUsbBootTouchesTheBootDevice)
{
    struct Case {
        uint32_t boot_mode;
        bool usb_boot;
        const char* boot_step;  // NULL: none
    } cases[] = {
        {0, false, "SpiNorBootDevice"},
        {1, false, NULL},  // NAND
        {2, false, "EmmcBootDevice"},
        {3, false, NULL},  // EEPROM
        {0, true, NULL},
        {2, true, NULL},
    };
    for (const Case& c : cases) {
        const uint32_t strap = Strap(c.boot_mode, c.usb_boot);
        PowerOn(strap);
        // Clearing SysConfig first makes the later comparison with the strap meaningful: the reset
        // path must have restored it.
        sim::rct::set(0x34, 0);  // SysConfig as the running program left it
        // A bit set beforehand shows that the USB reset adds bit 0 and keeps the rest: 0x10
        // becomes 0x11.
        sim::rct::set(0x2cc, 0x10u);

        sim::RunEnd end = EXPECT_RUN_END("soft-reset", VantaSysSoftReset());

        std::vector<std::string> expected = {"OpMode", "SysConfig"};
        if (c.boot_step != NULL) {
            expected.push_back(c.boot_step);
        }
        expected.insert(expected.end(), {"WdtClear", "UsbReset", "ChipResetPrepare"});
        EXPECT_EQ(Steps(end), expected) << "boot mode " << c.boot_mode << (c.usb_boot ? ", USB boot" : "");
        EXPECT_EQ(end.exit_status, sim::kExitSoftReset);
        EXPECT_EQ(end.word("SoftReset0"), 7u);
        EXPECT_EQ(end.word("SysConfig"), strap);
        EXPECT_EQ(end.word("UsbReset"), 0x11u);
        EXPECT_EQ(VantaRTSL_PllGetCoreClk(), 360000000u);
    }
}

TEST_F(SoftResetTest, EmmcBootLeavesTheCardInPreIdleWithItsClockRunning)
{
    PowerOn(Strap(2, false));
    // The clock is divided by a whole number and must not exceed 24 MHz. Dividing 100 MHz by 4
    // gives 25 MHz, which is too fast, so 5 is used and the result is 20 MHz.
    _VantaClkDomainCtrl.PllOutClkFreq[VANTA_PLL_SD] = 100e6f;
    sim::poke32(kRct + 0x4c0, 0xffffffffu);
    sim::set_logging(true);

    EXPECT_RUN_END("soft-reset", VantaSysSoftReset());

    ASSERT_FALSE(sim::sd::commands(0).empty());
    EXPECT_EQ(sim::sd::commands(0).back().argument, 0xf0f0f0f0u);
    EXPECT_EQ(sim::sd::commands(0).back().transfer_ctrl, 0u);
    EXPECT_EQ(sim::peek32(kRct + 0x4c0), (1u << 26) | (1u << 18) | (1u << 17)) << "PHY bypassed";
    EXPECT_EQ(VantaRTSL_PllGetSd0Clk(), 20000000u) << "at most 24 MHz from 100 MHz";
    EXPECT_EQ(sim::peek32(sim::sd::kBase[0] + sim::sd::kMiscCtrl1) & 0x7u, 0x7u) << "clock on and stable";
    EXPECT_EQ(sim::peek32(kGicCpuCtrl) & 0x3u, 0u) << "interrupt signalling off";

    auto any = [](uint32_t) {
        return true;
    };
    size_t phy = FirstWrite(kRct + 0x6f0, any);
    size_t clock = FirstWrite(kRct + 0x00c, any);  // Sd0ClkDivider
    size_t enable = FirstWrite(sim::sd::kBase[0] + sim::sd::kMiscCtrl1, [](uint32_t v) {
        // Waits for both the internal clock (bit 0) and the card clock (bit 2) to be enabled in
        // the same write.
        return (v & 5u) == 5u;
    });
    size_t gic = FirstWrite(kGicCpuCtrl, any);
    size_t cmd0 = FirstWrite(sim::sd::kBase[0] + sim::sd::kTransferCtrl, any);
    EXPECT_LT(phy, clock);
    EXPECT_LT(clock, enable);
    EXPECT_LT(enable, gic);
    EXPECT_LT(gic, cmd0);
    // Closes the chain of comparisons. A missing write would have the log size as its position, so
    // this last check proves that all five writes took place and not just that they are ordered.
    EXPECT_LT(cmd0, sim::access_log().size());
}

TEST_F(SoftResetTest, BusyEmmcLinesDoNotStopTheReset)
{
    PowerOn(Strap(2, false));
    // The command line stays stuck, so CMD0 cannot be issued. The reset has to go on regardless,
    // or a faulty card could keep the chip from restarting.
    sim::sd::set_line_busy(0, sim::sd::Line::Cmd, sim::sd::Busy::Always);

    EXPECT_RUN_END("soft-reset", VantaSysSoftReset());
    EXPECT_TRUE(sim::sd::commands(0).empty());
}

TEST_F(SoftResetTest, SpiNorBootRestoresTheRebootClockAndOtherDevicesAreLeftAlone)
{
    PowerOn(Strap(0, false));
    EXPECT_RUN_END("soft-reset", VantaSysSoftReset());
    EXPECT_EQ(sim::peek32(sim::spinor::kBase + sim::spinor::kFlowControl), 0xbbf80801u);
    EXPECT_TRUE(sim::sd::commands(0).empty());

    // Powers on again so that the flow control value from the SPI NOR case is gone; the 0 below
    // then shows that a NAND boot leaves the register alone.
    PowerOn(Strap(1, false));
    EXPECT_RUN_END("soft-reset", VantaSysSoftReset());
    EXPECT_EQ(sim::peek32(sim::spinor::kBase + sim::spinor::kFlowControl), 0u);
    EXPECT_TRUE(sim::sd::commands(0).empty());
}

TEST_F(SoftResetTest, VideoOutResetBitIsClearedAndTheRestOfAhbCtrlKept)
{
    PowerOn(Strap(1, false));
    sim::poke32(kAhbCtrl, 0xffffffffu);
    EXPECT_RUN_END("soft-reset", VantaSysSoftReset());
    // Starting from all ones, the one bit that goes to 0 is bit 27.
    EXPECT_EQ(sim::peek32(kAhbCtrl), 0xf7ffffffu);
}

TEST_F(SoftResetTest, ChipResetPreparesWaitsThenPullsTheReset)
{
    sim::set_logging(true);
    sim::RunEnd end = EXPECT_RUN_END("soft-reset", VantaCSL_RctChipSoftReset());

    // The first write sets bits 1 and 2 as preparation, and the second adds bit 0, which pulls the
    // reset and ends the run. The spin of 65535 looked for below is the wait that goes with it.
    EXPECT_EQ(sim::writes_to(kRct + sim::soft_reset::kSoftReset0), (std::vector<uint32_t>{6u, 7u}));
    EXPECT_EQ(end.addr, kRct + sim::soft_reset::kSoftReset0);
    const auto& ops = sim::cpu().ops;
    EXPECT_TRUE(std::any_of(ops.begin(), ops.end(), [](const sim::CpuOp& op) {
        return op.kind == sim::CpuOp::Spin && op.value == 65535u;
    }));
}

}  // namespace
