// Real-time clock: the delay count of its busy waits, derived from the Cortex clock.
#ifndef VANTA_CSL_RTC_H
#define VANTA_CSL_RTC_H

#include "VantaType.h"

extern "C" {
// Cortex cycles per millisecond for the real-time clock's busy waits.
extern UINT32 RtcDelayMS;

void VantaCSL_RtcSetDelayTime(UINT32 Frequency);
}

#endif
