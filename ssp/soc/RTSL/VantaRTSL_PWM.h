// PWM clock: its reaction to a core-clock change.
#ifndef VANTA_RTSL_PWM_H
#define VANTA_RTSL_PWM_H

extern "C" {
void VantaRTSL_PwmHandleCoreFreqChange(void);
}

#endif
