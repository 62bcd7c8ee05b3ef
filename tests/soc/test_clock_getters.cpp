/*
 * Checks the clock getters, which compute a frequency from the PLL outputs stored in the driver's
 * global state and from the select, divider and post-scaler registers of the simulated block.
 * SetUp stores a different output for each PLL, so a mixed-up source tends to show in the result.
 * Each case then programs its registers on a freshly reset model and compares the result in Hz. A
 * second test checks the table that maps a PLL to its getter.
 */
#include <vector>

#include "test_clock_fixture.h"

namespace {

using namespace clock_test;

struct RegValue {
    uint32_t offset;
    uint32_t value;
};

class ClockGetterTest : public ClockTest {
protected:
    void SetUp() override
    {
        // The base set-up has to run first, because it restores the whole clock state and would
        // overwrite the values stored below. These go straight into the stored state with no
        // control word behind them, which is enough since the getters read the stored outputs.
        ClockTest::SetUp();
        float* out = _VantaClkDomainCtrl.PllOutClkFreq;
        out[VANTA_PLL_AUDIO] = 98304000.0f;
        out[VANTA_PLL_CORE] = 1008000000.0f;
        out[VANTA_PLL_CORTEX] = 1200000000.0f;
        out[VANTA_PLL_DDR] = 2112000000.0f;
        out[VANTA_PLL_ENET] = 500000000.0f;
        out[VANTA_PLL_HDMI] = 594000000.0f;
        out[VANTA_PLL_HDMI2] = 270000000.0f;
        out[VANTA_PLL_IDSP] = 504000000.0f;
        out[VANTA_PLL_SD] = 100000000.0f;
        out[VANTA_PLL_SENSOR] = 297000000.0f;
        out[VANTA_PLL_SENSOR2] = 37125000.0f;
        out[VANTA_PLL_VIDEO2] = 396000000.0f;
        _VantaClkDomainCtrl.ExtClkConfig.ExtAudioClkFreq = 12288000;
    }
};

TEST_F(ClockGetterTest, EachClockIsItsSourceThroughItsSelectAndDivider)
{
    struct Case {
        const char* what;
        UINT32 (*getter)(void);
        std::vector<RegValue> regs;
        uint32_t hz;
    };
    // UART takes the 24 MHz reference: 24000000 / 13 = 1846153, fraction dropped. Post-scaler
    // fields at bit 4 hold the divisor minus one, so 7 divides the audio PLL by 8 and 15 divides
    // 500 MHz by 16; the LCD register holds the divisor itself, 396 MHz / 4 = 99 MHz. A plain
    // divider of 0 gives 0 Hz instead of a division by zero. The TV clock from the PHY is a tenth
    // of its PLL, 270 MHz giving 27 MHz. Registers that a case leaves out keep their reset value.
    const Case cases[] = {
        {"core is half the core PLL", VantaRTSL_PllGetCoreClk, {}, 504000000},
        {"AHB a quarter", VantaRTSL_PllGetAhbClk, {}, 252000000},
        {"APB an eighth", VantaRTSL_PllGetApbClk, {}, 126000000},
        {"Cortex PLL", VantaRTSL_PllGetCortexClk, {}, 1200000000},
        {"Cortex from the reference", VantaRTSL_PllGetCortexClk, {{0x4f8, 1}}, 24000000},
        {"DRAM is half the DDR PLL", VantaRTSL_PllGetDdrClk, {}, 1056000000},
        {"iDSP after its post-scaler", VantaRTSL_PllGetIdspClk, {{0x1f4, 1u << 4}}, 252000000},
        {"UART reference / 13", VantaRTSL_PllGetUart0Clk, {{0x038, 13}}, 1846153},
        {"UART source 2 has no clock", VantaRTSL_PllGetUart0Clk, {{0x1c8, 2}, {0x038, 13}}, 0},
        {"UART divider 0", VantaRTSL_PllGetUart0Clk, {{0x038, 0}}, 0},
        {"UART1 from the Cortex", VantaRTSL_PllGetUart1Clk, {{0x760, 1}, {0x75c, 2}}, 600000000},
        {"UART2 from the Ethernet PLL", VantaRTSL_PllGetUart2Clk, {{0x768, 3}, {0x764, 0x1000005}}, 100000000},
        {"PWM from APB", VantaRTSL_PllGetPwmClk, {{0x084, 42}}, 3000000},
        {"PWM from Cortex", VantaRTSL_PllGetPwmClk, {{0x1c4, 1}, {0x084, 400}}, 3000000},
        {"PWM from Ethernet", VantaRTSL_PllGetPwmClk, {{0x1c4, 2}, {0x084, 5}}, 100000000},
        {"PWM from reference", VantaRTSL_PllGetPwmClk, {{0x1c4, 3}, {0x084, 8}}, 3000000},
        {"PWM divider 0", VantaRTSL_PllGetPwmClk, {{0x084, 0}}, 0},
        {"SD0 / 4", VantaRTSL_PllGetSd0Clk, {{0x00c, 0x10004}}, 25000000},
        {"SD1 divider 0", VantaRTSL_PllGetSd1Clk, {{0x434, 0x10000}}, 0},
        {"SPI-NOR from Ethernet", VantaRTSL_PllGetSpiNorClk, {{0x51c, 0}, {0x518, 5}}, 100000000},
        {"SPI-NOR from core PLL", VantaRTSL_PllGetSpiNorClk, {{0x51c, 1}, {0x518, 4}}, 252000000},
        {"SPI-NOR from SPI0", VantaRTSL_PllGetSpiNorClk, {{0x51c, 2}, {0x19c, 1}, {0x03c, 2}, {0x518, 3}}, 168000000},
        {"SPI-NOR from SPI0 without its source",
         VantaRTSL_PllGetSpiNorClk,
         {{0x51c, 2}, {0x19c, 0}, {0x03c, 2}, {0x518, 3}},
         0},
        {"SPI-NOR from reference", VantaRTSL_PllGetSpiNorClk, {{0x51c, 3}, {0x518, 2}}, 12000000},
        {"audio after its post-scaler", VantaRTSL_PllGetAudioClk, {{0x05c, 7u << 4}}, 12288000},
        {"audio from outside", VantaRTSL_PllGetAudioClk, {{0x0a8, 1}}, 12288000},
        {"Ethernet after its post-scaler", VantaRTSL_PllGetEnetClk, {{0x534, 4u << 4}}, 100000000},
        {"sensor after its post-scaler", VantaRTSL_PllGetSensorClk, {{0x030, 3u << 4}}, 74250000},
        {"sensor2 undivided", VantaRTSL_PllGetSensor2Clk, {}, 37125000},
        {"video input", VantaRTSL_PllGetVin0Clk, {{0x230, 1u << 4}}, 148500000},
        {"SoPip", VantaRTSL_PllGetSoPipClk, {{0x744, 15u << 4}}, 31250000},
        {"TV from the HDMI PLL", VantaRTSL_PllGetVoutTvClk, {}, 594000000},
        {"TV from the PHY on HDMI2", VantaRTSL_PllGetVoutTvClk, {{0x008, 1u << 2}}, 27000000},
        {"TV from the PHY on HDMI", VantaRTSL_PllGetVoutTvClk, {{0x008, (1u << 2) | (1u << 3)}}, 59400000},
        {"LCD PLL after its post-scaler", VantaRTSL_PllGetVoutLcdClk, {{0x0cc, 4}}, 99000000},
        {"LCD post-scaler 0", VantaRTSL_PllGetVoutLcdClk, {{0x0cc, 0}}, 0},
        {"LCD from the TV clock", VantaRTSL_PllGetVoutLcdClk, {{0x1d4, 1}, {0x008, 1u << 2}}, 27000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The reset clears the registers of the previous case but leaves the stored PLL outputs,
        // which are program globals, as SetUp wrote them.
        sim::reset();
        for (const RegValue& r : c.regs) {
            SetRct(r.offset, r.value);
        }
        sim::set_logging(true);
        EXPECT_EQ(c.getter(), c.hz);
        for (const sim::RegAccess& a : sim::access_log()) {
            EXPECT_FALSE(a.write) << "a getter writes nothing";
        }
    }
}

TEST_F(ClockGetterTest, TableNamesTheGetterOfEachPllsDomain)
{
    // Entries follow the numeric order of the PLL indices, so a new PLL needs its getter at the
    // same position here. Both HDMI PLLs share the TV getter, which picks between them by
    // register.
    const VANTA_PLL_GET_CLK_FREQ_f want[VANTA_NUM_PLL] = {
        VantaRTSL_PllGetAudioClk, VantaRTSL_PllGetCoreClk,   VantaRTSL_PllGetCortexClk,  VantaRTSL_PllGetDdrClk,
        VantaRTSL_PllGetEnetClk,  VantaRTSL_PllGetVoutTvClk, VantaRTSL_PllGetVoutTvClk,  VantaRTSL_PllGetIdspClk,
        VantaRTSL_PllGetSd0Clk,   VantaRTSL_PllGetSensorClk, VantaRTSL_PllGetSensor2Clk, VantaRTSL_PllGetVoutLcdClk,
    };
    for (int i = 0; i < VANTA_NUM_PLL; i++) {
        EXPECT_EQ(_VantaPllGetClkFreqTable[i], want[i]) << "PLL " << i;
    }
    EXPECT_EQ(_VantaPllGetClkFreqTable[VANTA_PLL_HDMI](), _VantaPllGetClkFreqTable[VANTA_PLL_HDMI2]());
}

}  // namespace
