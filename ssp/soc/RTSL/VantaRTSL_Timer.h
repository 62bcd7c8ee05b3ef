// General-purpose timers: the per-timer control table, the core-clock change hook and the
// interrupt entries. Neither program starts a timer.
#ifndef VANTA_RTSL_TIMER_H
#define VANTA_RTSL_TIMER_H

#include "VantaCSL_Timer.h"
#include "VantaRTSL_GIC.h"

typedef void (*VANTA_TIMER_ISR_f)(VANTA_TIMER_ID_e TimerID, UINT32 Arg);

typedef struct {
    UINT32 CounterVal;   // first expiry in microseconds; 0 = timer not in use
    UINT32 IntervalVal;  // reload period in microseconds; 0 = one-shot
    VANTA_TIMER_ISR_f ExpirationFunc;
    UINT32 ExpirationArg;
} VANTA_TIMER_CONFIG_s;

typedef struct {
    int IntID;
    VANTA_INT_ISR_f pISR;
    UINT32 NumTickPerUS;
    VANTA_TIMER_CONFIG_s Config;
} VANTA_RTSL_TIMER_CTRL_s;

extern "C" {
extern VANTA_RTSL_TIMER_CTRL_s _VantaRTSL_TimerCtrl[VANTA_NUM_TIMER];
extern void (*_VantaRTSL_TimerIsrCallBack)(VANTA_TIMER_ID_e TimerID);

// Keeps configured timers at the same period after the APB clock moved; the others are
// switched off with their interrupt lines.
void VantaRTSL_TimerHandleCoreFreqChange(void);

void Timer_IntHandler(VANTA_TIMER_ID_e TimerID);
void Timer_ISR0(int IntID);
void Timer_ISR1(int IntID);
void Timer_ISR2(int IntID);
void Timer_ISR3(int IntID);
void Timer_ISR4(int IntID);
void Timer_ISR5(int IntID);
void Timer_ISR6(int IntID);
void Timer_ISR7(int IntID);
// The real-time kernel's tick entry; empty unless a kernel provides it.
void _tx_timer_interrupt(void);
}

#endif
