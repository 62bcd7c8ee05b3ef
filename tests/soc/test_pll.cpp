/*
 * Checks the PLL frequency arithmetic and the clock bookkeeping against simulated registers. Tests
 * place control words, fractions, scalers and source selects in the registers, run a calculation
 * and compare its result with the reference, VCO and output entries of _VantaClkDomainCtrl. Those
 * entries are shared: one PLL's output can be another's reference, so the order of calculations
 * within a test matters. Several tests also use the access log to check which registers are
 * touched, in what order and with what values.
 */
#include <vector>

#include "test_clock_fixture.h"

namespace {

using namespace clock_test;

constexpr uint32_t kFractionalMode = 1u << 3;

class PllTest : public ClockTest {};

TEST_F(PllTest, OutputFollowsTheControlWordFractionAndPreScaler)
{
    struct Case {
        const char* what;
        UINT8 pll;
        uint32_t ctrl;
        uint32_t fraction;
        uint32_t pre_scaler;  // AUDIO only
        float out;
        float vco;
    };
    // The multiplier field holds one less than the factor: 49 gives 24 MHz x 50.
    const uint32_t k1200 = PllCtrlWord(49, 0, 0);
    // The fraction is a signed 32-bit value over 2^32: 0x80000000 is -0.5, giving 24 x 49.5 = 1188
    // MHz. Sdiv multiplies the VCO and Sout divides the output, each by its field plus one: fields
    // 24, 1, 3 give 24 x 25 x 2 = 1200 MHz, then 1200 / 4 = 300. With all dividers at 15, 24 / 16
    // x 128 x 16 = 3072 MHz and 3072 / 16 = 192.
    const Case cases[] = {
        {"integer 24 MHz x 50", VANTA_PLL_CORE, k1200, 0, 0, 1200000000.0f, 1200000000.0f},
        {"fraction ignored in integer mode", VANTA_PLL_CORE, k1200, 0x80000000u, 0, 1200000000.0f, 1200000000.0f},
        {"negative fraction -0.5", VANTA_PLL_CORE, k1200 | kFractionalMode, 0x80000000u, 0, 1188000000.0f,
         1188000000.0f},
        {"positive fraction +0.25", VANTA_PLL_CORE, k1200 | kFractionalMode, 0x40000000u, 0, 1206000000.0f,
         1206000000.0f},
        {"fraction 0 in fractional mode", VANTA_PLL_CORE, k1200 | kFractionalMode, 0, 0, 1200000000.0f, 1200000000.0f},
        {"Sdiv and Sout", VANTA_PLL_CORTEX, PllCtrlWord(24, 1, 3), 0, 0, 300000000.0f, 1200000000.0f},
        {"pre-scaler divides the reference", VANTA_PLL_AUDIO, PllCtrlWord(49, 0, 0), 0, 1u << 4, 600000000.0f,
         600000000.0f},
        {"divider fields of 15 divide by 16", VANTA_PLL_AUDIO, PllCtrlWord(127, 15, 15), 0, 15u << 4, 192000000.0f,
         3072000000.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VantaCSL_PllSetCtrlReg(c.pll, c.ctrl);
        VantaReg_WriteData(_VantaPLL_CtrlRegsAddrTable[c.pll].pFractionReg, c.fraction);
        // Written in every case so that a pre-scaler from one case does not carry into the next;
        // the core and Cortex cases write 0.
        VantaReg_WriteData(&_pVantaRCT_Reg->AudioPllPrescaler, c.pre_scaler);
        // Exact comparison works because these frequencies are all representable as float.
        EXPECT_EQ(VantaRTSL_PllCalcFreq(c.pll), c.out);
        EXPECT_EQ(_VantaClkDomainCtrl.fPllVcoFreq[c.pll], c.vco);
        // The calculation stores the VCO entry itself but only returns the output, so a caller
        // that drops the return value leaves the output entry stale.
        EXPECT_EQ(_VantaClkDomainCtrl.PllOutClkFreq[c.pll], 0.0f) << "the caller stores the output";
    }
}

TEST_F(PllTest, ResetPowerDownAndBypassShortCutTheCalculation)
{
    // A marker no calculation here would produce; it shows at the end that none of the three short
    // cuts writes the VCO entry.
    _VantaClkDomainCtrl.fPllVcoFreq[VANTA_PLL_DDR] = 5.0f;
    const uint32_t base = PllCtrlWord(49, 0, 0);
    VantaCSL_PllSetCtrlReg(VANTA_PLL_DDR, base | (1u << 4));  // ForcePllReset
    EXPECT_EQ(VantaRTSL_PllCalcFreq(VANTA_PLL_DDR), 0.0f);
    VantaCSL_PllPowerDown(VANTA_PLL_DDR);
    // Power-down adds bit 5 and keeps the rest of the word, including the reset bit set just
    // before.
    EXPECT_EQ(Rct(0xdc), base | (1u << 4) | (1u << 5));
    VantaCSL_PllSetCtrlReg(VANTA_PLL_DDR, base | (1u << 5));
    EXPECT_EQ(VantaRTSL_PllCalcFreq(VANTA_PLL_DDR), 0.0f);
    VantaCSL_PllSetCtrlReg(VANTA_PLL_DDR, base | (1u << 2));  // Bypass
    // Bypass passes the 24 MHz reference straight through, ignoring the x50 in the word, whereas
    // reset and power-down give 0.
    EXPECT_EQ(VantaRTSL_PllCalcFreq(VANTA_PLL_DDR), 24000000.0f);
    EXPECT_EQ(_VantaClkDomainCtrl.fPllVcoFreq[VANTA_PLL_DDR], 5.0f) << "VCO entry untouched";
}

TEST_F(PllTest, HdmiControlBitsDoubleTheVcoAndHalveOrBypassTheOutput)
{
    struct Case {
        uint32_t ctrl2;
        float out;
        float vco;
    };
    // The base word gives a VCO of 24 x 25 = 600 MHz and an output of half that. Bit 8 doubles the
    // VCO and bit 9 on top doubles it again to 2400. Bit 10 halves the output once more, to 150.
    // With bit 12 also set the output equals the VCO, so neither halving applies.
    const Case cases[] = {
        {0, 300000000.0f, 600000000.0f},
        {1u << 8, 600000000.0f, 1200000000.0f},
        {(1u << 8) | (1u << 9), 1200000000.0f, 2400000000.0f},
        {1u << 10, 150000000.0f, 600000000.0f},
        {(1u << 12) | (1u << 10), 600000000.0f, 600000000.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ctrl2);
        VantaCSL_PllSetCtrlReg(VANTA_PLL_HDMI2, PllCtrlWord(24, 0, 1));
        SetRct(0x6c0, c.ctrl2);
        EXPECT_EQ(VantaRTSL_PllCalcFreq(VANTA_PLL_HDMI2), c.out);
        EXPECT_EQ(_VantaClkDomainCtrl.fPllVcoFreq[VANTA_PLL_HDMI2], c.vco);
    }
}

TEST_F(PllTest, HdmiPhyReferenceFromOscillatorOrPreScaledSource)
{
    struct Case {
        uint32_t hdmi_clk_select;
        uint32_t ref_clk_48m_select;
        uint32_t tv_ref_ctrl0;
        uint32_t tv_ref_ctrl1;
        uint32_t phy_prescaler;
        uint32_t ref;
    };
    // The first four rows leave bit 0 of the clock select clear, and bits 16 and up choose the
    // oscillator rate; value 3 gives 24 or 12 MHz depending on the 48 MHz select. The other rows
    // set bit 0 and go through the PHY pre-scaler, which divides by its field plus one: 27 MHz
    // with field 2 gives 9 MHz.
    const Case cases[] = {
        {0u << 16, 1, 0, 0, 0, 24000000},
        {1u << 16, 1, 0, 0, 0, 48000000},
        {3u << 16, 1, 0, 0, 0, 24000000},
        {3u << 16, 0, 0, 0, 0, 12000000},
        {1, 0, 0, 0, 1u << 4, 12000000},  // oscillator through the PHY pre-scaler
        {1, 0, 1, 1, 2u << 4, 9000000},   // sensor input clock / 3
        {1, 0, 1, 2, 0, 54000000},        // muxed LVDS special clock
        {1, 0, 1, 3, 0, 0},               // no such source
    };
    // Sources 1 and 2 are external clocks, so their rates come from this record and not from a
    // register; they must be set before the loop.
    _VantaClkDomainCtrl.ExtClkConfig.ExtSensorInputClkFreq = 27000000;
    _VantaClkDomainCtrl.ExtClkConfig.ExtMuxLvdsSpclkClkFreq = 54000000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ref);
        SetRct(0x008, c.hdmi_clk_select);
        SetRct(0x2fc, c.ref_clk_48m_select << 13);
        SetRct(0x0ac, c.tv_ref_ctrl0);
        SetRct(0x0b8, c.tv_ref_ctrl1);
        SetRct(0x170, c.phy_prescaler);
        EXPECT_EQ(PLL_GetHdmiPhyRefFreq(), c.ref);
        // The function both returns the reference and stores it. In the last row the stored value
        // becomes 0 instead of keeping the 54 MHz of the row before.
        EXPECT_EQ(_VantaClkDomainCtrl.PllRefFreq[VANTA_PLL_HDMI], c.ref);
    }
}

TEST_F(PllTest, HdmiPllsRunFromEachOtherByTheCascadeBit)
{
    VantaCSL_PllSetCtrlReg(VANTA_PLL_HDMI, PllCtrlWord(9, 0, 0));   // x10
    VantaCSL_PllSetCtrlReg(VANTA_PLL_HDMI2, PllCtrlWord(1, 0, 0));  // x2

    // The HDMI output has to be computed first here because HDMI2 takes it as reference: 24 x 10 =
    // 240 MHz, then 240 x 2 = 480.
    PLL_CalcHdmiPllOutFreq();
    PLL_CalcHdmi2PllOutFreq();
    EXPECT_EQ(_VantaClkDomainCtrl.PllOutClkFreq[VANTA_PLL_HDMI], 240000000.0f) << "PHY reference";
    EXPECT_EQ(_VantaClkDomainCtrl.PllRefFreq[VANTA_PLL_HDMI2], 240000000u) << "HDMI2 from the HDMI output";
    EXPECT_EQ(_VantaClkDomainCtrl.PllOutClkFreq[VANTA_PLL_HDMI2], 480000000.0f);

    // Resets the computed frequencies but not the registers, so both control words stay in force.
    // Without it the old HDMI2 output would feed the next calculation.
    _VantaClkDomainCtrl = kClockStateAtLoad;
    SetRct(0x008, 1u << 15);  // PllCascade
    PLL_CalcHdmiPllOutFreq();
    // With the cascade bit set the dependency turns round, and computing HDMI first picks up an
    // output of 0. Nothing recomputes it later by itself, so the test calls it again after HDMI2.
    EXPECT_EQ(_VantaClkDomainCtrl.PllRefFreq[VANTA_PLL_HDMI], 0u) << "HDMI2 output not yet computed";
    PLL_CalcHdmi2PllOutFreq();
    EXPECT_EQ(_VantaClkDomainCtrl.PllRefFreq[VANTA_PLL_HDMI2], 24000000u) << "HDMI2 from the PHY reference";
    PLL_CalcHdmiPllOutFreq();
    // HDMI2 gives 24 x 2 = 48 MHz and HDMI multiplies that by 10.
    EXPECT_EQ(_VantaClkDomainCtrl.PllOutClkFreq[VANTA_PLL_HDMI], 480000000.0f) << "HDMI from the HDMI2 output";
}

TEST_F(PllTest, AudioAndLcdReferencesFollowTheirSelects)
{
    _VantaClkDomainCtrl.ExtClkConfig.ExtSensorInputClkFreq = 27000000;
    _VantaClkDomainCtrl.ExtClkConfig.ExtMuxLvdsSpclkClkFreq = 54000000;
    SetRct(0x0a4, 1);  // audio from an external source
    SetRct(0x0b4, 1);
    PLL_CalcAudioPllOutFreq();
    // The audio control word is not written here; its multiplier field is 0, a factor of 1, so the
    // output equals the reference.
    EXPECT_EQ(_VantaClkDomainCtrl.PllOutClkFreq[VANTA_PLL_AUDIO], 27000000.0f);
    SetRct(0x0b4, 3);  // no such source: the reference stays
    PLL_CalcAudioPllOutFreq();
    // An unknown audio source keeps the last reference, unlike the HDMI PHY reference, which
    // becomes 0.
    EXPECT_EQ(_VantaClkDomainCtrl.PllRefFreq[VANTA_PLL_AUDIO], 27000000u);

    SetRct(0x0d8, 1);
    SetRct(0x0d0, 2);
    PLL_CalcVideo2PllOutFreq();
    EXPECT_EQ(_VantaClkDomainCtrl.PllOutClkFreq[VANTA_PLL_VIDEO2], 54000000.0f);
    // Clearing the select returns the LCD PLL to the 24 MHz reference although the source register
    // still holds 2.
    SetRct(0x0d8, 0);
    PLL_CalcVideo2PllOutFreq();
    EXPECT_EQ(_VantaClkDomainCtrl.PllRefFreq[VANTA_PLL_VIDEO2], 24000000u);
}

TEST_F(PllTest, SetClkRefKeepsPllReferencesWhenTheReferenceIsUnchanged)
{
    // An odd value in one entry tells a kept reference from a rewritten one. Passing the current
    // 24 MHz leaves it alone but still recomputes the outputs.
    _VantaClkDomainCtrl.PllRefFreq[VANTA_PLL_SENSOR] = 27000000;
    VantaRTSL_PllSetClkRef(24000000);
    EXPECT_EQ(_VantaClkDomainCtrl.PllRefFreq[VANTA_PLL_SENSOR], 27000000u);
    for (int i = 0; i < VANTA_NUM_PLL; i++) {
        float want = (i == VANTA_PLL_SENSOR) ? 27000000.0f : 24000000.0f;
        EXPECT_EQ(_VantaClkDomainCtrl.PllOutClkFreq[i], want) << "PLL " << i << " recomputed";
    }

    // A changed reference overwrites every PLL's entry, including the 27 MHz planted above.
    VantaRTSL_PllSetClkRef(25000000);
    EXPECT_EQ(_VantaClkDomainCtrl.ClkRefFreq, 25000000u);
    for (int i = 0; i < VANTA_NUM_PLL; i++) {
        EXPECT_EQ(_VantaClkDomainCtrl.PllRefFreq[i], 25000000u) << "PLL " << i;
    }
}

TEST_F(PllTest, ExternalClockRecordSelectsTheSpecialClockAndRecomputesTheSdPll)
{
    // Logging starts before the refused calls, so the empty log shows that they neither read nor
    // write a register.
    sim::set_logging(true);
    EXPECT_EQ(VantaRTSL_PllSetExtClkConfig(NULL), -1);
    // The last field is the special clock index; 4 is the first value past the valid range 0 to 3.
    VANTA_PLL_EXT_CLK_CONFIG_s too_far = {1, 2, 3, 4, 4};
    EXPECT_EQ(VantaRTSL_PllSetExtClkConfig(&too_far), -1) << "only four special clocks";
    EXPECT_TRUE(sim::access_log().empty());
    EXPECT_EQ(_VantaClkDomainCtrl.ExtClkConfig.ExtAudioClkFreq, 0u);

    VantaCSL_PllSetCtrlReg(VANTA_PLL_SD, PllCtrlWord(3, 0, 0));
    // The core PLL gets the same x4 word as the SD PLL. Its output staying 0 then shows that only
    // the SD PLL was recomputed, to 24 x 4 = 96 MHz.
    VantaCSL_PllSetCtrlReg(VANTA_PLL_CORE, PllCtrlWord(3, 0, 0));
    VANTA_PLL_EXT_CLK_CONFIG_s config = {12288000, 27000000, 54000000, 50000000, VANTA_PLL_EXT_SPCLK_C2};
    EXPECT_EQ(VantaRTSL_PllSetExtClkConfig(&config), 0);
    EXPECT_EQ(sim::writes_to(kRct + 0x484), (std::vector<uint32_t>{4}));
    EXPECT_EQ(_VantaClkDomainCtrl.ExtClkConfig.ExtEthernetClkFreq, 50000000u);
    EXPECT_EQ(_VantaClkDomainCtrl.PllOutClkFreq[VANTA_PLL_SD], 96000000.0f);
    EXPECT_EQ(_VantaClkDomainCtrl.PllOutClkFreq[VANTA_PLL_CORE], 0.0f) << "only the SD PLL";
}

// What both programs run right after the MMU set-up.
TEST_F(PllTest, InitAsMainCallsIt)
{
    // As the boot ROM might leave them: fractional mode on everywhere, a Cortex PLL at 1008 MHz.
    for (int i = 0; i < VANTA_NUM_PLL; i++) {
        VantaCSL_PllSetCtrlReg(i, kFractionalMode);
    }
    // The factor 42 gives 24 x 42 = 1008 MHz, the source of the cycle counts checked at the end.
    VantaCSL_PllSetCtrlReg(VANTA_PLL_CORTEX, PllCtrlWord(41, 0, 0) | kFractionalMode);
    // Divider fields of 3 are planted so that their removal shows: the word must end as 24 x 21 =
    // 504 MHz with both fields at 0.
    VantaCSL_PllSetCtrlReg(VANTA_PLL_IDSP, PllCtrlWord(20, 3, 3) | kFractionalMode);
    SetRct(0x1f4, 0x130);  // iDSP post-scaler: divider 3 and a reserved bit
    // All three low bits start set, so the result ending in 03 shows bit 2 being cleared while the
    // upper bits survive.
    sim::poke32(0xdffe0008u, 0xabcdef07u);
    sim::set_logging(true);

    EXPECT_EQ(VantaRTSL_PllInit(24000000, NULL), 0);

    std::vector<uint32_t> dram;
    std::vector<uint32_t> rct;
    for (const sim::RegAccess& a : sim::access_log()) {
        if (a.write && (a.addr & 0xffff0000u) == 0xdffe0000u) {
            dram.push_back(a.addr - 0xdffe0000u);
        } else if (a.write) {
            // Every write outside the 0xdffe0000 page is taken as an RCT offset, so a stray write
            // elsewhere appears as an unexpected entry and fails the comparison.
            rct.push_back(a.addr - kRct);
            EXPECT_EQ(a.value & 1u, 0u) << "no WriteEnable pulse";
        }
    }
    EXPECT_EQ(dram, (std::vector<uint32_t>{0x08, 0x80, 0x84, 0x88, 0x8c, 0x90, 0x94, 0x98, 0x9c, 0xa0, 0xa4, 0xa8, 0xac,
                                           0xb0, 0x1fc, 0x200}));
    EXPECT_EQ(sim::peek32(0xdffe0008u), 0xabcdef03u) << "bits 0-2 replaced by 3";
    EXPECT_EQ(sim::peek32(0xdffe0084u), 0x702u);
    EXPECT_EQ(sim::peek32(0xdffe0200u), 0x1e0u);
    // Fractional mode off: Cortex, core, DDR, iDSP, SD; iDSP dividers; fractional mode on:
    // audio, sensor2, sensor, HDMI2, HDMI, LCD. No other RCT register is written.
    EXPECT_EQ(rct, (std::vector<uint32_t>{0x264, 0x000, 0x0dc, 0x0e4, 0x4ac, 0x0e4, 0x0e4, 0x1f4, 0x054, 0x748, 0x024,
                                          0x6bc, 0x164, 0x0c0}));
    // Only the fractional bit was removed, so the Cortex PLL keeps its multiplier through the
    // initialisation.
    EXPECT_EQ(Rct(0x264), PllCtrlWord(41, 0, 0));
    EXPECT_EQ(Rct(0x0e4), PllCtrlWord(20, 0, 0));
    // The divider field in bits 4 to 7 is cleared and the reserved bit 8 is preserved.
    EXPECT_EQ(Rct(0x1f4), 0x100u);
    EXPECT_EQ(Rct(0x054), kFractionalMode);

    EXPECT_EQ(VantaRTSL_PllGetCortexClk(), 1008000000u);
    EXPECT_EQ(VantaRTSL_PllGetIdspClk(), 504000000u);
    // Its control word ends as 0, a factor of 1, and the core clock is half of the PLL output.
    EXPECT_EQ(VantaRTSL_PllGetCoreClk(), 12000000u) << "a core PLL at its 24 MHz reference";
    // These counts follow the Cortex clock: 1008 MHz is 1008 cycles per microsecond and 1008000
    // per millisecond. The two delay variables carry the millisecond figure.
    EXPECT_EQ(VantaCpuCyclePerUs, 1008u);
    EXPECT_EQ(VantaCpuCyclePerMs, 1008000u);
    EXPECT_EQ(PwcDelayMS, 1008000u);
    EXPECT_EQ(RtcDelayMS, 1008000u);
    EXPECT_EQ(VantaRTSL_PllGetNumCpuCycleUs(), 1008u);
}

TEST_F(PllTest, CortexChangePropagationEndsWithTheGenericTimer)
{
    SetPll(VANTA_PLL_CORTEX, PllCtrlWord(49, 0, 0));
    sim::set_logging(true);
    VantaRTSL_PllResetAllCortexPllDividedClks();
    EXPECT_EQ(VantaCpuCyclePerUs, 1200u);
    EXPECT_EQ(RtcDelayMS, 1200000u);
    const std::vector<sim::RegAccess>& log = sim::access_log();
    ASSERT_FALSE(log.empty());
    // Pins the order: the timer is handled after the other users of the Cortex clock.
    EXPECT_EQ(log.back().addr, 0xf0010014u) << "the system timer control is read last";
    for (const sim::RegAccess& a : log) {
        EXPECT_FALSE(a.write);
    }

    // The PLL still runs at 1200 MHz, but the cycle counts must follow the selected source: 24 MHz
    // is 24000 cycles per millisecond.
    SetRct(0x4f8, 1);  // the Cortex runs from the reference
    VantaRTSL_PllResetAllCortexPllDividedClks();
    EXPECT_EQ(VantaCpuCyclePerMs, 24000u);
}

TEST_F(PllTest, ControlWordUpdatePulsesWriteEnableAndWaitsByTheCycleCount)
{
    // WriteEnable is already set in the argument, so the first write has to clear it for the
    // following one to make a rising edge.
    const uint32_t word = PllCtrlWord(30, 0, 0) | 1u;
    sim::set_logging(true);
    VantaCSL_PllUpdateCtrlReg(VANTA_PLL_CORE, word);
    EXPECT_EQ(sim::writes_to(kRct), (std::vector<uint32_t>{word & ~1u, word, word & ~1u}));
    // The wait is scaled by VantaCpuCyclePerUs, so it vanishes while that is 0 and early callers
    // get no settling time.
    EXPECT_EQ(sim::cpu().spin_total, 0u) << "no wait before the cycle counts exist";

    VantaCpuCyclePerUs = 100;
    VantaCSL_PllUpdateCtrlReg(VANTA_PLL_CORE, word);
    // With 100 cycles per microsecond the total is 4800 cycles, or 16 microseconds for each of the
    // three writes.
    EXPECT_EQ(sim::cpu().spin_total, 3u * 16u * 100u);
}

TEST_F(PllTest, SnapshotReadsAbsentScalersAsDividerZero)
{
    SetRct(0x0cc, 0x1234);  // LCD post-scaler
    SetRct(0x0c8, 0x31);    // LCD pre-scaler with WriteEnable
    VANTA_PLL_CTRL_REGS_VAL_s regs = {};
    VantaCSL_PllGetRegsVal(VANTA_PLL_VIDEO2, &regs);
    EXPECT_EQ(regs.PreScalerReg, 0x30u) << "WriteEnable cleared";
    EXPECT_EQ(regs.PostScalerReg, 0x1234u);

    // Ones are planted in both fields to show what an absent scaler does: only bits 4 to 7, the
    // divider field, are cleared. The other bits keep what the caller had, so the structure should
    // be initialised before the call.
    regs.PreScalerReg = 0xffffffffu;
    regs.PostScalerReg = 0xffffffffu;
    VantaCSL_PllGetRegsVal(VANTA_PLL_CORE, &regs);
    EXPECT_EQ(regs.PreScalerReg, 0xffffff0fu);
    EXPECT_EQ(regs.PostScalerReg, 0xffffff0fu);
    // VANTA_NUM_PLL is one past the last index and is refused.
    EXPECT_EQ(VantaCSL_PllGetRegsVal(VANTA_NUM_PLL, &regs), -1);
}

}  // namespace
