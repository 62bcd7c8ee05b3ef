// CPU control: the system control register of the exception level the program runs at, and the
// number of the calling core.
#ifndef VANTA_RTSL_CPU_H
#define VANTA_RTSL_CPU_H

#include "VantaPort.h"

// SCTLR_ELx bits used by the MMU and cache set-ups.
#define VANTA_SCTLR_MMU_ENABLE 0x1U        // M
#define VANTA_SCTLR_DCACHE_ENABLE 0x4U     // C
#define VANTA_SCTLR_CP15BEN 0x20U          // RES1 at EL2 and EL3
#define VANTA_SCTLR_ICACHE_ENABLE 0x1000U  // I

extern "C" {
// The exception level the core runs at (CurrentEL bits 2-3): 0 to 3.
UINT32 VantaRTSL_CpuGetExceptionLevel(void);
// SCTLR of the current level; 0 at EL0.
UINT64 VantaRTSL_CpuReadSysCtrl(void);
// Writes SCTLR of the current level; nothing at EL0.
void VantaRTSL_CpuWriteSysCtrl(UINT64 Value);
// The core number within the cluster (MPIDR_EL1 bits 0-1).
UINT32 VantaRTSL_CpuGetCoreID(void);
}

// Writes SCTLR of exception level El (nothing for 0): one register write, no call, on the chip.
static inline void VantaRTSL_CpuWriteSysCtrlAt(UINT32 El, UINT64 Value)
{
    switch (El) {
    case 3: VantaPort_WriteSysReg(VANTA_SYSREG_SCTLR_EL3, Value); break;
    case 2: VantaPort_WriteSysReg(VANTA_SYSREG_SCTLR_EL2, Value); break;
    case 1: VantaPort_WriteSysReg(VANTA_SYSREG_SCTLR_EL1, Value); break;
    default: break;
    }
}

#endif
