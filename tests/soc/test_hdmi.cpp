// HDMI video-out clock: the band table, the ten-times, table and fixed-sequence paths, the
// reference source select and the HDMI PLL calculation.
#include <utility>
#include <vector>

#include "VantaRTSL_PLL_Hdmi.h"
#include "test_clock_fixture.h"

namespace {

using namespace clock_test;

// Offsets from kRct. RctWrites subtracts that base from the logged addresses, so expected
// sequences can name registers by these constants. The names with k2 belong to the second HDMI
// PLL.
constexpr uint32_t kClkSelect = 0x008, kPhyCtrl = 0x010, kPllCtrl2 = 0x150, kPllCtrl3 = 0x154, kPllCtrl = 0x164,
                   kPllFraction = 0x168, kPhyPrescaler = 0x170, k2Ctrl = 0x6bc, k2Ctrl2 = 0x6c0, k2Ctrl3 = 0x6c4,
                   k2Fraction = 0x6c8, kTvRefCtrl0 = 0x0ac, kTvRefCtrl1 = 0x0b8;
// Has the same place in kPllCtrl and k2Ctrl; set means that the PLL is powered down.
constexpr uint32_t kPowerDown = 1u << 5;
constexpr uint32_t kFractionalMode = 1u << 3;
// Goes into VantaCpuCyclePerUs, so a 5 us wait appears in the simulated CPU's operations as a spin
// of 5 * 10 = 50 cycles.
constexpr uint32_t kCyclePerUs = 10;

struct Step {
    uint32_t offset;
    uint32_t value;
    bool settle = false;  // then a 5 us spin
};
using Writes = std::vector<std::pair<uint32_t, uint32_t>>;

// Reduces the access log to the writes in the 4 KiB window at kRct, in the order they happened.
// Reads and accesses to other blocks drop out, so a test can compare the result with a plain list
// of register writes.
Writes RctWrites()
{
    Writes writes;
    for (const sim::RegAccess& a : sim::access_log()) {
        if (a.write && a.addr >= kRct && a.addr < kRct + 0x1000) {
            writes.emplace_back(a.addr - kRct, a.value);
        }
    }
    return writes;
}

// n is clamped to the log size, so a log that is too short gives a failed comparison instead of an
// iterator before the beginning.
Writes Tail(const Writes& all, size_t n)
{
    return Writes(all.end() - static_cast<long>(std::min(n, all.size())), all.end());
}

class HdmiTest : public ClockTest {
protected:
    void SetUp() override
    {
        ClockTest::SetUp();
        VantaCpuCyclePerUs = kCyclePerUs;
    }

    // Runs the setter and checks that it ends with exactly these writes and 5 us spins, right
    // after a write of the register `after`.
    static void ExpectSequence(uint32_t freq, const std::vector<Step>& steps, uint32_t after = kPllCtrl)
    {
        sim::set_logging(true);
        // The CPU's operations are counted from here on, so spins of earlier calls in the same
        // test do not enter this call's total.
        size_t ops = sim::cpu().ops.size();
        ASSERT_EQ(VantaRTSL_PllSetVoutTvClk(freq), 0);

        Writes expected;
        size_t settles = 0;
        for (const Step& s : steps) {
            expected.emplace_back(s.offset, s.value);
            // A bool adds 0 or 1, so this counts the steps that ask for a spin.
            settles += s.settle;
        }
        Writes all = RctWrites();
        EXPECT_EQ(Tail(all, expected.size()), expected) << freq;
        // Strictly greater, because the next line reads the entry just before the tail. With equal
        // sizes that index would wrap below zero; the ASSERT leaves the function first.
        ASSERT_GT(all.size(), expected.size());
        std::pair<uint32_t, uint32_t> before = all[all.size() - expected.size() - 1];
        EXPECT_EQ(before.first, after) << freq;
        size_t spins = 0;
        for (size_t i = ops; i < sim::cpu().ops.size(); i++) {
            // Only spins of exactly 50 cycles count; others are passed over. The total is
            // compared, not the place of each spin among the writes.
            spins += sim::cpu().ops[i].kind == sim::CpuOp::Spin && sim::cpu().ops[i].value == 5 * kCyclePerUs;
        }
        EXPECT_EQ(spins, settles) << freq;
    }
};

TEST_F(HdmiTest, BandsSelectTableRows)
{
    struct Case {
        uint32_t freq;
        int row;  // -1: none
    } cases[] = {
        {150000000, -1}, {150000001, 0},  {169999999, 0},  {170000000, 1}, {189999999, 1},  {190000000, 2},
        {199999999, 2},  {200000000, -1}, {219999999, -1}, {220000000, 3}, {229999999, 3},  {230000000, -1},
        {295999999, -1}, {296000000, 4},  {296500000, 4},  {296999999, 4}, {297000000, 5},  {297000001, -1},
        {299999999, -1}, {300000000, 6},  {399999999, 6},  {400000000, 8}, {0xffffffff, 8},
    };
    for (const Case& c : cases) {
        const VANTA_HDMI_PLL_SETTING_s* row = PLL_GetHdmiPllSetting(c.freq);
        const VANTA_HDMI_PLL_SETTING_s* expected = c.row < 0 ? nullptr : &_VantaHdmiPllSettingTable[c.row];
        EXPECT_EQ(row, expected) << c.freq;
    }
}

TEST_F(HdmiTest, LowPixelClocksRunTheHdmiPllAtTenTimes)
{
    SetRct(kClkSelect, 1u << 15);  // cascade left on
    // The value has bit 5 set, so the second PLL starts powered down and has to be so after the
    // call too.
    SetRct(k2Ctrl, 0x09100020);

    ASSERT_EQ(VantaRTSL_PllSetVoutTvClk(74250000), 0);

    EXPECT_EQ(Rct(kClkSelect) & (1u << 3), 1u << 3) << "PHY from the HDMI PLL";
    EXPECT_EQ(Rct(kClkSelect) & (1u << 15), 0u) << "no cascade";
    EXPECT_EQ(Rct(k2Ctrl) & kPowerDown, kPowerDown);
    EXPECT_EQ(Rct(kPhyPrescaler), 0x30u);
    // 74.25 MHz times ten is 742.5 MHz. Single-precision numbers of this size lie 64 apart, so the
    // tolerance is one such step.
    EXPECT_NEAR(_VantaClkDomainCtrl.PllOutClkFreq[VANTA_PLL_HDMI], 742500000.0, 64.0);
    EXPECT_EQ(VantaRTSL_PllGetVoutTvClk(), 74250000u);

    // The edge of the ten-times path, and the first table row just above it.
    ASSERT_EQ(VantaRTSL_PllSetVoutTvClk(150000000), 0);
    // The getter divides the ten-times factor out again: the PLL runs at 1.5 GHz here, yet the
    // pixel clock comes back. One hertz more leaves this path.
    EXPECT_EQ(VantaRTSL_PllGetVoutTvClk(), 150000000u);
    ASSERT_EQ(VantaRTSL_PllSetVoutTvClk(150000001), 0);
    EXPECT_EQ(Rct(kClkSelect), 0x1du);
    EXPECT_EQ(Rct(kPllCtrl), 0x36104001u);
}

TEST_F(HdmiTest, TableRowsWriteBothPllsAndStepCtrl3)
{
    ExpectSequence(296500000,
                   {
                       {kClkSelect, 0x8015},
                       {kPhyPrescaler, 0x30},
                       {kPhyPrescaler, 0x31},
                       {kPllCtrl2, 0x3f700e00},
                       {kPllCtrl3, 0x68300},
                       {kPllCtrl3, 0x68302},
                       {kPllCtrl3, 0x68304},
                       {kPllCtrl3, 0x68306},
                       {kPllFraction, 0xdeadbeaf},
                       {kPllCtrl, 0x62100000},
                       {kPllCtrl, 0x62100001},
                       {k2Fraction, 0xe7363000},
                       {k2Ctrl, 0x62104008},
                       {k2Ctrl, 0x62104009},
                       {k2Ctrl2, 0x0e700000},
                       {k2Ctrl3, 0x7f060300},
                       {kPhyCtrl, 0x38840531},
                   },
                   k2Ctrl);  // after both PLLs were powered down
    EXPECT_EQ(Rct(kClkSelect) & (1u << 15), 1u << 15) << "cascade";

    sim::clear_log();
    VantaRTSL_PllSetVoutTvClk(160000000);  // row 0: Ctrl3 0x68302
    EXPECT_EQ(sim::writes_to(kRct + kPllCtrl3), (std::vector<uint32_t>{0x68300, 0x68302}));
}

TEST_F(HdmiTest, PixelClockInATableGapPowersBothPllsDownAndFails)
{
    // Values other than zero, so that the zeros checked at the end must come from the power-down.
    _VantaClkDomainCtrl.PllOutClkFreq[VANTA_PLL_HDMI] = 1.0e8f;
    _VantaClkDomainCtrl.PllOutClkFreq[VANTA_PLL_HDMI2] = 2.0e8f;
    sim::set_logging(true);

    EXPECT_EQ(VantaRTSL_PllSetVoutTvClk(210000000), -1);

    EXPECT_EQ(Rct(kPllCtrl) & kPowerDown, kPowerDown);
    EXPECT_EQ(Rct(k2Ctrl) & kPowerDown, kPowerDown);
    // A table row ends with a write of kPhyCtrl; a frequency without a row must fail before it
    // gets there.
    EXPECT_TRUE(sim::writes_to(kRct + kPhyCtrl).empty());
    // The clock state is as the power-down left it: no output recomputed.
    EXPECT_EQ(_VantaClkDomainCtrl.PllOutClkFreq[VANTA_PLL_HDMI], 0.0f);
    EXPECT_EQ(_VantaClkDomainCtrl.PllOutClkFreq[VANTA_PLL_HDMI2], 0.0f);
}

TEST_F(HdmiTest, FixedSequences)
{
    ExpectSequence(296703296, {
                                  {kClkSelect, 0xd, true},
                                  {kClkSelect, 0x1d, true},
                                  {kPhyPrescaler, 0x10, true},
                                  {kPhyPrescaler, 0x11, true},
                                  {kPllCtrl2, 0x3f721900},
                                  {kPllFraction, 0x9fb6587c},
                                  {kPllCtrl3, 0x4220e, true},
                                  {kPllCtrl, 0x7b500058, true},
                                  {kPllCtrl, 0x7b500018, true},
                                  {kPllCtrl, 0x7b100008, true},
                                  {kPllCtrl3, 0x42206},
                                  {k2Ctrl3, 0x48206},
                                  {k2Ctrl2, 0x3f700e00},
                                  {k2Ctrl, 0x09100020, true},
                                  {k2Ctrl, 0x09100021, true},
                                  {kPhyCtrl, 0x18810ff0, true},
                                  {kPhyCtrl, 0x18810ff1},
                              });
    // 297 MHz takes its own sequence, never table row 5.
    ExpectSequence(297000000, {
                                  {kClkSelect, 0xd, true},
                                  {kClkSelect, 0x1d, true},
                                  {kPllCtrl2, 0x3f730900},
                                  {kPhyPrescaler, 0x30, true},
                                  {kPhyPrescaler, 0x31},
                                  {k2Ctrl3, 0x68306},
                                  {k2Ctrl2, 0x3f730e00},
                                  {k2Ctrl, 0x09100020, true},
                                  {k2Ctrl, 0x09100021, true},
                                  {kPllCtrl3, 0x6830e, true},
                                  {kPllCtrl, 0x62104050, true},
                                  {kPllCtrl, 0x62104010, true},
                                  {kPllCtrl, 0x62104000, true},
                                  {kPllCtrl3, 0x68306},
                                  {kPhyCtrl, 0x38840240, true},
                                  {kPhyCtrl, 0x18840af1},
                              });
    ExpectSequence(600000000, {
                                  {kClkSelect, 0x11d},
                                  {kPllCtrl2, 0xef701900},
                                  {kPhyPrescaler, 0x30},
                                  {kPhyPrescaler, 0x31},
                                  {k2Ctrl3, 0x68306},
                                  {k2Ctrl2, 0x3f700e00},
                                  {k2Ctrl, 0x09100020},
                                  {k2Ctrl, 0x09100021},
                                  {kPllCtrl3, 0x6830e},
                                  {kPllCtrl, 0x62104050, true},
                                  {kPllCtrl, 0x62104010, true},
                                  {kPllCtrl, 0x62104000},
                                  {kPllCtrl3, 0x68306},
                                  {kPhyCtrl, 0x38880240},
                                  {kPhyCtrl, 0x38800ea1},
                              });
}

TEST_F(HdmiTest, ClockSourceCodes)
{
    // Codes 0, 3 and 4 rewrite the select register and leave the reference controls alone. Codes 5
    // to 7 keep the select value and clear one reference bit each: 5 clears bit 0 of kTvRefCtrl0,
    // 6 clears bit 1 of kTvRefCtrl1 (3 becomes 1), and 7 clears its bit 0 (3 becomes 2).
    struct Case {
        UINT8 code;
        uint32_t select, ref_ctrl0, ref_ctrl1;
    } cases[] = {
        {0, 0x00000, 1, 3}, {3, 0x30000, 1, 3}, {4, 0x00000, 1, 3},
        {5, 0x30001, 0, 3}, {6, 0x30001, 1, 1}, {7, 0x30001, 1, 2},
    };
    for (const Case& c : cases) {
        // The registers are set up again for each code with the bits in question set, so a clear
        // that is left out shows and no result leaks into the next case.
        SetRct(kClkSelect, 0x30001);
        SetRct(kTvRefCtrl0, 1);
        SetRct(kTvRefCtrl1, 3);
        EXPECT_EQ(VantaRTSL_PllSetHdmiClkSrc(c.code), 0);
        EXPECT_EQ(Rct(kClkSelect), c.select) << int(c.code);
        EXPECT_EQ(Rct(kTvRefCtrl0), c.ref_ctrl0) << int(c.code);
        EXPECT_EQ(Rct(kTvRefCtrl1), c.ref_ctrl1) << int(c.code);
    }
    sim::set_logging(true);
    // The first code past the valid range must be refused before a register is touched.
    EXPECT_EQ(VantaRTSL_PllSetHdmiClkSrc(8), -1);
    EXPECT_TRUE(RctWrites().empty());
}

TEST_F(HdmiTest, HdmiPllFrequencyRegisters)
{
    _VantaClkDomainCtrl.PllRefFreq[VANTA_PLL_HDMI] = 24000000;
    SetRct(kPllCtrl, kFractionalMode);
    sim::set_logging(true);
    size_t ops = sim::cpu().ops.size();

    ASSERT_EQ(PLL_SetHdmiPllFreq(VANTA_PLL_HDMI, 742500000), 0);

    // Sout 6 (k = 7), M = 216 halved once: Sdiv 1, IntProg 107 and the rest as fraction.
    const uint32_t w = 0x6b061000 | kFractionalMode;
    Writes expected = {{kPllCtrl, kPowerDown | kFractionalMode},
                       {kPllCtrl2, 0x3f770000},
                       {kPllCtrl3, 0x68306},
                       {kPllFraction, 0x47fffef3},
                       {kPllCtrl, w},
                       {kPllCtrl, w | 1},
                       {kPllCtrl, w}};
    EXPECT_EQ(RctWrites(), expected);
    std::vector<uint64_t> spins;
    for (size_t i = ops; i < sim::cpu().ops.size(); i++) {
        if (sim::cpu().ops[i].kind == sim::CpuOp::Spin) {
            spins.push_back(sim::cpu().ops[i].value);
        }
    }
    EXPECT_EQ(spins, (std::vector<uint64_t>{kCyclePerUs, 5 * kCyclePerUs, kCyclePerUs}));
    EXPECT_NEAR(VantaRTSL_PllCalcFreq(VANTA_PLL_HDMI), 742500000.0, 64.0);
}

}  // namespace
