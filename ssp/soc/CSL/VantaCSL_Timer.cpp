// General-purpose timer register operations.
#include "VantaCSL_Timer.h"

// Switches timers on and off through one shared control register and maps each timer identifier to
// its counter registers.
#define VANTA_TIMER_BASE_ADDR 0xe800b000U
#define TIMER_COUNTER(Offset) reinterpret_cast<VANTA_TIMER_COUNTER_REG_s*>(VANTA_TIMER_BASE_ADDR + (Offset))

VANTA_TIMER_REG_s* const _pVantaTimer_Reg = reinterpret_cast<VANTA_TIMER_REG_s*>(VANTA_TIMER_BASE_ADDR);

// TimerCtrl occupies 0x30, so timer 3 starts at 0x34 and not at 0x30.
VANTA_TIMER_COUNTER_REG_s* const _pVantaTimer_CtrlRegsAddrTable[VANTA_NUM_TIMER] = {
    TIMER_COUNTER(0x00), TIMER_COUNTER(0x10), TIMER_COUNTER(0x20), TIMER_COUNTER(0x34),
    TIMER_COUNTER(0x44), TIMER_COUNTER(0x54), TIMER_COUNTER(0x64), TIMER_COUNTER(0x74),
};

#undef TIMER_COUNTER

void VantaCSL_TimerSetEnable(VANTA_TIMER_ID_e TimerID, int EnableFlag)
{
    if (TimerID >= VANTA_NUM_TIMER) {
        return;
    }
    // Timer 7 gives bit 28; larger identifiers never reach the shift.
    UINT32 Bit = 1U << (4U * TimerID);
    UINT32 Ctrl = VantaReg_ReadData(&_pVantaTimer_Reg->TimerCtrl);
    Ctrl = (EnableFlag != 0) ? (Ctrl | Bit) : (Ctrl & ~Bit);
    VantaReg_WriteData(&_pVantaTimer_Reg->TimerCtrl, Ctrl);
}
