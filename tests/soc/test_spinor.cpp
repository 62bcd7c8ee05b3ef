/*
 * Drives the SPI NOR driver against a simulated controller and checks the transfers it starts, the
 * dividers it picks and the registers it leaves behind. Tests plant state directly in the driver's
 * globals, make a driver call, then read back simulated registers or the model's transfer list.
 * The device record is a local of the test that the driver reaches through pNorDevInfo, so the
 * pointer must not be used once that local is gone. The fixture zeroes both driver control
 * structures before a test and puts the clock domain state back after it.
 */
#include <cstring>
#include <vector>

#include "SimFixture.h"
#include "SpiNorModel.h"
#include "VantaCSL_SpiNOR.h"
#include "VantaRTSL_GIC.h"
#include "VantaRTSL_PLL.h"
#include "VantaRTSL_SpiNOR.h"
#include "VantaSpiNOR.h"

namespace {

using namespace sim::spinor;

constexpr uint32_t kRct = 0xec170000u;
constexpr uint32_t kSpi2ClkDivider = kRct + 0x518u;
constexpr uint32_t kSpi2RefClkSelect = kRct + 0x51cu;
constexpr uint32_t kGicSetEnable = 0xf0041000u + 0x100u;

VANTA_NORSPI_DEV_INFO_s TestDevice()
{
    // Read and program get different lane counts, so a command word built from the wrong one
    // cannot match its expected value.
    VANTA_NORSPI_DEV_INFO_s dev = {};
    dev.pDevName = "test flash";
    dev.SpiFrequncy = 50000000;
    dev.Read.DataLane = VANTA_NORSPI_DATA_4_LANE;
    dev.Program.DataLane = VANTA_NORSPI_DATA_2_LANE;
    dev.ResetEnable = 0x66;
    dev.Reset = 0x99;
    return dev;
}

class SpiNorTest : public SimTest {
protected:
    void SetUp() override
    {
        SimTest::SetUp();
        // These globals outlive a test. Without the clearing, pNorDevInfo could still point at a
        // dead local of an earlier test, and Isinit could still be set.
        memset(&_VantaRTSL_NorSpiCtrl, 0, sizeof(_VantaRTSL_NorSpiCtrl));
        memset(&_VantaNOR_SPI_Ctrl, 0, sizeof(_VantaNOR_SPI_Ctrl));
        saved_clk_ = _VantaClkDomainCtrl;
    }
    void TearDown() override { _VantaClkDomainCtrl = saved_clk_; }

    static uint32_t Reg(uint32_t offset) { return sim::peek32(kBase + offset); }
    // The divider occupies bits 10 to 17; the shift binds tighter than the mask, so 0xfffc03ff
    // yields 0.
    static uint32_t ClkDivider() { return Reg(kFlowControl) >> 10 & 0xffu; }

    VANTA_CLK_DOMAIN_CTRL_s saved_clk_;
};

TEST_F(SpiNorTest, EachCommandTypeStartsATransferWithItsLaneWord)
{
    VANTA_NORSPI_DEV_INFO_s dev = TestDevice();  // read on 4 lanes (2), program on 2 lanes (1)
    _VantaRTSL_NorSpiCtrl.pNorDevInfo = &dev;
    // Types 3 and 8 carry the program lane code 1 at bit 10, types 4, 5 and 6 the read lane code
    // 2. Types 1, 2 and 7 expect words that do not depend on the device record.
    struct Case {
        UINT8 type;
        uint32_t word;
    } cases[] = {
        {1, 0x2},
        {2, 0x601},
        {3, 0x2 | 1u << 10},
        {4, 0x1 | 2u << 10},
        {5, 0x1 | 2u << 10 | 2u << 12 | 1u << 28 | 1u << 30},
        {6, 0x1 | 2u << 10 | 2u << 12},
        {7, 0x202},
        {8, 0x2 | 1u << 10 | 1u << 12},
    };
    for (const Case& c : cases) {
        for (UINT8 lsb_first : {0, 1}) {
            // Empties the transfer list, so a size of 1 counts this command alone. The driver's
            // pointer to dev has to survive the reset.
            sim::reset();
            dev.LSBFirst = lsb_first;
            ASSERT_EQ(VantaRTSL_NorSendCmd(c.type), 0) << int(c.type);
            ASSERT_EQ(transfers().size(), 1u);
            EXPECT_EQ(transfers()[0].dtr_ctrl, c.word | (lsb_first ? 1u << 24 : 0u)) << "type " << int(c.type);
            EXPECT_EQ(Reg(kIrqEnable), 1u << 5);
        }
    }
}

TEST_F(SpiNorTest, UnknownTypesAndLaneTypesWithoutADeviceRecordStartNothing)
{
    // 0, 9 and 0xff are no command types. The other five need lane counts from the device record,
    // which is null here.
    for (UINT8 type : {0, 9, 0xff, 3, 4, 5, 6, 8}) {
        EXPECT_EQ(VantaRTSL_NorSendCmd(type), -1) << int(type);
    }
    EXPECT_TRUE(transfers().empty());
    for (UINT8 type : {1, 2, 7}) {
        EXPECT_EQ(VantaRTSL_NorSendCmd(type), 0) << int(type);
    }
    EXPECT_EQ(transfers().size(), 3u);
    EXPECT_EQ(VantaRTSL_NorResetEnable(), -1);
    EXPECT_EQ(VantaRTSL_NorReset(), -1);
}

TEST_F(SpiNorTest, RegisterReadEmptiesStaleReceiveDataFirst)
{
    set_rx_fifo_not_empty(true);
    ASSERT_EQ(VantaRTSL_NorSendCmd(VANTA_NORSPI_CMD_READ_REG), 0);
    EXPECT_EQ(rx_fifo_resets(), 1u);
    EXPECT_EQ(tx_fifo_resets(), 1u);
    EXPECT_EQ(rx_data_reads(), 55u) << "220 bytes";

    // The counters run on across both calls, so unchanged totals of 1 and 55 show that the second
    // call neither resets nor drains.
    ASSERT_EQ(VantaRTSL_NorSendCmd(VANTA_NORSPI_CMD_READ_REG), 0);
    EXPECT_EQ(rx_fifo_resets(), 1u) << "an empty FIFO is left alone";
    EXPECT_EQ(rx_data_reads(), 55u);
}

TEST_F(SpiNorTest, SpiClockTakesTheFirstDividerThatIsNotFasterThanAsked)
{
    // The expected divider is the smallest whose clock does not exceed the request: 120 MHz / 2 is
    // 60 MHz, too fast for 50, so 3 is taken. An exact match counts, as in 600 MHz / 200 = 3 MHz.
    struct Case {
        float source;  // core PLL output
        UINT32 wanted;
        int result;
        uint32_t divider;
    } cases[] = {
        {100e6f, 50000000, 0, 2},  {120e6f, 50000000, 0, 3},     // 40 MHz
        {100e6f, 33333333, 0, 4},                                // 3 would give 33333333.3 Hz: too fast
        {600e6f, 3000000, 0, 200}, {1200e6f, 1000000, -1, 255},  // 4.7 MHz at the slowest divider: clock stopped
    };
    for (const Case& c : cases) {
        sim::reset();  // Spi2ClkDivider 0: the first request leaves the source undivided
        _VantaClkDomainCtrl.PllOutClkFreq[VANTA_PLL_CORE] = c.source;
        // Every bit outside the divider field is set and the field itself is zero, so a stray
        // write to a neighbour shows up.
        sim::poke32(kBase + kFlowControl, 0xfffc03ffu);

        EXPECT_EQ(VantaRTSL_NorSetSPIClk(c.wanted), c.result) << c.wanted;
        EXPECT_EQ(ClkDivider(), c.divider) << c.wanted;
        EXPECT_EQ(Reg(kFlowControl) & ~(0xffu << 10), 0xfffc03ffu) << "only ClkDivider changes";
        EXPECT_EQ(sim::peek32(kSpi2RefClkSelect) & 3u, 1u) << "core PLL selected";
        EXPECT_EQ(sim::peek32(kSpi2ClkDivider) >> 24 & 1u, c.result == 0 ? 0u : 1u) << "soft reset holds the clock";
    }
}

TEST_F(SpiNorTest, RebootClockRestoreLeavesTheBootRomSettingWhateverWasThere)
{
    // The seeds tell full writes from partial ones: the divider register keeps its top byte 0xab
    // while the low 24 bits become 2, and the clock select loses only bits 0 and 1.
    sim::poke32(kBase + kFlowControl, 0x0u);
    sim::poke32(kSpi2ClkDivider, 0xab123456u);
    sim::poke32(kSpi2RefClkSelect, 0xffffffffu);
    VantaRTSL_GicIntEnable(VANTA_INT_SPI_ID108_SPI_NOR);
    uint64_t start = sim::now_ns();

    VantaSpiNOR_RestoreRebootClkSetting();

    EXPECT_EQ(Reg(kFlowControl), 0xbbf80801u);
    EXPECT_EQ(sim::peek32(kSpi2ClkDivider), 0xab000002u);
    EXPECT_EQ(sim::peek32(kSpi2RefClkSelect), 0xfffffffcu);
    EXPECT_EQ(sim::peek32(kGicSetEnable + 3 * 4) & (1u << (108 - 96)), 0u) << "line 108 disabled";
    EXPECT_GE(sim::now_ns() - start, 250000u) << "250 us recovery on the RCT timer";
    EXPECT_TRUE(transfers().empty()) << "no device record: no reset commands";
}

TEST_F(SpiNorTest, RestoreResetsAConfiguredDeviceWithItsOwnCommands)
{
    // A ResetEnable of 0 means the device has no such command, so 0x99 goes out alone.
    struct Case {
        UINT8 reset_enable;
        std::vector<uint32_t> commands;
    } cases[] = {{0x66, {0x66, 0x99}}, {0x00, {0x99}}};
    for (const Case& c : cases) {
        sim::reset();
        VANTA_NORSPI_DEV_INFO_s dev = TestDevice();
        dev.ResetEnable = c.reset_enable;
        _VantaRTSL_NorSpiCtrl.pNorDevInfo = &dev;

        VantaSpiNOR_RestoreRebootClkSetting();

        std::vector<uint32_t> sent;
        for (const Transfer& t : transfers()) {
            sent.push_back(t.command);
            EXPECT_EQ(t.cmd_fmt, 0x40000000u) << "command byte only";
            EXPECT_EQ(t.dtr_ctrl, 0x2u);
        }
        EXPECT_EQ(sent, c.commands);
        EXPECT_EQ(Reg(kIrqRawStatus), 0u) << "each end of transfer is cleared";
        EXPECT_EQ(Reg(kIrqEnable), 0u);
        // dev dies with this round of the loop, so the driver must not keep its address.
        _VantaRTSL_NorSpiCtrl.pNorDevInfo = NULL;
    }
}

TEST_F(SpiNorTest, CoreClockHookActsOnlyForAnInitialisedDevice)
{
    VANTA_NORSPI_DEV_INFO_s dev = TestDevice();
    _VantaRTSL_NorSpiCtrl.pNorDevInfo = &dev;
    sim::set_logging(true);
    VantaSpiNOR_HandleCoreFreqChange();
    // Isinit is still 0 from SetUp; the hook must return before even reading a register.
    EXPECT_TRUE(sim::access_log().empty());

    _VantaClkDomainCtrl.PllOutClkFreq[VANTA_PLL_CORE] = 120e6f;
    _VantaNOR_SPI_Ctrl.Isinit = 1;
    VantaSpiNOR_HandleCoreFreqChange();
    EXPECT_EQ(ClkDivider(), 3u) << "40 MHz for a 50 MHz device";
    _VantaRTSL_NorSpiCtrl.pNorDevInfo = NULL;
}

}  // namespace
