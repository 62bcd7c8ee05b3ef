// The CPU port on the host: system registers as stored values, every cache, TLB, barrier and
// event operation recorded, busy loops counted and added to the model clock (1 ns each).
#include <cstdio>

#include "Sim.h"
#include "SimInternal.h"

namespace sim {

namespace {

CpuState g_cpu;

// Only the list of operations depends on record_ops; callers update registers, spin total and
// clock themselves, so those stay right with recording off.
void record(CpuOp::Kind kind, uint32_t what, uint64_t value)
{
    if (g_cpu.record_ops) {
        g_cpu.ops.push_back(CpuOp{kind, what, value});
    }
}

}  // namespace

CpuState& cpu()
{
    ensure_initialised();
    return g_cpu;
}

// Starts from a fresh CpuState, so the recorded operations and anything not set below fall back to
// their defaults.
void cpu_reset()
{
    g_cpu = CpuState{};
    g_cpu.sysreg[VANTA_SYSREG_CURRENT_EL] = 3u << 2;  // out of reset at EL3
    g_cpu.sysreg[VANTA_SYSREG_MPIDR_EL1] = 0x80000000u;
    // 24 MHz, the rate at which VantaPort_ReadSysReg derives the counter; the two must change
    // together.
    g_cpu.sysreg[VANTA_SYSREG_CNTFRQ_EL0] = 24000000u;
    // In all three SCTLR values bits 0, 2 and 12 are clear: MMU, data cache and instruction cache
    // start off.
    g_cpu.sysreg[VANTA_SYSREG_SCTLR_EL3] = 0x00c50838u;
    g_cpu.sysreg[VANTA_SYSREG_SCTLR_EL2] = 0x30c50838u;
    g_cpu.sysreg[VANTA_SYSREG_SCTLR_EL1] = 0x00c50838u;
}

namespace {

#define VANTA_SYSREG_NAME(Name, Op0, Op1, Crn, Crm, Op2, Access) #Name,
const char* const kSysRegNames[] = {VANTA_SYSREG_LIST(VANTA_SYSREG_NAME)};
#undef VANTA_SYSREG_NAME
static_assert(sizeof(kSysRegNames) / sizeof(kSysRegNames[0]) == VANTA_NUM_SYSREG, "a name for each register");
const char* const kCacheOpNames[] = {"DC_ISW",   "DC_CSW",     "DC_CISW",    "DC_IVAC",    "DC_CVAC",     "DC_CIVAC",
                                     "IC_IALLU", "TLBI_ALLE1", "TLBI_ALLE2", "TLBI_ALLE3", "TLBI_VMALLE1"};
static_assert(sizeof(kCacheOpNames) / sizeof(kCacheOpNames[0]) == VANTA_NUM_CACHE_OP, "a name for each operation");
const char* const kBarrierNames[] = {"DSB_SY", "DMB_SY", "ISB"};
static_assert(sizeof(kBarrierNames) / sizeof(kBarrierNames[0]) == VANTA_NUM_BARRIER, "a name for each barrier");

// The port's name of what an operation acts on; anything else (registers and operations a
// runner serves without a port name) by its number.
std::string op_name(const CpuOp& op)
{
    const char* const* names = nullptr;
    uint32_t count = 0;
    switch (op.kind) {
    case CpuOp::SysRegWrite:
        names = kSysRegNames;
        count = VANTA_NUM_SYSREG;
        break;
    case CpuOp::Cache:
        names = kCacheOpNames;
        count = VANTA_NUM_CACHE_OP;
        break;
    case CpuOp::Barrier:
        names = kBarrierNames;
        count = VANTA_NUM_BARRIER;
        break;
    default: return "-";
    }
    if (op.what < count) {
        return names[op.what];
    }
    char text[16];
    snprintf(text, sizeof(text), "#0x%x", op.what);
    return text;
}

}  // namespace

// One operation a line: kind, what it acts on, value (register value, operation argument or
// spin count).
bool cpu_record_save(const std::string& path)
{
    // Indexed by CpuOp::Kind, so the order must follow that enum. A spin of 100 is written as
    // "spin - 0x64".
    static const char* const kKinds[] = {"sysreg", "cache", "barrier", "sev", "wfe", "wfi", "mask-irq", "spin"};
    FILE* f = fopen(path.c_str(), "w");
    if (f == nullptr) {
        return false;
    }
    bool ok = true;
    for (const CpuOp& op : g_cpu.ops) {
        // After a failed write ok stays false and the remaining operations are skipped.
        ok = ok && fprintf(f, "%s %s 0x%llx\n", kKinds[op.kind], op_name(op).c_str(),
                           static_cast<unsigned long long>(op.value)) > 0;
    }
    // fclose stands first so that the file is closed whatever ok says; its result also covers
    // buffered data that could not be written out.
    return fclose(f) == 0 && ok;
}

// Counts recorded operations whatever their argument, so it gives 0 when recording was off.
unsigned cache_op_count(VANTA_CACHE_OP_e op)
{
    unsigned n = 0;
    for (const CpuOp& o : g_cpu.ops) {
        if (o.kind == CpuOp::Cache && o.what == static_cast<uint32_t>(op)) {
            n++;
        }
    }
    return n;
}

}  // namespace sim

using sim::CpuOp;

extern "C" {

UINT64 VantaPort_ReadSysReg(VANTA_SYSREG_e Reg)
{
    sim::ensure_initialised();
    if (Reg == VANTA_SYSREG_CNTPCT_EL0) {
        // 1000 ns give 24 counts and 41 ns give none, as the division rounds down.
        return sim::now_ns() * 24 / 1000;  // the generic timer counts the 24 MHz reference
    }
    return (Reg < VANTA_NUM_SYSREG) ? sim::g_cpu.sysreg[Reg] : 0;
}

void VantaPort_WriteSysReg(VANTA_SYSREG_e Reg, UINT64 Value)
{
    sim::ensure_initialised();
    // A register number past the table is dropped here too, and none of these writes is recorded.
    if (Reg >= VANTA_NUM_SYSREG || Reg == VANTA_SYSREG_CURRENT_EL || Reg == VANTA_SYSREG_MPIDR_EL1) {
        return;  // read-only
    }
    sim::g_cpu.sysreg[Reg] = Value;
    sim::record(CpuOp::SysRegWrite, Reg, Value);
}

// Leaves nothing but the record: no memory changes and no model time passes.
void VantaPort_CacheOp(VANTA_CACHE_OP_e Op, UINT64 Arg)
{
    sim::ensure_initialised();
    sim::record(CpuOp::Cache, Op, Arg);
}

void VantaPort_Barrier(VANTA_BARRIER_e Kind)
{
    sim::ensure_initialised();
    sim::record(CpuOp::Barrier, Kind, 0);
}

void VantaPort_SendEvent(void)
{
    sim::record(CpuOp::SendEvent, 0, 0);
}

void VantaPort_WaitForEvent(void)
{
    sim::record(CpuOp::WaitForEvent, 0, 0);
    // The wait returns at once without looking for a sent event; the 1000 ns keep a loop around it
    // moving towards its timeout.
    sim::advance_ns(1000);
}

void VantaPort_WaitForInterrupt(void)
{
    sim::record(CpuOp::WaitForInterrupt, 0, 0);
    sim::advance_ns(1000);
}

void VantaPort_MaskInterrupts(void)
{
    sim::ensure_initialised();
    sim::g_cpu.sysreg[VANTA_SYSREG_DAIF] |= 0xc0u;
    sim::record(CpuOp::MaskIrq, 0, 0);
}

void VantaPort_SpinLoop(UINT32 Count)
{
    sim::ensure_initialised();
    sim::g_cpu.spin_total += Count;
    sim::record(CpuOp::Spin, 0, Count);
    sim::advance_ns(Count);
}

}  // extern "C"
