// Watchdog driver.
#include "VantaRTSL_WDT.h"
#include "VantaCSL_WDT.h"
#include "VantaRTSL_PLL.h"

// Rescales a running watchdog's reload count from the clock it was last computed for to the
// present APB clock, so it must be called after the clock has moved.
UINT32 _VantaRTSL_WdtClkFreq = 0;

void VantaRTSL_WdtHandleCoreFreqChange(void)
{
    VANTA_WDT_CTRL_REG_u Ctrl = VantaReg_Read(&_pVantaWDT_Reg->Ctrl);
    if (_VantaRTSL_WdtClkFreq == 0U || Ctrl.Bits.Enable == 0U) {
        return;
    }
    UINT32 NewClkFreq = VantaRTSL_PllGetApbClk();
    UINT32 Reload = VantaReg_ReadData(&_pVantaWDT_Reg->Reload);

    // Same period in seconds at the new clock; the longest period when it no longer fits.
    float Period = static_cast<float>(Reload) / static_cast<float>(_VantaRTSL_WdtClkFreq);
    float MaxPeriod = static_cast<float>(VantaDivU32(0xffffffffU, NewClkFreq));
    UINT32 NewReload = 0xffffffffU;
    // A reload of 100000000 at 100 MHz lasts 1 s and becomes 50000000 at 50 MHz, where MaxPeriod
    // is 85 s.
    if (!(Period > MaxPeriod)) {
        NewReload = VantaFloatToU32(static_cast<float>(Reload) * static_cast<float>(NewClkFreq) /
                                    static_cast<float>(_VantaRTSL_WdtClkFreq));
    }
    VantaReg_WriteData(&_pVantaWDT_Reg->Reload, NewReload);
    VantaReg_WriteData(&_pVantaWDT_Reg->Restart, VANTA_WDT_RESTART_CODE);
    // The base for the next change; an old value here would scale the reload by the wrong ratio.
    _VantaRTSL_WdtClkFreq = NewClkFreq;
}
