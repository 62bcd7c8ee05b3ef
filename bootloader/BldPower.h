// The power controller as the bootloader uses it: the suspend request that the boot flow
// honours, and the power controller driver's entries it calls.
#ifndef BLD_POWER_H
#define BLD_POWER_H

#include "VantaType.h"

extern "C" {
// Power controller driver (the library's power-controller unit).
void VantaRTSL_PwcSetMode(UINT32 Mode);
void VantaRTSL_PwcPowerOff(void);
int VantaRTSL_PllStandby(UINT32 Mode, void (*PreHook)(void), void (*PostHook)(void));

// When the power controller asks for suspend-to-RAM: clear the request and enter it. Returns
// only when no request is pending or the chip did not power down.
void BldHonourSuspendRequest(void);
}

#endif
