// The chip's inline part of the platform seam (VantaPort.h): a register access is one volatile
// load or store, an address is itself, and a system-register, cache, barrier or event
// operation is its instruction. The host's VantaPortTarget.h declares the same names as model functions.
#ifndef VANTA_PORT_TARGET_H
#define VANTA_PORT_TARGET_H

// A register of the list by its encoding, as the assembler takes any system register.
#define VANTA_SYSREG_ASM(Op0, Op1, Crn, Crm, Op2) "s" #Op0 "_" #Op1 "_c" #Crn "_c" #Crm "_" #Op2
#define VANTA_SYSREG_READ_CASE(Name, Op0, Op1, Crn, Crm, Op2, Access)                     \
    case VANTA_SYSREG_##Name:                                                             \
        __asm__ volatile("mrs %0, " VANTA_SYSREG_ASM(Op0, Op1, Crn, Crm, Op2) : "=r"(v)); \
        break;
#define VANTA_SYSREG_WRITE_CASE_RW(Name, Op0, Op1, Crn, Crm, Op2)                                          \
    case VANTA_SYSREG_##Name:                                                                              \
        __asm__ volatile("msr " VANTA_SYSREG_ASM(Op0, Op1, Crn, Crm, Op2) ", %0" ::"r"(Value) : "memory"); \
        break;
#define VANTA_SYSREG_WRITE_CASE_RO(Name, Op0, Op1, Crn, Crm, Op2)
#define VANTA_SYSREG_WRITE_CASE(Name, Op0, Op1, Crn, Crm, Op2, Access) \
    VANTA_SYSREG_WRITE_CASE_##Access(Name, Op0, Op1, Crn, Crm, Op2)

static inline UINT64 VantaPort_ReadSysReg(VANTA_SYSREG_e Reg)
{
    UINT64 v = 0;
    switch (Reg) {
        VANTA_SYSREG_LIST(VANTA_SYSREG_READ_CASE)
    default: break;
    }
    return v;
}

static inline void VantaPort_WriteSysReg(VANTA_SYSREG_e Reg, UINT64 Value)
{
    switch (Reg) {
        VANTA_SYSREG_LIST(VANTA_SYSREG_WRITE_CASE)
    default: break;  // read-only
    }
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
