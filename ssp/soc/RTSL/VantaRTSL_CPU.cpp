// CPU control through the CPU port.
#include "VantaRTSL_CPU.h"

#include "VantaPort.h"

UINT32 VantaRTSL_CpuGetExceptionLevel(void)
{
    // CurrentEL holds the level in bits 2-3, so a raw value of 8 gives 8 >> 2 = 2.
    return static_cast<UINT32>(VantaPort_ReadSysReg(VANTA_SYSREG_CURRENT_EL) >> 2) & 3U;
}

UINT64 VantaRTSL_CpuReadSysCtrl(void)
{
    // Each level has its own SCTLR, and touching one above the running level traps, so the level
    // is looked up first.
    switch (VantaRTSL_CpuGetExceptionLevel()) {
    case 3: return VantaPort_ReadSysReg(VANTA_SYSREG_SCTLR_EL3);
    case 2: return VantaPort_ReadSysReg(VANTA_SYSREG_SCTLR_EL2);
    case 1: return VantaPort_ReadSysReg(VANTA_SYSREG_SCTLR_EL1);
    default: return 0;
    }
}

void VantaRTSL_CpuWriteSysCtrl(UINT64 Value)
{
    VantaRTSL_CpuWriteSysCtrlAt(VantaRTSL_CpuGetExceptionLevel(), Value);
}

UINT32 VantaRTSL_CpuGetCoreID(void)
{
    return static_cast<UINT32>(VantaPort_ReadSysReg(VANTA_SYSREG_MPIDR_EL1)) & 3U;
}
