/*
 * Checks what the clock setters write and in which order, by running them on the simulated
 * registers and reading back the access log, the register values and the matching getters. A core
 * clock change has the longest path: it switches mode bits, ramps the PLL, refreshes the stored
 * frequency and runs hooks through which NAND, SPI-NOR, PWM, watchdog and other drivers adapt. The
 * fixture starts from a 360 MHz core clock and a 504 MHz iDSP clock. The log has to be switched
 * on, and cleared after direct register set-up, before its contents say anything about a setter.
 */
#include <vector>

#include "VantaCSL_NAND.h"
#include "VantaRTSL_NAND.h"
#include "VantaRTSL_SpiNOR.h"
#include "VantaRTSL_Timer.h"
#include "VantaRTSL_WDT.h"
#include "VantaSpiNOR.h"
#include "test_clock_fixture.h"

namespace {

using namespace clock_test;

constexpr uint32_t kPeripheralClkMode = 1u << 20;
constexpr uint32_t kOrcClkMode = 1u << 30;

class ClockSetterTest : public ClockTest {
protected:
    void SetUp() override
    {
        ClockTest::SetUp();
        // From the 24 MHz reference, a control word gives 24 MHz x (IntProg + 1) x (Sdiv + 1) /
        // (Sout + 1): 24 x 30 = 720 here and 24 x 21 = 504 below. The words expected in the later
        // tests follow the same rule.
        SetPll(VANTA_PLL_CORE, PllCtrlWord(29, 0, 0));  // 720 MHz: core clock 360 MHz
        SetPll(VANTA_PLL_IDSP, PllCtrlWord(20, 0, 0));  // 504 MHz
    }

    static bool AnyWrite()
    {
        for (const sim::RegAccess& a : sim::access_log()) {
            if (a.write) {
                return true;
            }
        }
        return false;
    }

    // Positions in the access log of the writes to one RCT register.
    static std::vector<size_t> WritePositions(uint32_t offset)
    {
        std::vector<size_t> at;
        const std::vector<sim::RegAccess>& log = sim::access_log();
        for (size_t i = 0; i < log.size(); i++) {
            if (log[i].write && log[i].addr == kRct + offset) {
                at.push_back(i);
            }
        }
        return at;
    }
};

TEST_F(ClockSetterTest, CoreModeBitsChangeBeforeARampUpFrom450MHzAndAfterOneBelow)
{
    SetRct(kSysConfig, kPeripheralClkMode);
    sim::set_logging(true);
    // At 450 MHz or more both mode bits are settled before the PLL moves: the peripheral bit is
    // cleared first, then the other is set, hence the values 0 and kOrcClkMode. Below that the PLL
    // moves first, and the bits swap back in the same order, passing through a state with both
    // set.
    VantaRTSL_PllSetCoreClk(450000000);
    std::vector<size_t> sys = WritePositions(kSysConfig);
    std::vector<size_t> pll = WritePositions(kCorePllCtrl);
    ASSERT_EQ(sys.size(), 2u);
    ASSERT_FALSE(pll.empty());
    EXPECT_LT(sys[1], pll.front());
    EXPECT_EQ(sim::writes_to(kRct + kSysConfig), (std::vector<uint32_t>{0, kOrcClkMode}));
    EXPECT_GT(VantaRTSL_PllGetCoreClk(), 360000000u) << "ramped up";

    SetPll(VANTA_PLL_CORE, PllCtrlWord(29, 0, 0));  // back to 360 MHz: 450 MHz is reached exactly
    // SetPll writes the control register itself; without clearing, its write and those of the
    // first ramp would be counted again below.
    sim::clear_log();
    VantaRTSL_PllSetCoreClk(449999999);
    sys = WritePositions(kSysConfig);
    pll = WritePositions(kCorePllCtrl);
    ASSERT_EQ(sys.size(), 2u);
    ASSERT_FALSE(pll.empty());
    EXPECT_GT(sys[0], pll.back());
    EXPECT_EQ(sim::writes_to(kRct + kSysConfig),
              (std::vector<uint32_t>{kOrcClkMode | kPeripheralClkMode, kPeripheralClkMode}));
}

TEST_F(ClockSetterTest, CoreTargetIsLimitedButTheBranchTakesTheRequest)
{
    VantaRTSL_PllSetCoreClk(1300000000);
    EXPECT_EQ(Rct(kSysConfig), kOrcClkMode);
    // Ramped to 2500 MHz: the last step (mode 0 on an inexact target) lands on 48 MHz x 51.
    EXPECT_EQ(Rct(kCorePllCtrl), PllCtrlWord(50, 1, 0));
    EXPECT_EQ(VantaRTSL_PllGetCoreClk(), 1224000000u);
}

TEST_F(ClockSetterTest, ExactCoreTargetsAreReached)
{
    for (uint32_t hz : {396000000u, 360000000u, 600000000u}) {
        VantaRTSL_PllSetCoreClk(hz);
        EXPECT_EQ(VantaRTSL_PllGetCoreClk(), hz);
    }
}

// From a core clock of 360 or 600 MHz: a target that some integer setting gives exactly is
// where the clock ends, whichever way the ramp ran and however its last step rounded; one
// that none gives within the VCO the ramp uses stays where the ramp stopped.
TEST_F(ClockSetterTest, CoreClockEndsOnEveryReachableTarget)
{
    struct Case {
        uint32_t from_ctrl;
        uint32_t target;
        uint32_t ends;
        uint32_t vco_range;  // Ctrl3 bits 1-2 follow the VCO of the last setting
    };
    // A target is doubled to get the PLL frequency. 450 MHz needs 900, which is 37.5 times the
    // reference, so the VCO runs at 75 x 24 = 1800 and is halved; 456 MHz needs 912 = 48 x 19 and
    // no such step.
    const Case cases[] = {
        {PllCtrlWord(29, 0, 0), 450000000u, 450000000u, 2},    // PLL 900 MHz: VCO 1800, Sout 1
        {PllCtrlWord(29, 0, 0), 900000000u, 900000000u, 2},    // PLL 1800 MHz, above the 48 MHz grid
        {PllCtrlWord(29, 0, 0), 456000000u, 456000000u, 0},    // on the ramp's own grid
        {PllCtrlWord(29, 0, 0), 30000000u, 30000000u, 0},      // below the fixed low settings
        {PllCtrlWord(49, 0, 0), 450000000u, 450000000u, 2},    // ramping down from 600 MHz
        {PllCtrlWord(49, 0, 0), 420000000u, 420000000u, 0},    // down across the divider change
        {PllCtrlWord(29, 0, 0), 1300000000u, 1224000000u, 3},  // 2500 MHz has no exact setting
    };
    for (const Case& c : cases) {
        SetPll(VANTA_PLL_CORE, c.from_ctrl);
        VantaRTSL_PllSetCoreClk(c.target);
        EXPECT_EQ(VantaRTSL_PllGetCoreClk(), c.ends) << c.target;
        // Exact float comparison works because these values fit a float's 24-bit significand:
        // 2448000000 is 2390625 x 1024.
        EXPECT_EQ(VantaRTSL_PllCalcFreq(VANTA_PLL_CORE), 2.0f * static_cast<float>(c.ends))
            << c.target << ": the stored clock is what the registers give";
        EXPECT_EQ((Rct(0x104u) >> 1) & 3u, c.vco_range) << c.target;
    }
}

TEST_F(ClockSetterTest, UnchangedCoreClockRunsNoHook)
{
    _VantaRTSL_TimerCtrl[0].Config.CounterVal = 1;  // a configured timer would be rewritten
    sim::set_logging(true);
    VantaRTSL_PllSetCoreClk(360000000);
    for (const sim::RegAccess& a : sim::access_log()) {
        if (a.write) {
            EXPECT_EQ(a.addr, kRct + kSysConfig) << "only the mode bits";
        }
    }
    // The base fixture does not restore the timer state, so the test has to undo this itself.
    _VantaRTSL_TimerCtrl[0].Config.CounterVal = 0;
}

// Every core-divided driver is made active so that each hook leaves writes in the log.
class CoreHookOrderTest : public ClockSetterTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first because the watchdog clock below is read from the APB clock
        // it establishes: 720 MHz / 8 = 90 MHz, which makes a reload of 90000000 last 1 s.
        ClockSetterTest::SetUp();
        saved_nand_ = _VantaRTSL_NandCtrl.pNandDevInfo;
        saved_nor_ = _VantaRTSL_NorSpiCtrl.pNorDevInfo;
        saved_isinit_ = _VantaNOR_SPI_Ctrl.Isinit;
        _VantaRTSL_NandCtrl.pNandDevInfo = &nand_;
        _VantaRTSL_NorSpiCtrl.pNorDevInfo = &nor_;
        _VantaNOR_SPI_Ctrl.Isinit = 1;
        nor_.SpiFrequncy = 50000000;
        _VantaRTSL_WdtClkFreq = VantaRTSL_PllGetApbClk();
        sim::poke32(0xe800c004u, 90000000);  // watchdog Reload: 1 s at 90 MHz
        sim::poke32(0xe800c00cu, 1);         // watchdog enabled
        SetRct(kPwmClkDivider, 1);
    }

    void TearDown() override
    {
        // nand_ and nor_ are members and die with the test object, so the drivers' global pointers
        // must go back to their former targets before then.
        _VantaRTSL_NandCtrl.pNandDevInfo = saved_nand_;
        _VantaRTSL_NorSpiCtrl.pNorDevInfo = saved_nor_;
        _VantaNOR_SPI_Ctrl.Isinit = saved_isinit_;
        _VantaRTSL_WdtClkFreq = 0;
        ClockSetterTest::TearDown();
    }

    // Which hook a register write belongs to.
    static int HookOf(uint32_t addr)
    {
        const uint32_t nand_timing = static_cast<uint32_t>(reinterpret_cast<UINTPTR>(&_pVantaNAND_Reg->Timing0));
        if (addr >= nand_timing && addr < nand_timing + 6 * 4) {
            return 1;
        }
        if ((addr & ~0xfffu) == 0xe0031000u || addr == kRct + 0x518 || addr == kRct + 0x51c) {
            return 2;
        }
        if ((addr & ~0xfffu) == 0xe800b000u || (addr & ~0xfffu) == 0xf0041000u) {
            return 3;
        }
        if (addr == kRct + kPwmClkDivider) {
            return 4;
        }
        if ((addr & ~0xfffu) == 0xe800c000u) {
            return 5;
        }
        return 0;
    }

private:
    VANTA_NAND_DEV_INFO_s nand_ = {};
    VANTA_NORSPI_DEV_INFO_s nor_ = {};
    const VANTA_NAND_DEV_INFO_s* saved_nand_ = nullptr;
    const VANTA_NORSPI_DEV_INFO_s* saved_nor_ = nullptr;
    UINT8 saved_isinit_ = 0;
};

TEST_F(CoreHookOrderTest, CoreClockChangeRunsTheFiveHooksInOrderEachOnce)
{
    sim::set_logging(true);
    VantaRTSL_PllSetCoreClk(396000000);  // 360 MHz -> 396 MHz

    std::vector<int> order;
    for (const sim::RegAccess& a : sim::access_log()) {
        int hook = a.write ? HookOf(a.addr) : 0;
        // A run of writes by one hook collapses to one entry, so 1 1 2 2 2 becomes 1 2. A hook
        // that wrote again after another had started would add a further entry and fail the
        // comparison.
        if (hook != 0 && (order.empty() || order.back() != hook)) {
            order.push_back(hook);
        }
    }
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(VantaRTSL_PllGetPwmClk(), 3000000u) << "PWM back at 3 MHz (APB 99 MHz / 33)";
    EXPECT_EQ(sim::peek32(0xe800c004u), 99000000u) << "watchdog period kept at 1 s";
}

TEST_F(ClockSetterTest, CortexChangeRecomputesTheCycleCountsOnlyWhenTheClockMoved)
{
    // 24 MHz x 42 = 1008 MHz, so the first request matches the current clock. The counts were
    // zeroed by the fixture and stay 0 unless the setter propagates a change; at 1200 MHz they
    // become 1200 cycles per microsecond and 1200000 per millisecond.
    SetPll(VANTA_PLL_CORTEX, PllCtrlWord(41, 0, 0));
    VantaRTSL_PllSetCortexClk(1008000000);
    EXPECT_EQ(VantaCpuCyclePerUs, 0u) << "unchanged: no propagation";
    VantaRTSL_PllSetCortexClk(1200000000);
    EXPECT_EQ(VantaRTSL_PllGetCortexClk(), 1200000000u);
    EXPECT_EQ(VantaCpuCyclePerUs, 1200u);
    EXPECT_EQ(PwcDelayMS, 1200000u);
}

TEST_F(ClockSetterTest, Idsp84MHzEndsOnItsFixedSetting)
{
    VantaRTSL_PllSetIdspClk(84000000);
    EXPECT_EQ(Rct(kIdspPllCtrl), PllCtrlWord(34, 0, 9));
    EXPECT_EQ(VantaRTSL_PllGetIdspClk(), 84000000u);
}

TEST_F(ClockSetterTest, OpModeSetsIdspFirstThenCoreAndSkipsClocksAlreadySet)
{
    VANTA_PLL_OP_MODE_s same = {360000000, 504000000};
    sim::set_logging(true);
    EXPECT_EQ(VantaRTSL_PllSetOpMode(&same), 0);
    // With both clocks already at their values not even the mode bits are written, although a
    // direct core request may write them.
    EXPECT_FALSE(AnyWrite());
    EXPECT_EQ(VantaRTSL_PllSetOpMode(NULL), -1);

    VANTA_PLL_OP_MODE_s both = {396000000, 480000000};
    VantaRTSL_PllSetOpMode(&both);
    EXPECT_LT(WritePositions(kIdspPllCtrl).back(), WritePositions(kCorePllCtrl).front());
    EXPECT_EQ(VantaRTSL_PllGetCoreClk(), 396000000u);
    EXPECT_EQ(VantaRTSL_PllGetIdspClk(), 480000000u);
}

TEST_F(ClockSetterTest, TruncatingDividersKeepTheClockAtOrAboveTheRequest)
{
    struct Case {
        uint32_t old_word;
        uint32_t hz;
        std::vector<uint32_t> writes;
    };
    // The divider is the low 24 bits and the upper byte is kept. 24000000 / 115200 = 208.3
    // truncates to 208, or 0xd0, which runs slightly fast. For 1 Hz the quotient 24000000 exceeds
    // 0xffffff and is clamped; cutting it to 24 bits would leave 7222784.
    const Case cases[] = {
        {0x81000001u, 24000000, {}},           // already divider 1
        {0x81000001u, 115200, {0x810000d0u}},  // 208: 115384 Hz
        {0x000000d0u, 0, {0x00000001u}},       // 0 Hz gives divider 1
        {0x00000001u, 1, {0x00ffffffu}},       // the field's largest divider, not a wrapped one
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hz);
        SetRct(kUart0ClkDivider, c.old_word);
        sim::set_logging(true);
        sim::clear_log();
        EXPECT_EQ(VantaRTSL_PllSetUart0Clk(c.hz), 0);
        EXPECT_EQ(sim::writes_to(kRct + kUart0ClkDivider), c.writes);
    }
    SetRct(kUart0ClkDivider, 1);
    VantaRTSL_PllSetUart0Clk(_VantaClkDomainCtrl.ClkRefFreq);
    EXPECT_EQ(VantaRTSL_PllGetUart0Clk(), 24000000u) << "the console's UART clock";

    SetRct(0x760, 0);
    SetRct(0x75c, 1);
    VantaRTSL_PllSetUart1Clk(12000000);
    EXPECT_EQ(Rct(0x75c), 2u);
    SetRct(0x764, 1);
    VantaRTSL_PllSetUart2Clk(8000000);
    EXPECT_EQ(Rct(0x764), 3u);
}

TEST_F(ClockSetterTest, SdDividersRoundUpForSd0AndTruncateForSd1)
{
    _VantaClkDomainCtrl.PllOutClkFreq[VANTA_PLL_SD] = 100000000.0f;
    SetRct(0x00c, 0x10001u);
    SetRct(0x434, 0x10001u);
    // 100 / 24 = 4.17: SD0 rounds up to 5 and stays under the request, SD1 truncates to 4 and runs
    // at 25 MHz, above it. Bit 16 is outside the 16-bit divider and survives.
    VantaRTSL_PllSetSd0Clk(24000000);
    VantaRTSL_PllSetSd1Clk(24000000);
    EXPECT_EQ(Rct(0x00c), 0x10005u);
    EXPECT_EQ(Rct(0x434), 0x10004u);
    EXPECT_EQ(VantaRTSL_PllGetSd0Clk(), 20000000u);
    EXPECT_EQ(VantaRTSL_PllGetSd1Clk(), 25000000u);

    VantaRTSL_PllSetSd0Clk(0);
    EXPECT_EQ(Rct(0x00c), 0x10002u) << "quotient 0 and a remainder";
    VantaRTSL_PllSetSd0Clk(1000);
    EXPECT_EQ(Rct(0x00c), 0x1ffffu) << "the field's largest divider";

    sim::set_logging(true);
    VantaRTSL_PllSetSd1Clk(25000000);
    EXPECT_TRUE(sim::writes_to(kRct + 0x434).empty()) << "unchanged divider";
}

TEST_F(ClockSetterTest, SpiNorZeroHoldsTheDividerInResetAndTheNextRequestReleasesIt)
{
    SetRct(0x51c, 3);  // from the reference
    SetRct(0x518, 0x4000001u);
    sim::set_logging(true);
    // A request of 0 sets bit 24, the soft reset, and leaves the divider alone. The next request
    // clears that bit in a write of its own before changing the divider: 24 / 10 = 2.4 rounds up
    // to 3, giving 8 MHz.
    VantaRTSL_PllSetSpiNorClk(0);
    EXPECT_EQ(sim::writes_to(kRct + 0x518), (std::vector<uint32_t>{0x5000001u}));

    sim::clear_log();
    VantaRTSL_PllSetSpiNorClk(10000000);
    EXPECT_EQ(sim::writes_to(kRct + 0x518), (std::vector<uint32_t>{0x4000001u, 0x4000003u}))
        << "soft reset cleared, then 24 MHz / 3 (rounded up)";
    VantaRTSL_PllSetSpiNorClk(100000000);
    EXPECT_EQ(Rct(0x518), 0x4000002u) << "above the source: divider 2";
}

TEST_F(ClockSetterTest, UartSourceSelectAcceptsTheFourCodes)
{
    SetRct(0x760, 0xf0u);
    sim::set_logging(true);
    // A rejected code must leave no write behind. An accepted one replaces the low two bits and
    // keeps the rest, 0xf0 becoming 0xf2; source 2 has no clock, hence the 0 Hz below.
    EXPECT_EQ(VantaRTSL_PllSetUart1ClkConfig(4), -1);
    EXPECT_FALSE(AnyWrite());
    EXPECT_EQ(VantaRTSL_PllSetUart1ClkConfig(2), 0);
    EXPECT_EQ(Rct(0x760), 0xf2u);
    SetRct(0x75c, 1);
    EXPECT_EQ(VantaRTSL_PllGetUart1Clk(), 0u);
    EXPECT_EQ(VantaRTSL_PllSetUart0ClkConfig(VANTA_PLL_UART_CLK_ENET), 0);
    EXPECT_EQ(Rct(0x1c8), 3u);
    EXPECT_EQ(VantaRTSL_PllSetUart2ClkConfig(VANTA_PLL_UART_CLK_CORTEX), 0);
    EXPECT_EQ(Rct(0x768), 1u);
}

TEST_F(ClockSetterTest, SetterTableTakesWhatTheGetterTableReports)
{
    EXPECT_EQ(_VantaPllSetClkFreqTable[VANTA_PLL_CORE], &VantaRTSL_PllSetCoreClk);
    EXPECT_EQ(_VantaPllSetClkFreqTable[VANTA_PLL_CORTEX], &VantaRTSL_PllSetCortexClk);
    // The DDR entry is null, so code that calls through this table has to check the entry first.
    EXPECT_EQ(_VantaPllSetClkFreqTable[VANTA_PLL_DDR], nullptr);
    EXPECT_EQ(_VantaPllSetClkFreqTable[VANTA_PLL_IDSP], &VantaRTSL_PllSetIdspClk);
    EXPECT_EQ(_VantaPllSetClkFreqTable[VANTA_PLL_SD], &VantaRTSL_PllSetSd0Clk);

    sim::set_logging(true);
    for (UINT8 pll : {VANTA_PLL_CORE, VANTA_PLL_IDSP}) {
        // The integer Hz value from the getter has to be recognised as the current setting,
        // otherwise reading a clock and writing it back would start a ramp.
        _VantaPllSetClkFreqTable[pll](_VantaPllGetClkFreqTable[pll]());
    }
    EXPECT_TRUE(WritePositions(kCorePllCtrl).empty()) << "a clock written back stays";
    EXPECT_TRUE(WritePositions(kIdspPllCtrl).empty());
}

}  // namespace
