#include <array>
#include <cstring>
#include <utility>
#include <vector>

#include "SimFixture.h"
#include "VantaRTSL_GPIO.h"
#include "bsp.h"

namespace {

// The bases are not evenly spaced and the interrupt lines run downwards, with group 4 out of
// sequence, so both are looked up by group index.
const uint32_t kGroupBase[5] = {0xe8009000, 0xe800a000, 0xe800e000, 0xe8010000, 0xe8011000};
const uint32_t kIntLine[5] = {84, 83, 82, 81, 60};
constexpr uint32_t kMux = 0xe8016000;
constexpr uint32_t kPinLevel = 0x00, kPinDirection = 0x04, kAltFuncSel = 0x18, kIntStatus = 0x20, kIntClear = 0x24,
                   kPinMask = 0x28, kEnable = 0x2c;

// The driver state as loaded, before any test changed it.
const std::array<VANTA_RTSL_GPIO_CTRL_s, 5> kCtrlAtLoad = [] {
    std::array<VANTA_RTSL_GPIO_CTRL_s, 5> a;
    memcpy(a.data(), _VantaGPIO_Ctrl, sizeof(_VantaGPIO_Ctrl));
    return a;
}();

struct GroupRegs {
    uint32_t func[3], direction, mask, level, pull_enable, pull_select, drive[2];
};

GroupRegs ReadGroup(uint32_t g)
{
    // This table gives the pad registers of a group in the order pull enable, pull select, then
    // the two drive strength words. The mux words need no table, as they lie 12 bytes apart per
    // group.
    const UINTPTR* phy = _VantaGPIO_PhyCtrlRegsAddrTable[g];
    return {{sim::peek32(kMux + 12 * g), sim::peek32(kMux + 12 * g + 4), sim::peek32(kMux + 12 * g + 8)},
            sim::peek32(kGroupBase[g] + kPinDirection),
            sim::peek32(kGroupBase[g] + kPinMask),
            sim::peek32(kGroupBase[g] + kPinLevel),
            sim::peek32(static_cast<uint32_t>(phy[0])),
            sim::peek32(static_cast<uint32_t>(phy[1])),
            {sim::peek32(static_cast<uint32_t>(phy[2])), sim::peek32(static_cast<uint32_t>(phy[3]))}};
}

void ExpectGroupHolds(uint32_t g, const VANTA_GPIO_PIN_GROUP_s& pins)
{
    GroupRegs r = ReadGroup(g);
    for (int k = 0; k < 3; k++) {
        EXPECT_EQ(r.func[k], pins.Function[k]) << "group " << g << " function plane " << k;
    }
    EXPECT_EQ(r.direction, pins.Direction) << "group " << g;
    EXPECT_EQ(r.mask, pins.Mask) << "group " << g;
    EXPECT_EQ(r.level, pins.State) << "group " << g;
    EXPECT_EQ(r.pull_enable, pins.PullEnable) << "group " << g;
    EXPECT_EQ(r.pull_select, pins.PullSelect) << "group " << g;
    EXPECT_EQ(r.drive[0], pins.DriveStrength[0]) << "group " << g;
    EXPECT_EQ(r.drive[1], pins.DriveStrength[1]) << "group " << g;
}

class GpioTest : public SimTest {
protected:
    void SetUp() override
    {
        SimTest::SetUp();
        // Init hooks the five group lines, and a line that is already hooked is refused, so the
        // handler table has to start empty for each test.
        memset(_VantaGIC_IsrTable, 0, sizeof(_VantaGIC_IsrTable));
        memcpy(_VantaGPIO_Ctrl, kCtrlAtLoad.data(), sizeof(_VantaGPIO_Ctrl));
    }
};

TEST_F(GpioTest, BoardTableReachesEveryGroupsRegisters)
{
    for (uint32_t g = 0; g < 5; g++) {
        // A non-zero start value makes the clearing of this register visible.
        sim::poke32(kGroupBase[g] + kAltFuncSel, 0x55);
    }
    VantaRTSL_GpioInit(&GpioPinGrpConfig);

    for (uint32_t g = 0; g < 5; g++) {
        ExpectGroupHolds(g, GpioPinGrpConfig.PinGroup[g]);
        EXPECT_EQ(sim::peek32(kGroupBase[g] + kEnable) & 1, 1u);
        EXPECT_EQ(sim::peek32(kGroupBase[g] + kAltFuncSel), 0u);
    }
    // Group 3 drives two pins high and pulls three.
    EXPECT_EQ(sim::peek32(0xe8010000 + kPinDirection), 0x00210000u);
    EXPECT_EQ(sim::peek32(0xe8010000 + kPinLevel), 0x00210000u);
    EXPECT_EQ(sim::peek32(0xe801508c), 7u);
    EXPECT_EQ(sim::peek32(0xe80150a0), 7u);
    EXPECT_EQ(sim::peek32(0xec170438), 0xffffffffu) << "group 4's drive strength sits apart";
}

TEST_F(GpioTest, EachGroupIsWrittenInTheHardwaresOrder)
{
    // Bit 31 is set beforehand to show that the latch pulse changes bit 0 alone.
    sim::poke32(kMux + 0xf0, 0x80000000u);
    sim::set_logging(true);
    VantaRTSL_GpioInit(&GpioPinGrpConfig);

    // Every write from group 1's enable to its interrupt clear, in order.
    std::vector<std::pair<uint32_t, uint32_t>> group1;
    for (const sim::RegAccess& a : sim::access_log()) {
        // Recording begins with the write to group 1's enable register and skips reads. It ends at
        // the interrupt clear, so the other groups' traffic stays out of the comparison.
        if (!a.write || (group1.empty() && a.addr != 0xe800a000 + kEnable)) {
            continue;
        }
        group1.emplace_back(a.addr, a.value);
        if (a.addr == 0xe800a000 + kIntClear) {
            break;
        }
    }
    // The three function words come before the latch pulse, and direction, mask and level follow
    // it. Pending interrupts are cleared last in this sequence.
    const std::vector<std::pair<uint32_t, uint32_t>> kExpected = {
        {0xe800a000 + kEnable, 1},
        {0xe800a000 + kAltFuncSel, 0},
        {kMux + 12, 0xffffffff},
        {kMux + 16, 0xff000000},
        {kMux + 20, 0},
        {kMux + 0xf0, 0x80000001u},  // latch: set, then clear Update, other bits kept
        {kMux + 0xf0, 0x80000000u},
        {0xe800a000 + kPinDirection, 0},
        {0xe800a000 + kPinMask, 0xffffffff},
        {0xe800a000 + kPinLevel, 0},
        {0xe8015084, 0},
        {0xe8015098, 0},
        {0xec17031c, 0xffffffff},
        {0xec170320, 0},
        {0xe800a000 + kIntClear, 0xffffffff},
    };
    EXPECT_EQ(group1, kExpected);
}

TEST_F(GpioTest, WithoutATableTheBuiltInDefaultsAreApplied)
{
    VantaRTSL_GpioInit(NULL);
    for (uint32_t g = 0; g < 5; g++) {
        ExpectGroupHolds(g, kCtrlAtLoad[g].Config);
        EXPECT_EQ(kCtrlAtLoad[g].Config.Direction, 0u) << "no pin is driven by default";
    }

    // A NULL table re-applies what the driver state holds, unchanged.
    _VantaGPIO_Ctrl[2].Config.Direction = 0x0000f00f;
    _VantaGPIO_Ctrl[2].Config.PullEnable = 0x3;
    VantaRTSL_GpioInit(NULL);
    EXPECT_EQ(sim::peek32(0xe800e000 + kPinDirection), 0x0000f00fu);
    EXPECT_EQ(sim::peek32(0xe8015088), 0x3u);
}

TEST_F(GpioTest, InitClearsPendingPinsAndHooksEachGroupLineAsIrq)
{
    sim::set_logging(true);
    VantaRTSL_GpioInit(&GpioPinGrpConfig);

    const VANTA_INT_ISR_f kIsr[5] = {GPIO_Group0Isr, GPIO_Group1Isr, GPIO_Group2Isr, GPIO_Group3Isr, GPIO_Group4Isr};
    for (uint32_t g = 0; g < 5; g++) {
        // Comparing the whole list checks that there was exactly one clear per group, covering all
        // 32 pins.
        EXPECT_EQ(sim::writes_to(kGroupBase[g] + kIntClear), std::vector<uint32_t>{0xffffffffu}) << "group " << g;
        VANTA_INT_INFO_s info = {};
        VantaRTSL_GicGetIntInfo(kIntLine[g], &info);
        EXPECT_EQ(info.Config.IntType, VANTA_INT_IRQ) << "line " << kIntLine[g];
        EXPECT_EQ(info.Config.IntSense, VANTA_INT_HIGH_LEVEL_TRIGGER);
        EXPECT_EQ(info.Config.TargetCore, 1);
        EXPECT_EQ(info.IntEnable, 1u);
        EXPECT_EQ(_VantaGIC_IsrTable[kIntLine[g]], kIsr[g]);
    }
}

std::vector<UINT32> g_pins_served;

TEST_F(GpioTest, GroupInterruptServesTheLowestPendingPinOnly)
{
    VantaRTSL_GpioInit(&GpioPinGrpConfig);
    g_pins_served.clear();
    _VantaGPIO_Ctrl[2].GPIO_IsrTable[5] = [](UINT32 pin) {
        g_pins_served.push_back(pin);
    };
    sim::set_logging(true);

    sim::poke32(0xe800e000 + kIntStatus, (1u << 5) | (1u << 7));
    GPIO_Group2Isr(82);
    EXPECT_EQ(g_pins_served, std::vector<UINT32>{69});
    EXPECT_EQ(sim::writes_to(0xe800e000 + kIntClear), std::vector<uint32_t>{1u << 5}) << "pin 7 stays pending";

    sim::clear_log();
    sim::poke32(0xe800e000 + kIntStatus, 1u << 7);  // no handler for pin 7: only cleared
    GPIO_Group2Isr(82);
    EXPECT_EQ(g_pins_served.size(), 1u);
    EXPECT_EQ(sim::writes_to(0xe800e000 + kIntClear), std::vector<uint32_t>{1u << 7});

    sim::clear_log();
    sim::poke32(0xe800e000 + kIntStatus, 0);
    GPIO_Group2Isr(82);
    EXPECT_TRUE(sim::writes_to(0xe800e000 + kIntClear).empty());
}

}  // namespace

// Pin numbers and pin functions keep the values the board tables and callers use.
TEST(GpioIdentifiers, PinNumbersAndFunctionsHaveTheirFixedValues)
{
    const std::pair<int, int> pins[] = {
        {GPIO_PIN_0, 0},   {GPIO_PIN_1, 1},     {GPIO_PIN_31, 31},   {GPIO_PIN_32, 32},   {GPIO_PIN_63, 63},
        {GPIO_PIN_64, 64}, {GPIO_PIN_100, 100}, {GPIO_PIN_128, 128}, {GPIO_PIN_159, 159},
    };
    for (const auto& p : pins) {
        EXPECT_EQ(p.first, p.second);
    }
    EXPECT_EQ(GPIO_NUM_PIN, 160);
    const std::pair<int, int> funcs[] = {
        {VANTA_GPIO_FUNC_GPI, 0},  {VANTA_GPIO_FUNC_GPO, 1},  {VANTA_GPIO_FUNC_ALT1, 2},
        {VANTA_GPIO_FUNC_ALT2, 3}, {VANTA_GPIO_FUNC_ALT3, 4}, {VANTA_GPIO_FUNC_ALT4, 5},
        {VANTA_GPIO_FUNC_ALT5, 6}, {VANTA_GPIO_FUNC_ALT6, 7}, {VANTA_GPIO_FUNC_ALT7, 8},
    };
    for (const auto& f : funcs) {
        EXPECT_EQ(f.first, f.second);
    }
}
