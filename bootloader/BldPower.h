// The suspend request that the boot flow honours.
#ifndef BLD_POWER_H
#define BLD_POWER_H

#include "VantaRTSL_PWC.h"

extern "C" {
// When the power controller asks for suspend-to-RAM: clear the request and enter it. Returns
// only when no request is pending or the chip did not power down.
void BldHonourSuspendRequest(void);
}

#endif
