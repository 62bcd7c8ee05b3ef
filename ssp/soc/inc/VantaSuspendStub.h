// The suspend-to-RAM sequence that the standby code copies to on-chip RAM and calls there:
// switch the MMU and caches off, put the DRAM controller into retention, cut the power, wait.
// On the chip it is position-independent AArch64 code (arch/suspend/); on a host there is no
// code to run and the model provides a stand-in of the same size (sim/). Either way the
// symbol spans the whole VANTA_SUSPEND_STUB_SIZE bytes that are copied, 8-byte aligned.
#ifndef VANTA_SUSPEND_STUB_H
#define VANTA_SUSPEND_STUB_H

#include "VantaType.h"

#define VANTA_SUSPEND_STUB_SIZE 512U
#define VANTA_SUSPEND_STUB_ADDR 0xffff0000U  // on-chip RAM

extern "C" {
extern const UINT8 SuspendToRamStub[VANTA_SUSPEND_STUB_SIZE];
}

#endif
