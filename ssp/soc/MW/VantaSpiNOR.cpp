// SPI-NOR middleware.
#include "VantaSpiNOR.h"

#include "VantaCSL_SpiNOR.h"
#include "VantaRTSL_GIC.h"
#include "VantaRTSL_PLL.h"
#include "VantaRTSL_SpiNOR.h"

// Puts the flash and its controller back into the set-up the boot ROM reads with, and reapplies
// the SPI clock after a core clock change. Both paths take the device record from
// _VantaRTSL_NorSpiCtrl and skip the steps that need it when it is NULL.
VANTA_NOR_SPI_CTRL_s _VantaNOR_SPI_Ctrl;

static const UINT32 kNorResetRecoveryUs = 250U;
static const UINT32 kNorRebootClkDivider = 2U;

// The controller set-up the boot ROM reads the flash with: sample delay 1, divider 2, chip
// select 0xfe, clock polarity 1, hold 3, flow control on.
static UINT32 NorRebootFlowControl(void)
{
    // The fields add up to 0xbbf80801; divider 2, for example, starts at bit 10 and contributes
    // 0x800.
    VANTA_NOR_FLOW_CTRL_REG_u Flow = {};
    Flow.Bits.RxSampleDelay = 1U;
    Flow.Bits.ClkDivider = 2U;
    Flow.Bits.ChipSelect = 0xfeU;
    Flow.Bits.SpiClkPolarity = 1U;
    Flow.Bits.Hold = 3U;
    Flow.Bits.FlowControl = 1U;
    return Flow.Data;
}

void VantaSpiNOR_RestoreRebootClkSetting(void)
{
    VantaRTSL_GicIntDisable(VANTA_INT_SPI_ID108_SPI_NOR);

    const VANTA_NORSPI_DEV_INFO_s* pDev = _VantaRTSL_NorSpiCtrl.pNorDevInfo;
    if (pDev != NULL) {
        if (pDev->ResetEnable != 0U) {
            VantaRTSL_NorResetEnable();
            // The enable command has to finish before the reset command is sent, since it is what
            // makes the flash accept the reset.
            VantaRTSL_NorWaitInt();
        }
        VantaRTSL_NorReset();
        VantaRTSL_NorWaitInt();
    }
    VantaRTSL_RctTimerWait(kNorResetRecoveryUs);

    VantaCSL_NorSetRefClkSelect(VANTA_SPINOR_CLK_SRC_ENET);
    VantaCSL_NorSetFlowControl(NorRebootFlowControl());
    VantaCSL_NorSetRefClkDivider(kNorRebootClkDivider);
}

void VantaSpiNOR_HandleCoreFreqChange(void)
{
    const VANTA_NORSPI_DEV_INFO_s* pDev = _VantaRTSL_NorSpiCtrl.pNorDevInfo;
    if (_VantaNOR_SPI_Ctrl.Isinit == 1U && pDev != NULL) {
        VantaRTSL_NorSetSPIClk(pDev->SpiFrequncy);
    }
}
