// General-purpose timer block at 0xe800b000: eight down-counters and one enable register.
#ifndef VANTA_CSL_TIMER_H
#define VANTA_CSL_TIMER_H

#include <stddef.h>

#include "VantaPort.h"

typedef UINT8 VANTA_TIMER_ID_e;
enum {
    VANTA_TIMER0 = 0,
    VANTA_TIMER1 = 1,
    VANTA_TIMER2 = 2,
    VANTA_TIMER3 = 3,
    VANTA_TIMER4 = 4,
    VANTA_TIMER5 = 5,
    VANTA_TIMER6 = 6,
    VANTA_TIMER7 = 7,
    VANTA_NUM_TIMER = 8,
    VANTA_TIMER_SYS_TICK = VANTA_TIMER7,  // the kernel tick
    VANTA_TIMER_SYS_PROFILE = VANTA_TIMER3
};

typedef struct {
    volatile UINT32 Status;  // current count
    volatile UINT32 Reload;  // reloaded at expiry; 0 = one-shot
    volatile UINT32 FirstMatch;
    volatile UINT32 SecondMatch;
} VANTA_TIMER_COUNTER_REG_s;

typedef struct {
    VANTA_TIMER_COUNTER_REG_s Counter0To2[3];  // 0x00
    volatile UINT32 TimerCtrl;                 // 0x30: 4 bits per timer, bit 4n enables timer n
    VANTA_TIMER_COUNTER_REG_s Counter3To7[5];  // 0x34
} VANTA_TIMER_REG_s;

static_assert(offsetof(VANTA_TIMER_REG_s, TimerCtrl) == 0x30, "timer layout");
static_assert(offsetof(VANTA_TIMER_REG_s, Counter3To7) == 0x34, "timer layout");

extern "C" {
extern VANTA_TIMER_REG_s* const _pVantaTimer_Reg;
// The counter registers of each timer, by timer identifier.
extern VANTA_TIMER_COUNTER_REG_s* const _pVantaTimer_CtrlRegsAddrTable[VANTA_NUM_TIMER];

void VantaCSL_TimerSetEnable(VANTA_TIMER_ID_e TimerID, int EnableFlag);
}

#endif
