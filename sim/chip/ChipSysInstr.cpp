// Serving the system instructions: registers the port names share the host's CPU record
// (their encodings come from the port's register list), the others live in the runner; cache,
// TLB and barrier operations go to the port; exception levels are checked; WFE and WFI follow
// the model clock; DC ZVA zeroes its block. Also the reset state the image finds.
#include <cstring>

#include "ChipCpu.h"
#include "ChipSysInstr.h"
#include "VantaSuspendStub.h"

namespace chip {

namespace {

constexpr uint64_t kMaxIdleWaits = 1000000;

// System register and system instruction encoding: op0:op1:CRn:CRm:op2 in 16 bits.
constexpr uint32_t enc(uint32_t op0, uint32_t op1, uint32_t crn, uint32_t crm, uint32_t op2)
{
    return (op0 << 14) | (op1 << 11) | (crn << 7) | (crm << 3) | op2;
}

// The port's register of an encoding; false for a register the port does not name.
bool port_register(uint32_t encoding, VANTA_SYSREG_e* reg)
{
#define VANTA_SYSREG_CASE(Name, Op0, Op1, Crn, Crm, Op2, Access) \
    case enc(Op0, Op1, Crn, Crm, Op2): *reg = VANTA_SYSREG_##Name; return true;
    switch (encoding) {
        VANTA_SYSREG_LIST(VANTA_SYSREG_CASE)
    default: return false;
    }
#undef VANTA_SYSREG_CASE
}

// The registers whose writes change how addresses translate, at every level.
bool is_translation_register(VANTA_SYSREG_e reg)
{
    switch (reg) {
    case VANTA_SYSREG_SCTLR_EL1:
    case VANTA_SYSREG_SCTLR_EL2:
    case VANTA_SYSREG_SCTLR_EL3:
    case VANTA_SYSREG_TCR_EL1:
    case VANTA_SYSREG_TCR_EL2:
    case VANTA_SYSREG_TCR_EL3:
    case VANTA_SYSREG_TTBR0_EL1:
    case VANTA_SYSREG_TTBR0_EL2:
    case VANTA_SYSREG_TTBR0_EL3:
    case VANTA_SYSREG_MAIR_EL1:
    case VANTA_SYSREG_MAIR_EL2:
    case VANTA_SYSREG_MAIR_EL3: return true;
    default: return false;
    }
}

// A TLB invalidation (CRn 8 of the SYS space).
bool is_tlb_invalidation(uint32_t encoding)
{
    return ((encoding >> 7) & 0xf) == 8;
}

// Identification registers the C library reads: the core's own values. DCZID_EL0: DC ZVA is
// allowed and zeroes 64-byte blocks (library memset sizes its zeroing loop by it).
constexpr uint32_t kDczidEl0 = enc(3, 3, 0, 0, 7);
constexpr uint64_t kZvaBlockLog2Words = 4;
constexpr uint64_t kZvaBlock = 4u << kZvaBlockLog2Words;
constexpr uint32_t kDcZva = enc(1, 3, 7, 4, 1);

// Registers the emulator keeps itself (flags and floating-point control): not trapped.
const uint32_t kNativeRegs[] = {enc(3, 3, 4, 2, 0), enc(3, 3, 4, 4, 0), enc(3, 3, 4, 4, 1)};

// Registers whose reset value is UNKNOWN and that the firmware must set before use.
const uint32_t kPoisonedRegs[] = {
    enc(3, 3, 13, 0, 2),  // TPIDR_EL0
    enc(3, 0, 13, 0, 4),  // TPIDR_EL1
    enc(3, 4, 13, 0, 2),  // TPIDR_EL2
    enc(3, 6, 13, 0, 2),  // TPIDR_EL3
    enc(3, 0, 4, 1, 0),   // SP_EL0
    enc(3, 4, 4, 1, 0),   // SP_EL1
    enc(3, 6, 4, 1, 0),   // SP_EL2
};
const VANTA_SYSREG_e kPoisonedPortRegs[] = {
    VANTA_SYSREG_VBAR_EL1,  VANTA_SYSREG_VBAR_EL2,  VANTA_SYSREG_VBAR_EL3,
    VANTA_SYSREG_TTBR0_EL1, VANTA_SYSREG_TTBR0_EL2, VANTA_SYSREG_TTBR0_EL3,
};

struct CacheOpCode {
    uint32_t encoding;  // op0 = 1
    VANTA_CACHE_OP_e op;
};

const CacheOpCode kCacheOps[] = {
    {enc(1, 0, 7, 6, 2), VANTA_CACHE_DC_ISW},       {enc(1, 0, 7, 10, 2), VANTA_CACHE_DC_CSW},
    {enc(1, 0, 7, 14, 2), VANTA_CACHE_DC_CISW},     {enc(1, 0, 7, 6, 1), VANTA_CACHE_DC_IVAC},
    {enc(1, 3, 7, 10, 1), VANTA_CACHE_DC_CVAC},     {enc(1, 3, 7, 14, 1), VANTA_CACHE_DC_CIVAC},
    {enc(1, 0, 7, 5, 0), VANTA_CACHE_IC_IALLU},     {enc(1, 4, 8, 7, 4), VANTA_CACHE_TLBI_ALLE1},
    {enc(1, 4, 8, 7, 0), VANTA_CACHE_TLBI_ALLE2},   {enc(1, 6, 8, 7, 0), VANTA_CACHE_TLBI_ALLE3},
    {enc(1, 0, 8, 7, 0), VANTA_CACHE_TLBI_VMALLE1},
};

struct BarrierCode {
    uint32_t word;
    VANTA_BARRIER_e barrier;
};

const BarrierCode kBarriers[] = {
    {0xd5033f9fu, VANTA_BARRIER_DSB_SY},
    {0xd5033fbfu, VANTA_BARRIER_DMB_SY},
    {0xd5033fdfu, VANTA_BARRIER_ISB},
};

// The lowest exception level at which a system register or operation exists (by op1).
unsigned min_level(uint32_t encoding)
{
    uint32_t op1 = (encoding >> 11) & 7;
    if (op1 == 6) {
        return 3;
    }
    if (op1 == 4 || op1 == 5) {
        return 2;
    }
    return 1;
}

}  // namespace

bool is_native_register(uint32_t encoding)
{
    for (uint32_t n : kNativeRegs) {
        if (n == encoding) {
            return true;
        }
    }
    return false;
}

bool runs_natively(Action action, uint32_t word)
{
    if (action == Action::Barrier) {
        return true;
    }
    uint32_t e = system_encoding(word);
    uint32_t op1 = (e >> 11) & 7;
    uint32_t crn = (e >> 7) & 0xf;
    uint32_t crm = (e >> 3) & 0xf;
    bool cache_maintenance = crn == 7 && (crm == 5 || crm == 6 || crm == 10 || crm == 11 || crm == 14);
    return action == Action::Sys && (op1 == 0 || op1 == 3) && cache_maintenance && e != kDcZva;
}

bool barrier_of(uint32_t word, VANTA_BARRIER_e* barrier)
{
    for (const BarrierCode& b : kBarriers) {
        if (b.word == word) {
            *barrier = b.barrier;
            return true;
        }
    }
    return false;
}

void Core::poison()
{
    for (unsigned n = 0; n <= 30; n++) {
        set_x(n, kPoison | (n << 12));
    }
    uint64_t sp = kPoison | 0xff000;
    uc_reg_write(uc_, UC_ARM64_REG_SP, &sp);
    for (size_t i = 0; i < sizeof(kPoisonedRegs) / sizeof(kPoisonedRegs[0]); i++) {
        shadow_[kPoisonedRegs[i]] = kPoison | ((0x100 + i) << 12);
    }
    sim::CpuState& cpu = sim::cpu();
    for (size_t i = 0; i < sizeof(kPoisonedPortRegs) / sizeof(kPoisonedPortRegs[0]); i++) {
        cpu.sysreg[kPoisonedPortRegs[i]] = kPoison | ((0x200 + i) << 12);
    }
    cpu.sysreg[VANTA_SYSREG_CURRENT_EL] = options_.entry_el << 2;
    shadow_[kDczidEl0] = kZvaBlockLog2Words;
}

void Core::serve(uint64_t pc, const Site& site)
{
    switch (site.action) {
    case Action::Mrs: system_register(pc, site.word, true); break;
    case Action::Msr: system_register(pc, site.word, false); break;
    case Action::Sys: system_operation(pc, site.word); break;
    case Action::MsrImmediate: pstate_immediate(site.word); break;
    case Action::Barrier: {
        VANTA_BARRIER_e barrier = VANTA_BARRIER_DSB_SY;
        barrier_of(site.word, &barrier);
        VantaPort_Barrier(barrier);
        break;
    }
    case Action::SendEvent: VantaPort_SendEvent(); break;
    case Action::WaitForEvent:
    case Action::WaitForInterrupt:
        // No interrupt or other core ever wakes this one: waiting on with no register access in
        // between is a core parked for ever.
        if (++idle_waits_ > kMaxIdleWaits) {
            sim::model_error("the core waits for events for ever " + where(pc));
        }
        site.action == Action::WaitForEvent ? VantaPort_WaitForEvent() : VantaPort_WaitForInterrupt();
        break;
    case Action::SpinLoop:
        VantaPort_SpinLoop(static_cast<UINT32>(x(0)));
        resume_at(x(30));
        return;
    case Action::Halt:
        VantaPort_Halt();  // does not return: the run ends
        return;
    case Action::Jump:
        if (options_.run_onchip_stub && x(0) == VANTA_JUMP_ONCHIP_STUB && x(1) >= sim::kOnChipRamBase &&
            x(1) + VANTA_SUSPEND_STUB_SIZE <= uint64_t{sim::kOnChipRamBase} + sim::kOnChipRamSize) {
            // The copy in on-chip RAM runs as it would on the chip; the models end the run.
            scan_range(x(1), VANTA_SUSPEND_STUB_SIZE);
            resume_at(x(1));
            return;
        }
        VantaPort_Jump(static_cast<VANTA_JUMP_e>(x(0) & 0xffffffffu), x(1));  // does not return
        return;
    case Action::Returned: {
        sim::RunEnd end;  // main returned: the record of a body that returns, no observers
        end.kind = "return";
        stop(end);
        return;
    }
    }
}

void Core::system_register(uint64_t pc, uint32_t word, bool read)
{
    uint32_t e = system_encoding(word);
    unsigned rt = word & 31;
    if (level() < min_level(e)) {
        undefined(pc, "system register of a higher exception level");
    }
    VANTA_SYSREG_e reg = VANTA_NUM_SYSREG;
    bool port = port_register(e, &reg);
    if (read) {
        uint64_t value;
        if (port) {
            value = VantaPort_ReadSysReg(reg);
        } else {
            auto it = shadow_.find(e);
            value = it == shadow_.end() ? 0 : it->second;
        }
        if (rt != 31) {
            set_x(rt, value);
        }
        return;
    }
    uint64_t value = rt == 31 ? 0 : x(rt);
    if (port) {
        VantaPort_WriteSysReg(reg, value);
        if (is_translation_register(reg)) {
            translation_changed();
        }
        return;
    }
    shadow_[e] = value;
    sim::CpuState& cpu = sim::cpu();
    if (cpu.record_ops) {
        cpu.ops.push_back(sim::CpuOp{sim::CpuOp::SysRegWrite, kShadowOp | e, value});
    }
}

void Core::system_operation(uint64_t pc, uint32_t word)
{
    uint32_t e = system_encoding(word);
    unsigned rt = word & 31;
    if (level() < min_level(e)) {
        undefined(pc, "system operation of a higher exception level");
    }
    uint64_t arg = rt == 31 ? 0 : x(rt);
    if (e == kDcZva) {
        zero_block(pc, arg);  // a store of zeros, not cache maintenance
        return;
    }
    for (const CacheOpCode& c : kCacheOps) {
        if (c.encoding == e) {
            VantaPort_CacheOp(c.op, arg);
            if (is_tlb_invalidation(e)) {
                translation_changed();
            }
            return;
        }
    }
    sim::CpuState& cpu = sim::cpu();
    if (cpu.record_ops) {
        cpu.ops.push_back(sim::CpuOp{sim::CpuOp::Cache, kShadowOp | e, arg});
    }
    if (is_tlb_invalidation(e)) {
        translation_changed();  // another TLB invalidation
    }
}

// DC ZVA: the aligned block holding addr becomes zeros; it must lie in RAM.
void Core::zero_block(uint64_t pc, uint64_t addr)
{
    static const uint8_t kZeros[kZvaBlock] = {};
    uint64_t block = addr & ~(kZvaBlock - 1);
    bool ram =
        block + kZvaBlock <= sim::kDramSize ||
        (block >= sim::kWindowVirt && block + kZvaBlock <= uint64_t{sim::kWindowVirt} + sim::kWindowSize) ||
        (block >= sim::kOnChipRamBase && block + kZvaBlock <= uint64_t{sim::kOnChipRamBase} + sim::kOnChipRamSize);
    if (!ram || uc_mem_write(uc_, block, kZeros, kZvaBlock) != UC_ERR_OK) {
        sim::model_error("DC ZVA of " + hex(block) + " outside RAM " + where(pc));
    }
}

void Core::pstate_immediate(uint32_t word)
{
    uint32_t op1 = (word >> 16) & 7;
    uint32_t op2 = (word >> 5) & 7;
    uint32_t imm = (word >> 8) & 0xf;
    if (op1 == 3 && op2 == 6) {  // DAIFSet
        if (imm == 3) {
            VantaPort_MaskInterrupts();
        } else {
            sim::cpu().sysreg[VANTA_SYSREG_DAIF] |= imm << 6;
        }
    } else if (op1 == 3 && op2 == 7) {  // DAIFClr
        sim::cpu().sysreg[VANTA_SYSREG_DAIF] &= ~static_cast<uint64_t>(imm << 6);
    } else {
        shadow_[kShadowOp | (op1 << 3) | op2] = imm;  // SPSel and the like: one stack pointer here
    }
}

}  // namespace chip
