#include <cstring>

#include "SimFixture.h"
#include "VantaCSL_GIC.h"
#include "VantaRTSL_GIC.h"

namespace {

void Isr(int) {}

class GicTest : public SimTest {
protected:
    void SetUp() override
    {
        SimTest::SetUp();
        memset(_VantaGIC_IsrTable, 0, sizeof(_VantaGIC_IsrTable));
    }
    static uint32_t Dist(uint32_t offset) { return sim::peek32(0xf0041000u + offset); }
};

TEST_F(GicTest, HookingAFiqLineWritesItsPriorityTargetTriggerAndGroup)
{
    sim::poke32(0xf0041000u + 0x400 + 23 * 4, 0xaaaaaaaau);
    sim::poke32(0xf0041000u + 0xc00 + 5 * 4, 0xffffffffu);
    sim::poke32(0xf0041000u + 0x080 + 2 * 4, 0xffffffffu);
    VANTA_INT_CONFIG_s config = {VANTA_INT_HIGH_LEVEL_TRIGGER, VANTA_INT_FIQ, 1, Isr};

    ASSERT_EQ(VantaRTSL_GicIsrHook(VANTA_INT_SPI_ID93_UART0, &config), 0);

    EXPECT_EQ(Dist(0x400 + 23 * 4), 0xaaaa5daau);     // 93 in byte 1 of priority word 23
    EXPECT_EQ(Dist(0x800 + 23 * 4) >> 8 & 0xff, 1u);  // target core 0 in byte 1
    EXPECT_EQ(Dist(0xc00 + 5 * 4), 0xf3ffffffu);      // bits 26-27 of config word 5 cleared
    EXPECT_EQ(Dist(0x080 + 2 * 4), 0xdfffffffu);      // bit 29 of group word 2 cleared
    EXPECT_EQ(_VantaGIC_IsrTable[93], &Isr);
}

TEST_F(GicTest, HookRefusesDoubleHooksBadLinesAndMissingHandlers)
{
    VANTA_INT_CONFIG_s config = {VANTA_INT_HIGH_LEVEL_TRIGGER, VANTA_INT_FIQ, 1, Isr};
    ASSERT_EQ(VantaRTSL_GicIsrHook(93, &config), 0);
    // Logging starts after the first hook, so its register traffic is not mistaken for the refused
    // one's.
    sim::set_logging(true);
    EXPECT_EQ(VantaRTSL_GicIsrHook(93, &config), -1);
    EXPECT_TRUE(sim::access_log().empty()) << "a refused hook touches no register";

    EXPECT_EQ(VantaRTSL_GicIsrHook(128, &config), -1);
    VANTA_INT_CONFIG_s no_handler = {VANTA_INT_HIGH_LEVEL_TRIGGER, VANTA_INT_FIQ, 1, NULL};
    EXPECT_EQ(VantaRTSL_GicIsrHook(94, &no_handler), -1);
}

TEST_F(GicTest, InfoReportsConfigurationAndEnableState)
{
    VANTA_INT_CONFIG_s config = {VANTA_INT_RISING_EDGE_TRIGGER, VANTA_INT_IRQ, 1, Isr};
    ASSERT_EQ(VantaRTSL_GicIsrHook(VANTA_INT_SPI_ID84_GPIO0, &config), 0);

    VANTA_INT_INFO_s info = {};
    VantaRTSL_GicGetIntInfo(84, &info);
    EXPECT_EQ(info.Config.IntSense, VANTA_INT_RISING_EDGE_TRIGGER);
    EXPECT_EQ(info.Config.IntType, VANTA_INT_IRQ);
    EXPECT_EQ(info.Config.TargetCore, 1);
    // Hooking leaves the line disabled until it is enabled explicitly.
    EXPECT_EQ(info.IntEnable, 0u);

    VantaRTSL_GicIntEnable(84);
    VantaRTSL_GicGetIntInfo(84, &info);
    EXPECT_EQ(info.IntEnable, 1u);
    VantaRTSL_GicIntDisable(84);
    VantaRTSL_GicGetIntInfo(84, &info);
    EXPECT_EQ(info.IntEnable, 0u);
}

TEST_F(GicTest, EnableRegistersAreWriteOneViewsOfOneState)
{
    VantaRTSL_GicIntEnable(93);
    VantaRTSL_GicIntEnable(94);
    // Writing a one affects that line alone, so enabling 94 keeps 93 on. The set and clear
    // registers read back the same state.
    EXPECT_EQ(Dist(0x100 + 2 * 4), (1u << 29) | (1u << 30));
    EXPECT_EQ(Dist(0x180 + 2 * 4), (1u << 29) | (1u << 30));
    VantaRTSL_GicIntDisable(93);
    EXPECT_EQ(Dist(0x100 + 2 * 4), 1u << 30);
}

TEST_F(GicTest, GlobalDisableClearsOnlyTheGroupEnables)
{
    sim::poke32(0xf0042000u, 0x1ffu);
    VantaRTSL_GicIntGlobalDisable();
    // Bits 0 and 1 go, and the rest of 0x1ff stays.
    EXPECT_EQ(sim::peek32(0xf0042000u), 0x1fcu);
    VantaRTSL_GicIntGlobalEnable();
    EXPECT_EQ(sim::peek32(0xf0042000u), 0x1ffu);
}

TEST_F(GicTest, SetIsrOverwritesAndGetIsrChecksRange)
{
    EXPECT_EQ(VantaRTSL_GicSetISR(40, Isr), 0);
    EXPECT_EQ(VantaRTSL_GicGetISR(40), &Isr);
    // Unlike hooking, this call replaces an existing handler and takes NULL to empty the slot.
    EXPECT_EQ(VantaRTSL_GicSetISR(40, NULL), 0);
    EXPECT_EQ(VantaRTSL_GicGetISR(40), nullptr);
    EXPECT_EQ(VantaRTSL_GicSetISR(128, Isr), -1);
    EXPECT_EQ(VantaRTSL_GicGetISR(200), nullptr);
}

}  // namespace
