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
// Every system register the port names, once: X(Name, op0, op1, CRn, CRm, op2, Access), Access
// RW or RO. The enumeration below, the chip's accessors (arch), the chip runner's encodings and
// the host CPU record's names are all made from it.
#define VANTA_SYSREG_LIST(X)            \
    X(SCTLR_EL1, 3, 0, 1, 0, 0, RW)     \
    X(SCTLR_EL2, 3, 4, 1, 0, 0, RW)     \
    X(SCTLR_EL3, 3, 6, 1, 0, 0, RW)     \
    X(TCR_EL1, 3, 0, 2, 0, 2, RW)       \
    X(TCR_EL2, 3, 4, 2, 0, 2, RW)       \
    X(TCR_EL3, 3, 6, 2, 0, 2, RW)       \
    X(TTBR0_EL1, 3, 0, 2, 0, 0, RW)     \
    X(TTBR0_EL2, 3, 4, 2, 0, 0, RW)     \
    X(TTBR0_EL3, 3, 6, 2, 0, 0, RW)     \
    X(MAIR_EL1, 3, 0, 10, 2, 0, RW)     \
    X(MAIR_EL2, 3, 4, 10, 2, 0, RW)     \
    X(MAIR_EL3, 3, 6, 10, 2, 0, RW)     \
    X(VBAR_EL1, 3, 0, 12, 0, 0, RW)     \
    X(VBAR_EL2, 3, 4, 12, 0, 0, RW)     \
    X(VBAR_EL3, 3, 6, 12, 0, 0, RW)     \
    X(CPUECTLR_EL1, 3, 1, 15, 2, 1, RW) \
    X(CPUACTLR_EL1, 3, 1, 15, 2, 0, RW) \
    X(MPIDR_EL1, 3, 0, 0, 0, 5, RO)     \
    X(CLIDR_EL1, 3, 1, 0, 0, 1, RO)     \
    X(CCSIDR_EL1, 3, 1, 0, 0, 0, RO)    \
    X(CSSELR_EL1, 3, 2, 0, 0, 0, RW)    \
    X(CTR_EL0, 3, 3, 0, 0, 1, RO)       \
    X(CNTFRQ_EL0, 3, 3, 14, 0, 0, RO)   \
    X(CNTPCT_EL0, 3, 3, 14, 0, 1, RO)   \
    X(DAIF, 3, 3, 4, 2, 1, RW)          \
    X(CURRENT_EL, 3, 0, 4, 2, 2, RO)

#define VANTA_SYSREG_ENUMERATOR(Name, Op0, Op1, Crn, Crm, Op2, Access) VANTA_SYSREG_##Name,
typedef enum _VANTA_SYSREG_e_ { VANTA_SYSREG_LIST(VANTA_SYSREG_ENUMERATOR) VANTA_NUM_SYSREG } VANTA_SYSREG_e;
#undef VANTA_SYSREG_ENUMERATOR

// VantaPort_ReadSysReg(Reg) and VantaPort_WriteSysReg(Reg, Value): VantaPortTarget.h.

typedef enum _VANTA_CACHE_OP_e_ {
    VANTA_CACHE_DC_ISW = 0,  // data cache invalidate by set/way (Arg = set/way/level word)
    VANTA_CACHE_DC_CSW,      // clean by set/way
    VANTA_CACHE_DC_CISW,     // clean and invalidate by set/way
    VANTA_CACHE_DC_IVAC,     // invalidate by virtual address (Arg = address)
    VANTA_CACHE_DC_CVAC,     // clean by virtual address
    VANTA_CACHE_DC_CIVAC,    // clean and invalidate by virtual address
    VANTA_CACHE_IC_IALLU,    // invalidate the whole instruction cache
    VANTA_CACHE_TLBI_ALLE1,  // invalidate the TLBs of one exception level
    VANTA_CACHE_TLBI_ALLE2,
    VANTA_CACHE_TLBI_ALLE3,
    VANTA_CACHE_TLBI_VMALLE1,  // the EL1 regime's TLBs (ALLE1 does not exist at EL1)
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
    VANTA_JUMP_IMAGE = 0,     // branch to a loaded image with the MMU as it is
    VANTA_JUMP_ATF,           // branch to ARM Trusted Firmware, MMU and caches off
    VANTA_JUMP_BOOT_ROM_USB,  // re-enter the boot ROM's USB download code
    VANTA_JUMP_ONCHIP_STUB,   // call code copied to on-chip RAM (suspend-to-RAM)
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
