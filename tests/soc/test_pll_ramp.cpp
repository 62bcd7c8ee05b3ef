/*
 * Moves a running PLL to a new clock in small steps and checks each control word it loads on the
 * way, not only the last. The coefficient test covers the arithmetic that turns a target into
 * multiplier and dividers. The ramp tests set a starting word, switch logging on and then call the
 * adjust function, so the log holds just the ramp. Results are read from the loaded words, the
 * final control word and the VCO range in Ctrl3. With the 24 MHz reference, a PLL runs at 24 MHz x
 * (IntProg + 1) x (Sdiv + 1) / (Sout + 1).
 */
#include <vector>

#include "test_clock_fixture.h"

namespace {

using namespace clock_test;

constexpr uint32_t kWriteEnable = 1u;
constexpr uint32_t kFractionalMode = 1u << 3;
constexpr uint32_t kForcePllBypass = 1u << 21;
// Low targets leave this register alone, so a write to it also serves below as the sign that the
// full ramp procedure ran.
constexpr uint32_t kCortexPllCtrl3 = 0x270u;

// Each of the three fields holds its factor less one, so a field of 0 means 1. Add the one back
// before doing arithmetic with them.
uint32_t IntProg(uint32_t ctrl)
{
    return (ctrl >> 24) & 0x7fu;
}

uint32_t Sdiv(uint32_t ctrl)
{
    return (ctrl >> 12) & 0xfu;
}

uint32_t Sout(uint32_t ctrl)
{
    return (ctrl >> 16) & 0xfu;
}

// With q the whole part of the needed multiplier, an exact target takes q in both modes. Otherwise
// mode 0 takes q - 1 and mode 1 takes q + 2. For 610 MHz q is 25, giving 576 or 648 MHz. For 100
// MHz q is 4, giving 72 or 144 MHz. The target below the reference is the exception: it gets a
// multiplier of 1, which is 24 MHz.
TEST(PllCoefficientTest, DividersFromTheVcoLimitsAndTheMultiplierRoundedByMode)
{
    struct Case {
        uint32_t freq;
        uint32_t round_up;
        uint32_t int_prog;
        uint32_t sdiv;
        uint32_t sout;
    };
    const Case cases[] = {
        {1200000000, 0, 24, 1, 0}, {1200000000, 1, 24, 1, 0},  // exact, 2 x 24 MHz x 25
        {600000000, 0, 24, 0, 0},  {600000000, 1, 24, 0, 0},   // exact, k = 1
        {610000000, 0, 23, 0, 0},  {610000000, 1, 26, 0, 0},
        {100000000, 0, 2, 10, 10}, {100000000, 1, 5, 10, 10},  // k = 11, q = 4
        {900000000, 0, 16, 1, 0},  {900000000, 1, 19, 1, 0},   // above the equal-divider limit
        {20000000, 1, 0, 15, 15},                              // below the reference
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.freq << " mode " << c.round_up);
        // Zeroed for each case, so no coefficient can carry over from the one before.
        VANTA_PLL_ADJ_COEFF_s coeff = {};
        PLL_CalculateAdjCoeff(c.round_up, 24000000, c.freq, &coeff);
        EXPECT_EQ(coeff.IntProg, c.int_prog);
        EXPECT_EQ(coeff.Sdiv, c.sdiv);
        EXPECT_EQ(coeff.Sout, c.sout);
    }
}

class PllRampTest : public ClockTest {
protected:
    // The control words the ramp loaded (the WriteEnable-high write of each pulse).
    static std::vector<uint32_t> LoadedCtrlWords(uint32_t offset)
    {
        std::vector<uint32_t> words;
        for (uint32_t w : sim::writes_to(kRct + offset)) {
            // A pulse writes the same word three times, and taking only the enabled write gives
            // one entry per load. The entries keep bit 0 set, which matters when one is compared
            // as a whole.
            if ((w & kWriteEnable) != 0u) {
                words.push_back(w);
            }
        }
        return words;
    }
};

// Reads are allowed, since the function has to find out where the PLL stands. The start is 24 MHz
// x 25 = 600 MHz, exactly the target.
TEST_F(PllRampTest, StoredOutputAtTheTargetWritesNothing)
{
    SetPll(VANTA_PLL_CORTEX, PllCtrlWord(24, 0, 0));
    sim::set_logging(true);
    EXPECT_EQ(VantaRTSL_PllAdjFreq(VANTA_PLL_CORTEX, 600000000), 0);
    for (const sim::RegAccess& a : sim::access_log()) {
        EXPECT_FALSE(a.write);
    }
}

TEST_F(PllRampTest, ForcedBypassRunsTheProcedureAndStaysSet)
{
    SetPll(VANTA_PLL_CORTEX, PllCtrlWord(24, 0, 0));
    // The dividers still give the target, so the bypass bit is the only reason left to run the
    // procedure.
    VantaCSL_PllSetCtrlReg(VANTA_PLL_CORTEX, PllCtrlWord(24, 0, 0) | kForcePllBypass);
    sim::set_logging(true);
    VantaRTSL_PllAdjFreq(VANTA_PLL_CORTEX, 600000000);
    EXPECT_FALSE(sim::writes_to(kRct + kCortexPllCtrl3).empty()) << "the end step ran";
    for (uint32_t w : sim::writes_to(kRct + kCortexPllCtrl)) {
        EXPECT_NE(w & kForcePllBypass, 0u);
    }
}

// Below 72 MHz, three times the reference, there is no ramp. The multiplier is rounded up to 1, 2
// or 3, and Sdiv and Sout at 15 cancel out, so 30 MHz gives 48 MHz and 71.999999 MHz gives 72 MHz.
TEST_F(PllRampTest, LowTargetsTakeFixedSettingsAtOnce)
{
    struct Case {
        uint32_t target;
        uint32_t int_prog;
    };
    for (const Case& c : {Case{24000000, 0}, Case{30000000, 1}, Case{48000000, 1}, Case{71999999, 2}}) {
        SCOPED_TRACE(c.target);
        sim::reset();
        // The start is 1008 MHz in fractional mode, far from every target, so a stepwise ramp
        // would show as many loads.
        SetPll(VANTA_PLL_CORTEX, PllCtrlWord(41, 0, 0) | kFractionalMode);
        sim::set_logging(true);
        VantaRTSL_PllAdjFreq(VANTA_PLL_CORTEX, c.target);
        uint32_t ctrl = Rct(kCortexPllCtrl);
        EXPECT_EQ(ctrl, PllCtrlWord(c.int_prog, 15, 15)) << "fractional mode stays cleared";
        EXPECT_TRUE(sim::writes_to(kRct + kCortexPllCtrl3).empty());
        EXPECT_EQ(LoadedCtrlWords(kCortexPllCtrl).size(), 2u) << "fractional mode off, then the setting";
    }
}

// From 24 MHz the ramp climbs one reference step per load and stops on an exact target.
TEST_F(PllRampTest, RampsUpInReferenceSteps)
{
    SetPll(VANTA_PLL_CORTEX, PllCtrlWord(0, 0, 0));
    SetRct(kCortexPllCtrl3, 0xfffffff9u);  // VcoRange 0, every other bit set
    sim::set_logging(true);
    VantaRTSL_PllAdjFreq(VANTA_PLL_CORTEX, 600000000);

    std::vector<uint32_t> loads = LoadedCtrlWords(kCortexPllCtrl);
    // The multiplier goes from 1 to 25 in steps of one, which takes 24 loads. The first already
    // gives 48 MHz, hence i + 2 below.
    ASSERT_EQ(loads.size(), 24u);
    for (size_t i = 0; i < loads.size(); i++) {
        // Multiplying before dividing keeps the integer result exact when Sdiv and Sout are equal
        // and nonzero.
        uint32_t multiplier = (IntProg(loads[i]) + 1) * (Sdiv(loads[i]) + 1) / (Sout(loads[i]) + 1);
        EXPECT_EQ(multiplier, i + 2) << "step " << i;
    }
    EXPECT_EQ(Rct(kCortexPllCtrl), PllCtrlWord(24, 0, 0));
    EXPECT_EQ(Rct(kCortexPllCtrl3), 0xfffffff9u) << "VCO at 600 MHz: range 0, other bits kept";
}

// Past 864 MHz the steps double; an overshoot of a whole step ends with the exact target.
TEST_F(PllRampTest, OvershootEndsWithOneExactTargetStep)
{
    SetPll(VANTA_PLL_CORTEX, PllCtrlWord(35, 0, 0));  // 864 MHz
    SetRct(kCortexPllCtrl3, 0);
    sim::set_logging(true);
    VantaRTSL_PllAdjFreq(VANTA_PLL_CORTEX, 1200000000);

    std::vector<uint32_t> loads = LoadedCtrlWords(kCortexPllCtrl);
    ASSERT_FALSE(loads.empty());
    // 24 MHz x 26 x 2 = 1248 MHz. With Sdiv at 1 one multiplier step is worth 48 MHz, exactly the
    // distance by which this load passes the target.
    EXPECT_EQ(loads[loads.size() - 2], PllCtrlWord(25, 1, 0) | kWriteEnable) << "1248 MHz overshoots";
    EXPECT_EQ(Rct(kCortexPllCtrl), PllCtrlWord(24, 1, 0)) << "1200 MHz exactly";
    std::vector<uint32_t> ctrl3 = sim::writes_to(kRct + kCortexPllCtrl3);
    EXPECT_EQ(ctrl3.size(), loads.size()) << "one VCO range write per settled step, one at the end";
    EXPECT_EQ(ctrl3.back(), 1u << 1) << "VCO range 1 (over 1.1 GHz)";
}

// 720 MHz is 30 x 24 MHz, so the way down can stop there. 730 MHz is no multiple, and the ramp
// must not end below what was asked.
TEST_F(PllRampTest, RampsDownAndStepsBackUpAfterAnUndershoot)
{
    SetPll(VANTA_PLL_CORTEX, PllCtrlWord(49, 0, 0));  // 1200 MHz
    SetRct(kCortexPllCtrl3, 3u << 1);
    sim::set_logging(true);
    VantaRTSL_PllAdjFreq(VANTA_PLL_CORTEX, 720000000);
    EXPECT_EQ(Rct(kCortexPllCtrl), PllCtrlWord(29, 0, 0));
    // The range starts at 3 and has to follow the VCO down to 0.
    EXPECT_EQ(Rct(kCortexPllCtrl3), 0u);

    sim::reset();
    SetPll(VANTA_PLL_CORTEX, PllCtrlWord(49, 0, 0));
    VantaRTSL_PllAdjFreq(VANTA_PLL_CORTEX, 730000000);
    EXPECT_EQ(Rct(kCortexPllCtrl), PllCtrlWord(30, 0, 0)) << "720 MHz undershoots, one step up to 744";
}

TEST_F(PllRampTest, FractionalModeIsRestoredAfterTheRamp)
{
    SetPll(VANTA_PLL_CORTEX, PllCtrlWord(24, 0, 0) | kFractionalMode);
    sim::set_logging(true);
    VantaRTSL_PllAdjFreq(VANTA_PLL_CORTEX, 648000000);
    std::vector<uint32_t> loads = LoadedCtrlWords(kCortexPllCtrl);
    // 624 and 648 MHz are two steps, and putting the mode bit back takes at least one more load.
    ASSERT_GE(loads.size(), 3u);
    // The last load is left out because it is the one that restores fractional mode.
    for (size_t i = 0; i + 1 < loads.size(); i++) {
        EXPECT_EQ(loads[i] & kFractionalMode, 0u) << "integer mode while ramping";
    }
    EXPECT_EQ(Rct(kCortexPllCtrl), PllCtrlWord(26, 0, 0) | kFractionalMode);
}

// 312 MHz behind the divisor 2 means 624 MHz at the PLL. If the target were compared with the PLL
// output itself, 600 MHz would look too high and the ramp would go down.
TEST_F(PllRampTest, TargetIsAfterThePostScaler)
{
    SetPll(VANTA_PLL_IDSP, PllCtrlWord(24, 0, 0));  // 600 MHz, 300 MHz after dividing by 2
    SetRct(0x1f4, 1u << 4);
    VantaRTSL_PllAdjFreq(VANTA_PLL_IDSP, 312000000);
    EXPECT_EQ(Rct(kIdspPllCtrl), PllCtrlWord(26, 0, 0)) << "648 MHz, 324 MHz after the post-scaler";
}

// With a reference of 0 the steps have no size, so reaching the second check at all shows that the
// ramp does not loop forever. A PLL index past the last one is an error instead.
TEST_F(PllRampTest, RampWithoutAReferenceClockEnds)
{
    _VantaClkDomainCtrl.PllRefFreq[VANTA_PLL_CORTEX] = 0;
    VantaCSL_PllSetCtrlReg(VANTA_PLL_CORTEX, PllCtrlWord(24, 0, 0));
    EXPECT_EQ(VantaRTSL_PllAdjFreq(VANTA_PLL_CORTEX, 600000000), 0);
    EXPECT_EQ(VantaRTSL_PllAdjFreq(VANTA_NUM_PLL, 600000000), -1);
}

}  // namespace
