// Bring-up on core 0 in its fixed order, the start-up lines with the clock frequencies, the
// table load, then the auto-boot window, the boot flow and the shell.
#include "BldSysCtrl.h"

#include "BldBoot.h"
#include "BldRamLayout.h"
#include "BldShell.h"
#include "VantaNAND_FS33ND01GS1.h"
#include "VantaNAND_UserPartConfig.h"
#include "VantaPort.h"
#include "VantaRTSL_GPIO.h"
#include "VantaRTSL_MMU.h"
#include "VantaRTSL_NAND.h"
#include "VantaRTSL_NAND_Partition.h"
#include "VantaRTSL_PLL.h"
#include "VantaRTSL_RCT.h"
#include "bsp.h"

// Brings up the hardware, then falls through a chain of stages that ends in the shell. The UART
// settings start with null buffer pointers, and BldMain fills in the receive ring before handing
// them to the driver. Each printed line depends on the UART and print-buffer set-up above it, and
// the table load depends on the NAND configuration.
VANTA_UART_CONFIG_s VantaUartConfig = {
    115200,
    VANTA_UART_DATA_8_BIT,
    VANTA_UART_PARITY_NONE,
    VANTA_UART_STOP_1_BIT,
    VANTA_UART_FLOW_CTRL_NONE,
    0,
    BLD_UART_RX_RING_BUF_SIZE,
    NULL,
    NULL,
};

int BldMain(void)
{
    VANTA_NAND_CONFIG_s NandConfig = {&VantaNAND_DevInfo, VantaNAND_SysPartConfig, VantaNAND_UserPartConfig};

    VantaRTSL_MmuSetupPrimaryProcessor(0);
    VantaRTSL_PllInit(24000000U, NULL);
    VantaRTSL_GpioInit(&GpioPinGrpConfig);
    VantaRTSL_UartInit();
    // Must come before VantaRTSL_UartConfig, which receives this structure.
    VantaUartConfig.pRxRingBuf = VantaAddr<UINT8>(BLD_UART_RX_RING_BUF_ADDR);
    VantaRTSL_UartConfig(VANTA_UART_CHANNEL0, &VantaUartConfig);
    VantaRTSL_UartPrintfInit(VANTA_UART_CHANNEL0, BLD_UART_PRINT_BUF_SIZE, VantaAddr<char>(BLD_UART_PRINT_BUF_ADDR));
    VantaRTSL_RctTimerReset();
    VantaRTSL_NandInit();
    VantaRTSL_NandConfig(&NandConfig);

    VantaRTSL_UartPrintf("\r\n# 64-bit Boot-Up Success\r\n#\r\n");
    VantaRTSL_UartPrintf("# Core   freq: %d\r\n", static_cast<int>(VantaRTSL_PllGetCoreClk()));
    VantaRTSL_UartPrintf("# Cortex freq: %d\r\n", static_cast<int>(VantaRTSL_PllGetCortexClk()));
    VantaRTSL_UartPrintf("# DRAM   freq: %d\r\n", static_cast<int>(VantaRTSL_PllGetDdrClk()));
    VantaRTSL_UartPrintf("# iDSP   freq: %d\r\n", static_cast<int>(VantaRTSL_PllGetIdspClk()));

    // A non-zero result skips both the auto-boot window and the boot flow, since booting looks its
    // images up in these tables.
    if (VantaRTSL_NandInitPtbBbt() == 0) {
        BldShell(0);
        BldBootKernel();
    }
    // Reached when the tables failed or when BldBootKernel returned because nothing was started; a
    // successful hand-off does not come back.
    BldShell(1);
    return 0;
}
