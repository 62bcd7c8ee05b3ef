// The platform seam of the bare-metal code: register access, fixed addresses, CPU operations
// and the ends of a run. On the chip these are volatile accesses and real instructions (arch/);
// on a host they drive the SoC model (sim/). Drivers include nothing else from either side.
#ifndef VANTA_PORT_H
#define VANTA_PORT_H

#include "VantaType.h"

extern "C" {

// ---- Registers and memory (VantaPortTarget.h, below) -----------------------------------
// VantaPort_RegRead32(Addr) and VantaPort_RegWrite32(Addr, Value): every load and store of a
// peripheral register goes through these two.
// VantaPort_AddrToPtr(Addr): a fixed address of the memory map (DRAM, the DRAM window at
// 0xff700000, on-chip RAM, host mailboxes) as a pointer the code can dereference.
// VantaPort_PtrToAddr(pMem): the 32-bit address of memory the code holds a pointer to (its own
// buffers included), as the CPU sees it with the flat map; what DMA engines and the
// translation tables are given.

// ---- CPU -------------------------------------------------------------------------------
typedef enum _VANTA_SYSREG_e_ {
    VANTA_SYSREG_SCTLR_EL1 = 0,
    VANTA_SYSREG_SCTLR_EL2,
    VANTA_SYSREG_SCTLR_EL3,
    VANTA_SYSREG_TCR_EL1,
    VANTA_SYSREG_TCR_EL2,
    VANTA_SYSREG_TCR_EL3,
    VANTA_SYSREG_TTBR0_EL1,
    VANTA_SYSREG_TTBR0_EL2,
    VANTA_SYSREG_TTBR0_EL3,
    VANTA_SYSREG_MAIR_EL1,
    VANTA_SYSREG_MAIR_EL2,
    VANTA_SYSREG_MAIR_EL3,
    VANTA_SYSREG_VBAR_EL1,
    VANTA_SYSREG_VBAR_EL2,
    VANTA_SYSREG_VBAR_EL3,
    VANTA_SYSREG_CPUECTLR_EL1,
    VANTA_SYSREG_CPUACTLR_EL1,
    VANTA_SYSREG_MPIDR_EL1,
    VANTA_SYSREG_CLIDR_EL1,
    VANTA_SYSREG_CCSIDR_EL1,
    VANTA_SYSREG_CSSELR_EL1,
    VANTA_SYSREG_CTR_EL0,
    VANTA_SYSREG_CNTFRQ_EL0,
    VANTA_SYSREG_CNTPCT_EL0,
    VANTA_SYSREG_DAIF,
    VANTA_SYSREG_CURRENT_EL,
    VANTA_NUM_SYSREG
} VANTA_SYSREG_e;

// VantaPort_ReadSysReg(Reg) and VantaPort_WriteSysReg(Reg, Value): VantaPortTarget.h.


typedef enum _VANTA_CACHE_OP_e_ {
    VANTA_CACHE_DC_ISW = 0,   // data cache invalidate by set/way (Arg = set/way/level word)
    VANTA_CACHE_DC_CSW,       // clean by set/way
    VANTA_CACHE_DC_CISW,      // clean and invalidate by set/way
    VANTA_CACHE_DC_IVAC,      // invalidate by virtual address (Arg = address)
    VANTA_CACHE_DC_CVAC,      // clean by virtual address
    VANTA_CACHE_DC_CIVAC,     // clean and invalidate by virtual address
    VANTA_CACHE_IC_IALLU,     // invalidate the whole instruction cache
    VANTA_CACHE_TLBI_ALLE1,   // invalidate the TLBs of one exception level
    VANTA_CACHE_TLBI_ALLE2,
    VANTA_CACHE_TLBI_ALLE3,
    VANTA_CACHE_TLBI_VMALLE1, // the EL1 regime's TLBs (ALLE1 does not exist at EL1)
    VANTA_NUM_CACHE_OP
} VANTA_CACHE_OP_e;

// VantaPort_CacheOp(Op, Arg): one cache or TLB maintenance operation (VantaPortTarget.h).

typedef enum _VANTA_BARRIER_e_ {
    VANTA_BARRIER_DSB_SY = 0,
    VANTA_BARRIER_DMB_SY,
    VANTA_BARRIER_ISB,
    VANTA_NUM_BARRIER
} VANTA_BARRIER_e;

// VantaPort_Barrier(Kind), VantaPort_SendEvent(), VantaPort_WaitForEvent(),
// VantaPort_WaitForInterrupt(), VantaPort_MaskInterrupts() (sets the I and F masks at the
// core): VantaPortTarget.h.

// A busy-wait loop of Count iterations that the compiler cannot remove.
void VantaPort_SpinLoop(UINT32 Count);

// ---- Ends of a run ---------------------------------------------------------------------
typedef enum _VANTA_JUMP_e_ {
    VANTA_JUMP_IMAGE = 0,       // branch to a loaded image with the MMU as it is
    VANTA_JUMP_ATF,             // branch to ARM Trusted Firmware, MMU and caches off
    VANTA_JUMP_BOOT_ROM_USB,    // re-enter the boot ROM's USB download code
    VANTA_JUMP_ONCHIP_STUB,     // call code copied to on-chip RAM (suspend-to-RAM)
    VANTA_NUM_JUMP
} VANTA_JUMP_e;

// Stop this core for ever (send-event / wait-for-event loop).
__attribute__((noreturn)) void VantaPort_Halt(void);
// Leave this program for code at Addr; nothing is prepared for it.
__attribute__((noreturn)) void VantaPort_Jump(VANTA_JUMP_e Kind, UINTPTR Addr);
}

// Each target's own header of that name, found through its include path: inline instructions
// on the chip, model calls on the host.
#include "VantaPortTarget.h"

// ---- Typed register access for the CSL ---------------------------------------------------
// Register blocks are records of bit-field unions with a `Data` word; these helpers read and
// write a whole register through the seam.
template <typename Reg>
static inline Reg VantaReg_Read(const volatile Reg* pReg)
{
    Reg Value;
    Value.Data = VantaPort_RegRead32(reinterpret_cast<UINTPTR>(pReg));
    return Value;
}

template <typename Reg>
static inline void VantaReg_Write(volatile Reg* pReg, const Reg& Value)
{
    VantaPort_RegWrite32(reinterpret_cast<UINTPTR>(pReg), Value.Data);
}

template <typename Reg>
static inline UINT32 VantaReg_ReadData(const volatile Reg* pReg)
{
    return VantaPort_RegRead32(reinterpret_cast<UINTPTR>(pReg));
}

template <typename Reg>
static inline void VantaReg_WriteData(volatile Reg* pReg, UINT32 Data)
{
    VantaPort_RegWrite32(reinterpret_cast<UINTPTR>(pReg), Data);
}

// A fixed address as a typed pointer.
template <typename T>
static inline T* VantaAddr(UINTPTR Addr)
{
    return static_cast<T*>(VantaPort_AddrToPtr(Addr));
}

// Unsigned division that yields 0 for a zero divisor, as the processor's divide does.
static inline UINT32 VantaDivU32(UINT32 Num, UINT32 Den)
{
    return (Den == 0U) ? 0U : (Num / Den);
}

// Number of Den-sized units that hold Num (rounded up); 0 for a zero divisor.
static inline UINT32 VantaCeilDivU32(UINT32 Num, UINT32 Den)
{
    return (Den == 0U) ? 0U : (Num / Den + ((Num % Den != 0U) ? 1U : 0U));
}

static inline UINT64 VantaDivU64(UINT64 Num, UINT64 Den)
{
    return (Den == 0U) ? 0U : (Num / Den);
}

// Float to unsigned conversion that saturates like the chip's FCVTZU (NaN and negatives give 0).
static inline UINT32 VantaFloatToU32(double Value)
{
    if (!(Value > 0.0)) {
        return 0U;
    }
    if (Value >= 4294967295.0) {
        return 0xffffffffU;
    }
    return static_cast<UINT32>(Value);
}

#endif
