// Microsecond waits timed by the RCT counters, which count reference-clock cycles whatever
// the CPU clock is. A counter whose control word holds the reset code is free.
#include "VantaCSL_RCT.h"
#include "VantaRTSL_PLL.h"

void VantaRTSL_RctTimerReset(void)
{
    VantaReg_WriteData(&_pVantaRCT_Reg->RctTimer0Ctrl, VANTA_RCT_TIMER_RESET);
    VantaReg_WriteData(&_pVantaRCT_Reg->RctTimer1Ctrl, VANTA_RCT_TIMER_RESET);
}

int VantaRTSL_RctTimerWait(UINT32 Us)
{
    // Whole ticks per microsecond: the fraction of a MHz is dropped first.
    UINT32 Ticks = Us * (_VantaClkDomainCtrl.ClkRefFreq / 1000000U);

    volatile UINT32* pCtrl;
    volatile UINT32* pCounter;
    if (VantaReg_ReadData(&_pVantaRCT_Reg->RctTimer0Ctrl) == VANTA_RCT_TIMER_RESET) {
        pCtrl = &_pVantaRCT_Reg->RctTimer0Ctrl;
        pCounter = &_pVantaRCT_Reg->RctTimer0Counter;
    } else if (VantaReg_ReadData(&_pVantaRCT_Reg->RctTimer1Ctrl) == VANTA_RCT_TIMER_RESET) {
        pCtrl = &_pVantaRCT_Reg->RctTimer1Ctrl;
        pCounter = &_pVantaRCT_Reg->RctTimer1Counter;
    } else {
        return -1;
    }

    VantaReg_WriteData(pCtrl, VANTA_RCT_TIMER_RESET);
    VantaReg_WriteData(pCtrl, VANTA_RCT_TIMER_ENABLE);
    UINT32 Count;
    do {
        // Freeze to read a consistent count, then resume as it was.
        UINT32 State = VantaReg_ReadData(pCtrl);
        VantaReg_WriteData(pCtrl, VANTA_RCT_TIMER_FREEZE);
        Count = VantaReg_ReadData(pCounter);
        VantaReg_WriteData(pCtrl, State);
    } while (Ticks > Count);
    VantaReg_WriteData(pCtrl, VANTA_RCT_TIMER_RESET);
    return 0;
}
