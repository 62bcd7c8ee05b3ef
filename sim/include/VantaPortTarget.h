// The host's part of the platform seam (VantaPort.h): registers go to the SoC model's bus,
// addresses to model memory, and every cache, barrier and event operation is recorded by the
// CPU model (sim/Port.cpp, sim/Cpu.cpp). The chip's VantaPortTarget.h has the same names inline.
#ifndef VANTA_PORT_TARGET_H
#define VANTA_PORT_TARGET_H

extern "C" {
UINT64 VantaPort_ReadSysReg(VANTA_SYSREG_e Reg);
void VantaPort_WriteSysReg(VANTA_SYSREG_e Reg, UINT64 Value);
UINT32 VantaPort_RegRead32(UINTPTR Addr);
void VantaPort_RegWrite32(UINTPTR Addr, UINT32 Value);
void* VantaPort_AddrToPtr(UINTPTR Addr);
UINTPTR VantaPort_PtrToAddr(const volatile void* pMem);

void VantaPort_CacheOp(VANTA_CACHE_OP_e Op, UINT64 Arg);
void VantaPort_Barrier(VANTA_BARRIER_e Kind);
void VantaPort_SendEvent(void);
void VantaPort_WaitForEvent(void);
void VantaPort_WaitForInterrupt(void);
void VantaPort_MaskInterrupts(void);
}

#endif
