// General-purpose timers.
#include "VantaRTSL_Timer.h"
#include "VantaRTSL_PLL.h"

// Indexed by timer ID; each entry ties a timer to its interrupt and handler. The interrupt numbers
// do not run on, as timer 7 has 95, so take them from here. An empty Config, with CounterVal 0,
// marks a timer that is not in use.
VANTA_RTSL_TIMER_CTRL_s _VantaRTSL_TimerCtrl[VANTA_NUM_TIMER] = {
    {VANTA_INT_SPI_ID32_TIMER0, Timer_ISR0, 0, {}}, {VANTA_INT_SPI_ID33_TIMER1, Timer_ISR1, 0, {}},
    {VANTA_INT_SPI_ID34_TIMER2, Timer_ISR2, 0, {}}, {VANTA_INT_SPI_ID35_TIMER3, Timer_ISR3, 0, {}},
    {VANTA_INT_SPI_ID36_TIMER4, Timer_ISR4, 0, {}}, {VANTA_INT_SPI_ID37_TIMER5, Timer_ISR5, 0, {}},
    {VANTA_INT_SPI_ID38_TIMER6, Timer_ISR6, 0, {}}, {VANTA_INT_SPI_ID95_TIMER7, Timer_ISR7, 0, {}},
};

void (*_VantaRTSL_TimerIsrCallBack)(VANTA_TIMER_ID_e TimerID) = NULL;

void VantaRTSL_TimerHandleCoreFreqChange(void)
{
    // Whole ticks only: an APB clock of 24.5 MHz counts as 24 ticks per microsecond.
    UINT32 TicksPerUs = VantaRTSL_PllGetApbClk() / 1000000U;
    for (UINT8 TimerID = 0; TimerID < VANTA_NUM_TIMER; TimerID++) {
        VANTA_RTSL_TIMER_CTRL_s* pTimer = &_VantaRTSL_TimerCtrl[TimerID];
        VANTA_INT_ID_e IntID = static_cast<VANTA_INT_ID_e>(pTimer->IntID);
        pTimer->NumTickPerUS = TicksPerUs;

        VANTA_INT_INFO_s IntInfo = {};
        // The enable state is read before the interrupt is disabled, as it could not be recovered
        // afterwards.
        VantaRTSL_GicGetIntInfo(IntID, &IntInfo);
        VantaRTSL_GicIntDisable(IntID);
        VantaCSL_TimerSetEnable(TimerID, 0);
        // An unused timer gets the new tick rate but stays stopped, with its interrupt disabled.
        if (pTimer->Config.CounterVal == 0U) {
            continue;
        }
        if (IntInfo.IntEnable != 0U) {
            VantaRTSL_GicIntEnable(IntID);
        }
        VANTA_TIMER_COUNTER_REG_s* pCounter = _pVantaTimer_CtrlRegsAddrTable[TimerID];
        // A one-shot timer keeps Reload 0, which its interrupt handler relies on.
        UINT32 Reload = (pTimer->Config.IntervalVal != 0U) ? (TicksPerUs * pTimer->Config.IntervalVal - 1U) : 0U;
        // At 24 ticks per microsecond, an interval of 1000 gives Reload 23999.
        VantaReg_WriteData(&pCounter->Reload, Reload);
        // The count starts over from the full CounterVal, so time already elapsed is not carried
        // over.
        VantaReg_WriteData(&pCounter->Status, TicksPerUs * pTimer->Config.CounterVal);
        VantaCSL_TimerSetEnable(TimerID, 1);
    }
}

void Timer_IntHandler(VANTA_TIMER_ID_e TimerID)
{
    if (TimerID >= VANTA_NUM_TIMER) {
        return;
    }
    const VANTA_TIMER_CONFIG_s* pConfig = &_VantaRTSL_TimerCtrl[TimerID].Config;
    if (pConfig->ExpirationFunc != NULL) {
        pConfig->ExpirationFunc(TimerID, pConfig->ExpirationArg);
    }
    if (_VantaRTSL_TimerIsrCallBack != NULL) {
        _VantaRTSL_TimerIsrCallBack(TimerID);
    }
    // Reload 0 marks a one-shot timer, which is stopped here. The test comes after the callbacks
    // and so sees the Reload value they leave.
    if (VantaReg_ReadData(&_pVantaTimer_CtrlRegsAddrTable[TimerID]->Reload) == 0U) {
        VantaCSL_TimerSetEnable(TimerID, 0);
    }
}

void Timer_ISR0([[maybe_unused]] int IntID)
{
    Timer_IntHandler(VANTA_TIMER0);
}

void Timer_ISR1([[maybe_unused]] int IntID)
{
    Timer_IntHandler(VANTA_TIMER1);
}

void Timer_ISR2([[maybe_unused]] int IntID)
{
    Timer_IntHandler(VANTA_TIMER2);
}

void Timer_ISR3([[maybe_unused]] int IntID)
{
    Timer_IntHandler(VANTA_TIMER3);
}

void Timer_ISR4([[maybe_unused]] int IntID)
{
    Timer_IntHandler(VANTA_TIMER4);
}

void Timer_ISR5([[maybe_unused]] int IntID)
{
    Timer_IntHandler(VANTA_TIMER5);
}

void Timer_ISR6([[maybe_unused]] int IntID)
{
    Timer_IntHandler(VANTA_TIMER6);
}

void Timer_ISR7([[maybe_unused]] int IntID)
{
    // Timer 7 drives the ThreadX tick and bypasses Timer_IntHandler, so its ExpirationFunc and the
    // common callback are not called.
    _tx_timer_interrupt();
}

VANTA_WEAK void _tx_timer_interrupt(void) {}
