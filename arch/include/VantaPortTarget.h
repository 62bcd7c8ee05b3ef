// The chip's inline part of the platform seam (VantaPort.h): a register access is one volatile
// load or store, an address is itself, and a system-register, cache, barrier or event
// operation is its instruction. The host's VantaPortTarget.h declares the same names as model functions.
#ifndef VANTA_PORT_TARGET_H
#define VANTA_PORT_TARGET_H

// Turns enumerator requests into single AArch64 instructions, so callers need no assembly. An mrs
// or msr encodes its register inside the instruction, which is why the two macros paste a literal
// name and the accessors switch over the enumerators instead of computing a register number. A
// system-register write ends with its own isb, while cache, TLB and memory-mapped accesses carry
// no barrier, so their callers order them with VantaPort_Barrier.
#define VANTA_MRS(name, out) __asm__ volatile("mrs %0, " name : "=r"(out))
// The memory clobber stops the compiler from moving loads and stores across the write, which
// matters when the value changes translation or caching.
#define VANTA_MSR(name, in) __asm__ volatile("msr " name ", %0" ::"r"(in) : "memory")

// Returns 0 for an enumerator without a case, which looks the same as a register that reads zero.
// The level is not checked: reading sctlr_el3 below EL3 raises an exception.
static inline UINT64 VantaPort_ReadSysReg(VANTA_SYSREG_e Reg)
{
    UINT64 v = 0;
    switch (Reg) {
    case VANTA_SYSREG_SCTLR_EL1: VANTA_MRS("sctlr_el1", v); break;
    case VANTA_SYSREG_SCTLR_EL2: VANTA_MRS("sctlr_el2", v); break;
    case VANTA_SYSREG_SCTLR_EL3: VANTA_MRS("sctlr_el3", v); break;
    case VANTA_SYSREG_TCR_EL1: VANTA_MRS("tcr_el1", v); break;
    case VANTA_SYSREG_TCR_EL2: VANTA_MRS("tcr_el2", v); break;
    case VANTA_SYSREG_TCR_EL3: VANTA_MRS("tcr_el3", v); break;
    case VANTA_SYSREG_TTBR0_EL1: VANTA_MRS("ttbr0_el1", v); break;
    case VANTA_SYSREG_TTBR0_EL2: VANTA_MRS("ttbr0_el2", v); break;
    case VANTA_SYSREG_TTBR0_EL3: VANTA_MRS("ttbr0_el3", v); break;
    case VANTA_SYSREG_MAIR_EL1: VANTA_MRS("mair_el1", v); break;
    case VANTA_SYSREG_MAIR_EL2: VANTA_MRS("mair_el2", v); break;
    case VANTA_SYSREG_MAIR_EL3: VANTA_MRS("mair_el3", v); break;
    case VANTA_SYSREG_VBAR_EL1: VANTA_MRS("vbar_el1", v); break;
    case VANTA_SYSREG_VBAR_EL2: VANTA_MRS("vbar_el2", v); break;
    case VANTA_SYSREG_VBAR_EL3: VANTA_MRS("vbar_el3", v); break;
    // The generic spelling gives op0 3, op1 1, CRn 15, CRm 2 and op2 1, an encoding the
    // architecture leaves to the implementation.
    case VANTA_SYSREG_CPUECTLR_EL1: VANTA_MRS("s3_1_c15_c2_1", v); break;
    case VANTA_SYSREG_CPUACTLR_EL1: VANTA_MRS("s3_1_c15_c2_0", v); break;
    case VANTA_SYSREG_MPIDR_EL1: VANTA_MRS("mpidr_el1", v); break;
    case VANTA_SYSREG_CLIDR_EL1: VANTA_MRS("clidr_el1", v); break;
    case VANTA_SYSREG_CCSIDR_EL1: VANTA_MRS("ccsidr_el1", v); break;
    case VANTA_SYSREG_CSSELR_EL1: VANTA_MRS("csselr_el1", v); break;
    case VANTA_SYSREG_CTR_EL0: VANTA_MRS("ctr_el0", v); break;
    case VANTA_SYSREG_CNTFRQ_EL0: VANTA_MRS("cntfrq_el0", v); break;
    case VANTA_SYSREG_CNTPCT_EL0: VANTA_MRS("cntpct_el0", v); break;
    case VANTA_SYSREG_DAIF: VANTA_MRS("daif", v); break;
    // The level sits in bits 3:2, so EL3 reads as 0xC and EL2 as 0x8.
    case VANTA_SYSREG_CURRENT_EL: VANTA_MRS("currentel", v); break;
    default: break;
    }
    return v;
}

static inline void VantaPort_WriteSysReg(VANTA_SYSREG_e Reg, UINT64 Value)
{
    switch (Reg) {
    case VANTA_SYSREG_SCTLR_EL1: VANTA_MSR("sctlr_el1", Value); break;
    case VANTA_SYSREG_SCTLR_EL2: VANTA_MSR("sctlr_el2", Value); break;
    case VANTA_SYSREG_SCTLR_EL3: VANTA_MSR("sctlr_el3", Value); break;
    case VANTA_SYSREG_TCR_EL1: VANTA_MSR("tcr_el1", Value); break;
    case VANTA_SYSREG_TCR_EL2: VANTA_MSR("tcr_el2", Value); break;
    case VANTA_SYSREG_TCR_EL3: VANTA_MSR("tcr_el3", Value); break;
    case VANTA_SYSREG_TTBR0_EL1: VANTA_MSR("ttbr0_el1", Value); break;
    case VANTA_SYSREG_TTBR0_EL2: VANTA_MSR("ttbr0_el2", Value); break;
    case VANTA_SYSREG_TTBR0_EL3: VANTA_MSR("ttbr0_el3", Value); break;
    case VANTA_SYSREG_MAIR_EL1: VANTA_MSR("mair_el1", Value); break;
    case VANTA_SYSREG_MAIR_EL2: VANTA_MSR("mair_el2", Value); break;
    case VANTA_SYSREG_MAIR_EL3: VANTA_MSR("mair_el3", Value); break;
    case VANTA_SYSREG_VBAR_EL1: VANTA_MSR("vbar_el1", Value); break;
    case VANTA_SYSREG_VBAR_EL2: VANTA_MSR("vbar_el2", Value); break;
    case VANTA_SYSREG_VBAR_EL3: VANTA_MSR("vbar_el3", Value); break;
    case VANTA_SYSREG_CPUECTLR_EL1: VANTA_MSR("s3_1_c15_c2_1", Value); break;
    case VANTA_SYSREG_CPUACTLR_EL1: VANTA_MSR("s3_1_c15_c2_0", Value); break;
    case VANTA_SYSREG_CSSELR_EL1: VANTA_MSR("csselr_el1", Value); break;
    case VANTA_SYSREG_DAIF: VANTA_MSR("daif", Value); break;
    default: break;  // read-only or not writable from here
    }
    // Makes the new value visible to the instructions that follow. After a CSSELR_EL1 write, for
    // example, a CCSIDR_EL1 read could otherwise still describe the previously selected cache. It
    // also runs when the default case wrote nothing.
    __asm__ volatile("isb" ::: "memory");
}


static inline UINT32 VantaPort_RegRead32(UINTPTR Addr)
{
    return *reinterpret_cast<volatile UINT32*>(Addr);
}

static inline void VantaPort_RegWrite32(UINTPTR Addr, UINT32 Value)
{
    *reinterpret_cast<volatile UINT32*>(Addr) = Value;
}

static inline void* VantaPort_AddrToPtr(UINTPTR Addr)
{
    return reinterpret_cast<void*>(Addr);
}

static inline UINTPTR VantaPort_PtrToAddr(const volatile void* pMem)
{
    return reinterpret_cast<UINTPTR>(pMem);
}

// Arg depends on Op: a packed set, way and level for the ISW, CSW and CISW forms, a virtual
// address for the VAC forms, and unused for the rest. The operation is only issued here; a DSB
// must follow before its completion can be relied on, and an ISB after that for instruction-cache
// or TLB invalidation.
static inline void VantaPort_CacheOp(VANTA_CACHE_OP_e Op, UINT64 Arg)
{
    switch (Op) {
    case VANTA_CACHE_DC_ISW: __asm__ volatile("dc isw, %0" ::"r"(Arg) : "memory"); break;
    case VANTA_CACHE_DC_CSW: __asm__ volatile("dc csw, %0" ::"r"(Arg) : "memory"); break;
    case VANTA_CACHE_DC_CISW: __asm__ volatile("dc cisw, %0" ::"r"(Arg) : "memory"); break;
    case VANTA_CACHE_DC_IVAC: __asm__ volatile("dc ivac, %0" ::"r"(Arg) : "memory"); break;
    case VANTA_CACHE_DC_CVAC: __asm__ volatile("dc cvac, %0" ::"r"(Arg) : "memory"); break;
    case VANTA_CACHE_DC_CIVAC: __asm__ volatile("dc civac, %0" ::"r"(Arg) : "memory"); break;
    case VANTA_CACHE_IC_IALLU: __asm__ volatile("ic iallu" ::: "memory"); break;
    case VANTA_CACHE_TLBI_ALLE1: __asm__ volatile("tlbi alle1" ::: "memory"); break;
    case VANTA_CACHE_TLBI_ALLE2: __asm__ volatile("tlbi alle2" ::: "memory"); break;
    case VANTA_CACHE_TLBI_ALLE3: __asm__ volatile("tlbi alle3" ::: "memory"); break;
    case VANTA_CACHE_TLBI_VMALLE1: __asm__ volatile("tlbi vmalle1" ::: "memory"); break;
    default: break;
    }
}

static inline void VantaPort_Barrier(VANTA_BARRIER_e Kind)
{
    switch (Kind) {
    case VANTA_BARRIER_DSB_SY: __asm__ volatile("dsb sy" ::: "memory"); break;
    case VANTA_BARRIER_DMB_SY: __asm__ volatile("dmb sy" ::: "memory"); break;
    case VANTA_BARRIER_ISB: __asm__ volatile("isb" ::: "memory"); break;
    default: break;
    }
}

static inline void VantaPort_SendEvent(void)
{
    __asm__ volatile("sev" ::: "memory");
}

// Can return at once if an event is already pending, and can wake for unrelated reasons, so a
// caller has to test its condition again in a loop.
static inline void VantaPort_WaitForEvent(void)
{
    __asm__ volatile("wfe" ::: "memory");
}

// A pending interrupt ends the wait even while it is masked; its handler then runs only after
// unmasking.
static inline void VantaPort_WaitForInterrupt(void)
{
    __asm__ volatile("wfi" ::: "memory");
}

static inline void VantaPort_MaskInterrupts(void)
{
    __asm__ volatile("msr daifset, #3" ::: "memory");
}

#endif
