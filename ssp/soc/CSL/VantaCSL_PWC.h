// Power controller: the delay count of its busy waits, derived from the Cortex clock.
#ifndef VANTA_CSL_PWC_H
#define VANTA_CSL_PWC_H

#include "VantaType.h"

extern "C" {
// Cortex cycles per millisecond for the power controller's busy waits.
extern UINT32 PwcDelayMS;

void VantaCSL_PwcSetDelayTime(UINT32 Frequency);
}

#endif
