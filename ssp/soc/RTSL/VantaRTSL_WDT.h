// Watchdog driver: its reaction to a core-clock change. Neither program starts it.
#ifndef VANTA_RTSL_WDT_H
#define VANTA_RTSL_WDT_H

#include "VantaType.h"

extern "C" {
// The APB clock for which Reload was computed; 0 = the watchdog was never started.
extern UINT32 _VantaRTSL_WdtClkFreq;

// Keeps a running watchdog at the same period after the APB clock moved.
void VantaRTSL_WdtHandleCoreFreqChange(void);
}

#endif
