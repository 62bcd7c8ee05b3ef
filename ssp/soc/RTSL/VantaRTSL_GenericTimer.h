// The ARM generic timer's reaction to a Cortex-clock change.
#ifndef VANTA_RTSL_GENERIC_TIMER_H
#define VANTA_RTSL_GENERIC_TIMER_H

extern "C" {
void VantaRTSL_GenericTimerHandleCortexFreqChange(void);
}

#endif
