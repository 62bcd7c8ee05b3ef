// Fractional-mode PLL programming: the register image for a wanted clock, its load sequence,
// the scaler accessors and the setters built on them.
#include <utility>
#include <vector>

#include "VantaCSL_PLL_Load.h"
#include "VantaRTSL_PLL_Frac.h"
#include "test_clock_fixture.h"

namespace {

using namespace clock_test;

constexpr uint32_t kFractionalMode = 1u << 3;
constexpr uint32_t kPowerDown = 1u << 5;
// The bits that must all be set in the sensor PLL's control word once its clock is parked: bypass,
// power-down and bit 21.
constexpr uint32_t kPllGateBits = (1u << 2) | kPowerDown | (1u << 21);

// Offsets from kRct of one PLL's registers, so that a test can follow a load across all four.
struct PllOffsets {
    uint32_t ctrl, ctrl2, ctrl3, fraction;
};
constexpr PllOffsets kSensor2 = {0x748, 0x750, 0x754, 0x74c};

// Returns the raw field; the multiplier is one higher. The shift binds tighter than the mask, so
// no parentheses are needed.
uint32_t IntProg(uint32_t ctrl)
{
    return ctrl >> 24 & 0x7f;
}
// Raw field, one less than the VCO factor: 7 means x8.
uint32_t Sdiv(uint32_t ctrl)
{
    return ctrl >> 12 & 0xf;
}
// Raw field, one less than the output divisor: 9 means a division by 10.
uint32_t Sout(uint32_t ctrl)
{
    return ctrl >> 16 & 0xf;
}

// Writes to the given RCT registers, in order, as (offset, value).
std::vector<std::pair<uint32_t, uint32_t>> RctWrites(const std::vector<uint32_t>& offsets)
{
    std::vector<std::pair<uint32_t, uint32_t>> writes;
    // The log is the outer loop, so writes to different registers keep their real interleaving,
    // whatever the order of the offsets. Listing an offset twice would count its writes twice.
    for (const sim::RegAccess& a : sim::access_log()) {
        for (uint32_t offset : offsets) {
            if (a.write && a.addr == kRct + offset) {
                writes.emplace_back(offset, a.value);
            }
        }
    }
    return writes;
}

// The spin counter keeps growing through a test, so a step's wait is measured against a snapshot
// taken just before it.
uint64_t SpinSince(uint64_t before)
{
    return sim::cpu().spin_total - before;
}

using PllFracTest = ClockTest;

TEST_F(PllFracTest, RegisterImageForWantedClocks)
{
    struct Case {
        const char* what;
        UINT8 pll;
        uint32_t ref;
        uint32_t ctrl_before;
        uint32_t freq;
        uint32_t int_prog, sdiv, sout, fraction, ctrl2, ctrl3;
        bool fractional_after;
    } cases[] = {
        // 24 MHz: Sout = (45 - 1) mod 16; exact, so the load drops fractional mode.
        {"audio 24 MHz", VANTA_PLL_AUDIO, 24000000, kFractionalMode, 24000000, 12, 0, 12, 0, 0x3f770000, 0x69300,
         false},
        // k = 21 halved to 10, M = 15: 24 MHz x (15 + 0.46875) / 10.
        {"sensor2 37.125 MHz", VANTA_PLL_SENSOR2, 24000000, kFractionalMode, 37125000, 14, 0, 9, 0x78000000, 0x3f710000,
         0x69300, true},
        // M = 800 halves three times: Sdiv 7, VCO 800 MHz.
        {"sensor2 Sdiv", VANTA_PLL_SENSOR2, 1000000, kFractionalMode, 200000000, 99, 7, 3, 0, 0x3f710000, 0x69300,
         false},
        // Integer mode with a positive rest: the core PLL rounds up, the Ethernet PLL does not.
        {"core integer", VANTA_PLL_CORE, 24000000, 0, 101000000, 42, 0, 9, 0x15555555, 0x3f770000, 0x68300, false},
        {"enet integer", VANTA_PLL_ENET, 24000000, 0, 101000000, 41, 0, 9, 0x15555555, 0x3f770000, 0x68300, false},
    };
    // Each expected word can be checked as ref x (int_prog + 1 + fraction) x (sdiv + 1) / (sout +
    // 1). The Sdiv row gives 1 MHz x 100 x 8 / 4 = 200 MHz. For 101 MHz with divisor 10 the factor
    // is 42.083: the core PLL takes 43, or 103.2 MHz, and the Ethernet PLL 42, or 100.8 MHz. The
    // rest, 0.083 x 2^32, is written as 0x15555555 although integer mode ignores it.
    for (const Case& c : cases) {
        // Registers and clock state start afresh for each case, before its own reference and
        // control word go in.
        sim::reset();
        RestoreClockState();
        _VantaClkDomainCtrl.PllRefFreq[c.pll] = c.ref;
        VantaCSL_PllSetCtrlReg(c.pll, c.ctrl_before);

        ASSERT_EQ(VantaRTSL_PllSetFreq(c.pll, c.freq), 0) << c.what;

        VANTA_PLL_CTRL_REGS_VAL_s regs = {};
        VantaCSL_PllGetRegsVal(c.pll, &regs);
        EXPECT_EQ(IntProg(regs.CtrlReg), c.int_prog) << c.what;
        EXPECT_EQ(Sdiv(regs.CtrlReg), c.sdiv) << c.what;
        EXPECT_EQ(Sout(regs.CtrlReg), c.sout) << c.what;
        EXPECT_EQ(regs.FractionReg, c.fraction) << c.what;
        EXPECT_EQ(regs.Ctrl2Reg, c.ctrl2) << c.what;
        EXPECT_EQ(regs.Ctrl3Reg, c.ctrl3) << c.what;
        // The mode can change during the load: a start in fractional mode ends in integer mode
        // when the factor has no fractional part.
        EXPECT_EQ((regs.CtrlReg & kFractionalMode) != 0, c.fractional_after) << c.what;
        EXPECT_EQ(regs.CtrlReg & kPowerDown, 0u) << c.what;
    }
}

TEST_F(PllFracTest, PostScalerDivisorMultipliesThePllTarget)
{
    // A sensor post-scaler dividing by 9 puts the PLL at 216 MHz for 24 MHz.
    SetRct(0x030, 8u << 4);
    VantaRTSL_PllSetFreq(VANTA_PLL_SENSOR, 24000000);
    // 24 x 45 / 5 = 216 MHz, which the post-scaler brings back to 24. The setter leaves the scaler
    // as it found it.
    EXPECT_EQ(IntProg(Rct(0x024)), 44u);
    EXPECT_EQ(Sout(Rct(0x024)), 4u);
    EXPECT_EQ(Rct(0x030) >> 4 & 0xf, 8u);

    // VIDEO2's 16-bit post-scaler value 0 counts as divisor 1 and is rewritten as 1.
    SetRct(0x0cc, 0);
    VantaRTSL_PllSetFreq(VANTA_PLL_VIDEO2, 27000000);
    EXPECT_EQ(Rct(0x0cc), 1u);
    // With divisor 1 the PLL itself must make the wanted clock: 24 x 9 / 8 = 27 MHz.
    EXPECT_EQ(IntProg(Rct(0x0c0)), 8u);
    EXPECT_EQ(Sout(Rct(0x0c0)), 7u);
}

TEST_F(PllFracTest, ZeroPowersThePllDownAndClearsItsClockState)
{
    // Nonzero values are planted so that clearing both entries is visible; a wanted clock of 0
    // counts as success and returns 0.
    _VantaClkDomainCtrl.PllOutClkFreq[VANTA_PLL_ENET] = 50e6f;
    _VantaClkDomainCtrl.fPllVcoFreq[VANTA_PLL_ENET] = 300e6f;
    ASSERT_EQ(VantaRTSL_PllSetFreq(VANTA_PLL_ENET, 0), 0);
    EXPECT_EQ(Rct(0x520) & kPowerDown, kPowerDown);
    EXPECT_EQ(_VantaClkDomainCtrl.PllOutClkFreq[VANTA_PLL_ENET], 0.0f);
    EXPECT_EQ(_VantaClkDomainCtrl.fPllVcoFreq[VANTA_PLL_ENET], 0.0f);
}

TEST_F(PllFracTest, LoadOfAPoweredDownPllResetsItAndSettlesEveryStep)
{
    // The power-down bit is set before logging starts; it is what makes the load take the longer
    // path with an extra reset and settling waits.
    VantaCSL_PllSetCtrlReg(VANTA_PLL_SENSOR2, kPowerDown | kFractionalMode);
    sim::set_logging(true);
    uint64_t spin = sim::cpu().spin_total;

    VantaRTSL_PllSetFreq(VANTA_PLL_SENSOR2, 37125000);

    const uint32_t C = kSensor2.ctrl, C2 = kSensor2.ctrl2, C3 = kSensor2.ctrl3, F = kSensor2.fraction;
    const uint32_t w = 0x0e090008;  // IntProg 14, Sout 9, FractionalMode
    std::vector<std::pair<uint32_t, uint32_t>> expected = {
        {C3, 0x169308},  {C2, 0x3f710010},                                     // clamp, bypass the J divider
        {C, w},          {C, w | 0x10},    {C, w},                             // out of power-down through a reset
        {F, 0x78000000}, {C, w},           {C, w | 1}, {C, w},                 // the new word
        {C3, 0x069308},  {C2, 0x3f710000}, {C, w},     {C, w | 0x10}, {C, w},  // reset again
        {C3, 0x069300},
    };
    // The finished word is pulsed through WriteEnable eight more times after the clamp is
    // released, each pulse being low, high, low.
    for (int i = 0; i < 8; i++) {
        expected.insert(expected.end(), {{C, w}, {C, w | 1}, {C, w}});
    }
    // Ctrl2 and Ctrl3 are written once more with their final values. Over the whole load Ctrl3
    // gains bits 20 and 3 first, loses bit 20 before the second reset and bit 3 only after it, so
    // the order of these entries matters as much as their values.
    expected.insert(expected.end(), {{C2, 0x3f710000}, {C3, 0x069300}});
    EXPECT_EQ(RctWrites({C, C2, C3, F}), expected);
    // Four settling waits of 4095 and a final one of 40000 make 56380.
    EXPECT_EQ(SpinSince(spin), 4u * 4095u + 40000u);
}

TEST_F(PllFracTest, LoadVariesWithThePll)
{
    // Counts control writes with bit 4 set, one for each forced reset. It looks at the whole log,
    // so the log has to be emptied before the next load is counted.
    auto force_resets = [](uint32_t ctrl) {
        int n = 0;
        for (const auto& w : RctWrites({ctrl})) {
            n += (w.second & 0x10) != 0;
        }
        return n;
    };

    // A running PLL: no reset out of power-down and no waits but the final one.
    sim::set_logging(true);
    uint64_t spin = sim::cpu().spin_total;
    VantaRTSL_PllSetFreq(VANTA_PLL_SENSOR2, 37125000);
    EXPECT_EQ(force_resets(kSensor2.ctrl), 1);
    EXPECT_EQ(SpinSince(spin), 40000u);

    // The Cortex PLL skips the reset after the load; the HDMI PLL the final wait.
    sim::clear_log();
    VantaRTSL_PllSetFreq(VANTA_PLL_CORTEX, 600000000);
    EXPECT_EQ(force_resets(0x264), 0);
    // Taken again after the Cortex load so that its waits are not charged to the HDMI PLL.
    spin = sim::cpu().spin_total;
    VantaRTSL_PllSetFreq(VANTA_PLL_HDMI, 600000000);
    EXPECT_EQ(SpinSince(spin), 0u);

    // Scalers: a WriteEnable pulse on each; VIDEO2's post-scaler takes one plain write.
    sim::clear_log();
    SetRct(0x060, 2u << 4);
    VantaRTSL_PllSetFreq(VANTA_PLL_AUDIO, 12288000);
    // The divider value 2 stays the same, yet it is written again and pulsed; the setter does not
    // skip unchanged scalers.
    EXPECT_EQ(sim::writes_to(kRct + 0x060), (std::vector<uint32_t>{0x20, 0x21, 0x20}));
    EXPECT_EQ(sim::writes_to(kRct + 0x05c), (std::vector<uint32_t>{0x00, 0x01, 0x00}));
    SetRct(0x0cc, 3);
    VantaRTSL_PllSetFreq(VANTA_PLL_VIDEO2, 27000000);
    EXPECT_EQ(sim::writes_to(kRct + 0x0cc), (std::vector<uint32_t>{3}));
}

TEST_F(PllFracTest, ScalerAccessorsResetAndPulse)
{
    // The leftover bits show two things: bits 8 and 9 must survive, and WriteEnable may already be
    // set when the accessor starts.
    SetRct(0x060, 0x301);  // audio pre-scaler: other bits and WriteEnable as left
    sim::set_logging(true);
    uint64_t spin = sim::cpu().spin_total;

    // 18 wraps to field 2, which is 0x20. The first write still carries the old WriteEnable,
    // 0x321; the pulse 0x320, 0x321, 0x320 then makes a proper edge. The scaler reset bit is
    // raised and dropped around this sequence's waits.
    VantaCSL_PllSetPreScaler(VANTA_PLL_AUDIO, 18);  // field value 18 mod 16

    EXPECT_EQ(sim::writes_to(kRct + 0x3fc), (std::vector<uint32_t>{1u << 13, 0}));
    EXPECT_EQ(sim::writes_to(kRct + 0x060), (std::vector<uint32_t>{0x321, 0x320, 0x321, 0x320}));
    EXPECT_EQ(SpinSince(spin), 3u * 4095u);

    sim::clear_log();
    VantaCSL_PllSetPostScaler(VANTA_PLL_SENSOR, 8);
    VantaCSL_PllSetPostScaler(VANTA_PLL_CORE, 8);    // no post-scaler: nothing
    VantaCSL_PllSetPreScaler(VANTA_PLL_SENSOR2, 1);  // no pre-scaler: no reset either
    EXPECT_EQ(sim::writes_to(kRct + 0x030), (std::vector<uint32_t>{0x80, 0x80, 0x81, 0x80}));
    EXPECT_EQ(sim::writes_to(kRct + 0x3fc), std::vector<uint32_t>{});
    // All five accesses belong to the sensor post-scaler, so the two calls for absent scalers
    // touch no register at all.
    EXPECT_EQ(sim::access_log().size(), 5u) << "one read, four writes";

    SetRct(kCorePllCtrl, 0x12345670);
    // Any nonzero argument such as 3 means on: only bit 3 changes, so 0x12345670 becomes
    // 0x12345678.
    VantaCSL_PllSetFractionalMode(VANTA_PLL_CORE, 3);
    EXPECT_EQ(Rct(kCorePllCtrl), 0x12345678u);
    VantaCSL_PllSetFractionalMode(VANTA_PLL_CORE, 0);
    EXPECT_EQ(Rct(kCorePllCtrl), 0x12345670u);
}

TEST_F(PllFracTest, AudioSetterPreScalesFastReferences)
{
    struct Case {
        uint32_t ref;
        std::vector<uint32_t> scaler_resets;
        uint32_t prescaler_field;
    } cases[] = {
        {24000000, {}, 0},
        {250000000, {1u << 13, 0}, 2},
        {2000000000, {1u << 13, 0}, 15},
    };
    // The field is the divisor less one: 250 MHz is divided by 3 to about 83.3 MHz, and 2 GHz by
    // 16, the largest divisor, to 125 MHz. At 24 MHz the pre-scaler needs no change, so its reset
    // is not pulsed.
    for (const Case& c : cases) {
        sim::reset();
        RestoreClockState();
        _VantaClkDomainCtrl.ClkRefFreq = c.ref;
        // Both the common reference and the audio PLL's own entry are set, so they agree whichever
        // one the setter reads.
        _VantaClkDomainCtrl.PllRefFreq[VANTA_PLL_AUDIO] = c.ref;
        sim::set_logging(true);

        VantaRTSL_PllSetAudioClk(48000000);

        EXPECT_EQ(sim::writes_to(kRct + 0x3fc), c.scaler_resets) << c.ref;
        EXPECT_EQ(Rct(0x060) >> 4 & 0xf, c.prescaler_field) << c.ref;
        // The tolerance of 2 Hz leaves room for rounding in the fraction and in float.
        EXPECT_NEAR(VantaRTSL_PllGetAudioClk(), 48000000.0, 2.0) << c.ref;
    }
}

TEST_F(PllFracTest, SensorSetterKeepsThePllAbove200MHzAndFollowsWithVin0)
{
    // Eight times 24 MHz is only 192, so the setter goes to nine times, 216 MHz, and divides by 9
    // afterwards. Vin0 runs from the same PLL and needs the same divisor to reach 24 MHz.
    VantaRTSL_PllSetSensorClk(24000000);
    EXPECT_EQ(Rct(0x030) >> 4 & 0xf, 8u) << "post-scaler divides by 9";
    EXPECT_EQ(_VantaClkDomainCtrl.PllOutClkFreq[VANTA_PLL_SENSOR], 216000000.0f);
    EXPECT_EQ(VantaRTSL_PllGetSensorClk(), 24000000u);
    EXPECT_EQ(Rct(0x230) >> 4 & 0xf, 8u) << "Vin0 divides the PLL by 9";
    EXPECT_EQ(VantaRTSL_PllGetVin0Clk(), 24000000u);
}

TEST_F(PllFracTest, SensorParkBypassesThePllWithoutComputingIt)
{
    // Both scalers start with nonzero fields so that parking has something to clear.
    SetRct(0x04c, 5u << 4);
    SetRct(0x030, 8u << 4);
    sim::set_logging(true);

    // The argument is a command, not a frequency: the PLL is bypassed and powered down, and the
    // recorded output becomes the 24 MHz reference.
    VantaRTSL_PllSetSensorClk(VANTA_PLL_SENSOR_CLK_PARK);

    EXPECT_EQ(Rct(0x024) & kPllGateBits, kPllGateBits);
    EXPECT_EQ(Rct(0x04c) >> 4 & 0xf, 0u);
    EXPECT_EQ(sim::writes_to(kRct + 0x3fc), (std::vector<uint32_t>{1u << 14, 0})) << "sensor pre-scaler reset";
    EXPECT_EQ(Rct(0x030) >> 4 & 0xf, 0u);
    EXPECT_TRUE(sim::writes_to(kRct + 0x028).empty()) << "no fraction computed";
    EXPECT_EQ(_VantaClkDomainCtrl.PllOutClkFreq[VANTA_PLL_SENSOR], 24000000.0f);
}

TEST_F(PllFracTest, EnetSensor2AndLcdSettersStoreTheirOutput)
{
    // A divisor is left in SoPip on purpose. Setting the Ethernet clock must also bring SoPip back
    // to divisor 1, so it ends at the same 50 MHz.
    SetRct(0x744, 3u << 4);  // SoPip divides by 4
    VantaRTSL_PllSetEnetClk(50000000);
    EXPECT_EQ(VantaRTSL_PllGetEnetClk(), 50000000u);
    EXPECT_EQ(Rct(0x744), 0u) << "SoPip follows at divisor 1";
    EXPECT_EQ(VantaRTSL_PllGetSoPipClk(), 50000000u);

    VantaRTSL_PllSetSensor2Clk(37125000);
    EXPECT_EQ(VantaRTSL_PllGetSensor2Clk(), 37125000u);

    SetRct(0x0c8, 4u << 4);
    sim::set_logging(true);
    VantaRTSL_PllSetVoutLcdClk(27000000);
    EXPECT_EQ(Rct(0x0c8) >> 4 & 0xf, 0u) << "LCD pre-scaler cleared";
    // The LCD pre-scaler has its own reset bit, 15, beside 13 for audio and 14 for the sensor.
    EXPECT_EQ(sim::writes_to(kRct + 0x3fc), (std::vector<uint32_t>{1u << 15, 0}));
    EXPECT_EQ(VantaRTSL_PllGetVoutLcdClk(), 27000000u);
}

TEST_F(PllFracTest, DividerSettersWriteOnlyAChange)
{
    // 24 x 25 / 5 = 120 MHz, so a wanted 40 MHz needs divisor 3, which is field 2 or 0x20.
    SetPll(VANTA_PLL_ENET, PllCtrlWord(24, 0, 4));  // 120 MHz
    sim::set_logging(true);
    VantaRTSL_PllSetSoPipClk(40000000);
    EXPECT_EQ(sim::writes_to(kRct + 0x744), (std::vector<uint32_t>{0x20, 0x21, 0x20}));

    // The log is emptied between the calls, so the single pulse seen below comes from the request
    // for 0; the repeated 40 MHz adds no write.
    sim::clear_log();
    VantaRTSL_PllSetSoPipClk(40000000);
    VantaRTSL_PllSetSoPipClk(0);  // divisor 1 from the division by 0
    EXPECT_EQ(sim::writes_to(kRct + 0x744), (std::vector<uint32_t>{0x00, 0x01, 0x00}));
}

}  // namespace
