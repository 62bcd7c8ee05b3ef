// The bring-up of both programs' main, in their order, on the model: MMU, clocks, pins and
// the console, then the first lines on the console.
#include <cstring>

#include "SimFixture.h"
#include "UartModel.h"
#include "VantaRTSL_GPIO.h"
#include "VantaRTSL_MMU.h"
#include "VantaRTSL_PLL.h"
#include "VantaRTSL_UART.h"
#include "bsp.h"

namespace {

UINT8 g_rx_ring[1024];
char g_print_buf[512];
// The ring's length and address travel as a pair, so taking the length from sizeof keeps them in
// step if the array is resized.
const VANTA_UART_CONFIG_s kConsoleConfig = {115200,
                                            VANTA_UART_DATA_8_BIT,
                                            VANTA_UART_PARITY_NONE,
                                            VANTA_UART_STOP_1_BIT,
                                            VANTA_UART_FLOW_CTRL_NONE,
                                            0,
                                            sizeof(g_rx_ring),
                                            g_rx_ring,
                                            NULL};

class StartUpTest : public SimTest {
protected:
    void SetUp() override
    {
        SimTest::SetUp();
        // Driver globals survive from one test to the next in the same process, so they are reset
        // before bring-up; otherwise the flag checks could pass on values an earlier test left.
        memset(_VantaGIC_IsrTable, 0, sizeof(_VantaGIC_IsrTable));
        VantaRTSL_UartPrintfCtrl = {VANTA_UART_CHANNEL0, 0, NULL};
        for (auto& flag : _VantaMmuInitCtrlFlag) {
            flag = VANTA_MMU_FLAG_AT_LOAD;
        }
        sim::uart::set_console_sink({});
    }
    void TearDown() override
    {
        // The bootloader test points this global at its own RAM map, so the programmer's map goes
        // back for whichever test runs next.
        VantaMmuUserCtrl = {NULL, MMU_RamMapInfo, VANTA_MMU_FWPROG_NUM_RAM_REGION, 0};
        sim::uart::set_console_sink(sim::uart::stdout_sink);
    }

    static void PinsAndConsole()
    {
        // Clocks come before the UART, whose baud divisor depends on them, and the printf layer
        // comes last, on a channel already configured.
        VantaRTSL_PllInit(24000000, NULL);
        VantaRTSL_GpioInit(&GpioPinGrpConfig);
        VantaRTSL_UartInit();
        VantaRTSL_UartConfig(VANTA_UART_CHANNEL0, &kConsoleConfig);
        VantaRTSL_UartPrintfInit(VANTA_UART_CHANNEL0, sizeof(g_print_buf), g_print_buf);
    }
};

TEST_F(StartUpTest, ProgrammerMainBringsUpMmuPinsAndConsole)
{
    VantaMmuUserCtrl = {NULL, MMU_RamMapInfo, VANTA_MMU_FWPROG_NUM_RAM_REGION, 0};
    ASSERT_EQ(VantaRTSL_MmuSetupPrimaryProcessorFwprog(0), 0);
    PinsAndConsole();
    VantaRTSL_UartPrintf("\033[4l");
    VantaRTSL_UartPrintf("\r\n");

    EXPECT_EQ(sim::uart::console_output(), "\033[4l\r\n");
    // 0x1005 is bits 0, 2 and 12 of SCTLR_EL3: the MMU, data cache and instruction cache enables.
    // All three must be set; the mask ignores the other bits.
    EXPECT_EQ(sim::cpu().sysreg[VANTA_SYSREG_SCTLR_EL3] & 0x1005, 0x1005u);
    EXPECT_EQ(_VantaMmuInitCtrlFlag[3], VANTA_MMU_FLAG_TABLES_BUILT);
    EXPECT_EQ(sim::peek32(0xe8010000), 0x00210000u) << "group 3 drives its two pins high";
    // 24000000 / (16 x 115200) = 13.02, which gives the whole divisor 13.
    EXPECT_EQ(sim::uart::divisor(0), 13u);
}

TEST_F(StartUpTest, BootloaderMainBringsUpMmuPinsAndConsole)
{
    VantaMmuUserCtrl = {NULL, MMU_BldRamMapInfo, VANTA_MMU_BLD_NUM_RAM_REGION, 0};
    ASSERT_EQ(VantaRTSL_MmuSetupPrimaryProcessor(0), 0);
    PinsAndConsole();
    VantaRTSL_UartPrintf("\r\n# 64-bit Boot-Up Success\r\n#\r\n");
    VantaRTSL_UartPrintf("# Core   freq: %d\r\n", static_cast<int>(VantaRTSL_PllGetCoreClk()));

    std::string expected = "\r\n# 64-bit Boot-Up Success\r\n#\r\n# Core   freq: " +
                           std::to_string(static_cast<int>(VantaRTSL_PllGetCoreClk())) + "\r\n";
    EXPECT_EQ(sim::uart::console_output(), expected);
    EXPECT_EQ(_VantaMmuInitCtrlFlag[0], VANTA_MMU_FLAG_CORE_READY);
    // This address maps to itself, while the next, 0x100 above 0xff700000, must land at physical
    // 0x100, so an identity map throughout would fail.
    EXPECT_EQ(VantaMmuVirtToPhysAddr(0xffff0000), 0xffff0000u);
    EXPECT_EQ(VantaMmuVirtToPhysAddr(0xff700100), 0x100u);
    EXPECT_EQ(sim::uart::divisor(0), 13u);
}

}  // namespace
