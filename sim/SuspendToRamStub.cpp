// The host's suspend-to-RAM stub: a stand-in of the size the standby code copies. Nothing runs
// it: calling the copy ends the run (kind "suspend"), and the power controller model records
// the power-down.
#include "VantaSuspendStub.h"

alignas(8) const UINT8 SuspendToRamStub[VANTA_SUSPEND_STUB_SIZE] = "host stand-in for the suspend-to-RAM stub";
