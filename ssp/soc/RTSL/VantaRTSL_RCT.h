// The two RCT counters (reference-clock cycles) and the microsecond waits timed by them.
#ifndef VANTA_RTSL_RCT_H
#define VANTA_RTSL_RCT_H

#include "VantaType.h"

// Codes of the Ctrl field of RctTimer0Ctrl / RctTimer1Ctrl.
typedef UINT32 VANTA_RCT_TIMER_CTRL_e;
enum {
    VANTA_RCT_TIMER_ENABLE = 0,  // counting
    VANTA_RCT_TIMER_RESET = 1,   // held at zero; marks a free counter
    VANTA_RCT_TIMER_FREEZE = 2   // stopped, so the count can be read consistently
};

typedef union {
    UINT32 Data;
    struct {
        UINT32 Ctrl : 2;
        UINT32 Reserved : 30;
    } Bits;
} VANTA_RCT_TIMER_CTRL_REG_u;

extern "C" {
// Both counters stopped and free.
void VantaRTSL_RctTimerReset(void);
// Waits Us microseconds on the first free counter; -1 at once when neither is free.
int VantaRTSL_RctTimerWait(UINT32 Us);
}

#endif
