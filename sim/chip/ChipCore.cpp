// The chip runner's core: Unicorn executes the image at EL1 with its MMU off; everything the
// emulator cannot give the firmware as the chip does is served here from per-address hooks,
// found by scanning the image's code for system instructions and by the seams' ELF symbols.
#include "ChipCore.h"

#include <unicorn/unicorn.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "ChipMmu.h"
#include "Sim.h"
#include "VantaPort.h"

namespace chip {

namespace {

constexpr uint64_t kPage = 0x1000;
constexpr uint64_t kNeverReached = 0xfffffffffffffffcull;
constexpr uint64_t kMaxIdleWaits = 1000000;
constexpr uint64_t kOnChipStubSize = 512;  // the copy window of code run from on-chip RAM        // the emulator's exception number of SVC
constexpr uint32_t kShadowOp = 0x10000;  // CPU-record "what" of registers and operations
                                         // without a port number: 0x10000 | encoding

std::string hex(uint64_t v)
{
    char text[24];
    snprintf(text, sizeof(text), "0x%llx", static_cast<unsigned long long>(v));
    return text;
}

// System register and system instruction encoding: op0:op1:CRn:CRm:op2 in 16 bits.
constexpr uint32_t enc(uint32_t op0, uint32_t op1, uint32_t crn, uint32_t crm, uint32_t op2)
{
    return (op0 << 14) | (op1 << 11) | (crn << 7) | (crm << 3) | op2;
}

struct PortReg {
    uint32_t encoding;
    VANTA_SYSREG_e reg;
};

const PortReg kPortRegs[] = {
    {enc(3, 0, 1, 0, 0), VANTA_SYSREG_SCTLR_EL1},   {enc(3, 4, 1, 0, 0), VANTA_SYSREG_SCTLR_EL2},
    {enc(3, 6, 1, 0, 0), VANTA_SYSREG_SCTLR_EL3},   {enc(3, 0, 2, 0, 2), VANTA_SYSREG_TCR_EL1},
    {enc(3, 4, 2, 0, 2), VANTA_SYSREG_TCR_EL2},     {enc(3, 6, 2, 0, 2), VANTA_SYSREG_TCR_EL3},
    {enc(3, 0, 2, 0, 0), VANTA_SYSREG_TTBR0_EL1},   {enc(3, 4, 2, 0, 0), VANTA_SYSREG_TTBR0_EL2},
    {enc(3, 6, 2, 0, 0), VANTA_SYSREG_TTBR0_EL3},   {enc(3, 0, 10, 2, 0), VANTA_SYSREG_MAIR_EL1},
    {enc(3, 4, 10, 2, 0), VANTA_SYSREG_MAIR_EL2},   {enc(3, 6, 10, 2, 0), VANTA_SYSREG_MAIR_EL3},
    {enc(3, 0, 12, 0, 0), VANTA_SYSREG_VBAR_EL1},   {enc(3, 4, 12, 0, 0), VANTA_SYSREG_VBAR_EL2},
    {enc(3, 6, 12, 0, 0), VANTA_SYSREG_VBAR_EL3},   {enc(3, 1, 15, 2, 1), VANTA_SYSREG_CPUECTLR_EL1},
    {enc(3, 1, 15, 2, 0), VANTA_SYSREG_CPUACTLR_EL1}, {enc(3, 0, 0, 0, 5), VANTA_SYSREG_MPIDR_EL1},
    {enc(3, 1, 0, 0, 1), VANTA_SYSREG_CLIDR_EL1},   {enc(3, 1, 0, 0, 0), VANTA_SYSREG_CCSIDR_EL1},
    {enc(3, 2, 0, 0, 0), VANTA_SYSREG_CSSELR_EL1},  {enc(3, 3, 0, 0, 1), VANTA_SYSREG_CTR_EL0},
    {enc(3, 3, 14, 0, 0), VANTA_SYSREG_CNTFRQ_EL0}, {enc(3, 3, 14, 0, 1), VANTA_SYSREG_CNTPCT_EL0},
    {enc(3, 3, 4, 2, 1), VANTA_SYSREG_DAIF},        {enc(3, 0, 4, 2, 2), VANTA_SYSREG_CURRENT_EL},
};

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
    VANTA_SYSREG_VBAR_EL1, VANTA_SYSREG_VBAR_EL2, VANTA_SYSREG_VBAR_EL3, VANTA_SYSREG_TTBR0_EL1,
    VANTA_SYSREG_TTBR0_EL2, VANTA_SYSREG_TTBR0_EL3,
};

struct CacheOpCode {
    uint32_t encoding;  // op0 = 1
    VANTA_CACHE_OP_e op;
};

const CacheOpCode kCacheOps[] = {
    {enc(1, 0, 7, 6, 2), VANTA_CACHE_DC_ISW},   {enc(1, 0, 7, 10, 2), VANTA_CACHE_DC_CSW},
    {enc(1, 0, 7, 14, 2), VANTA_CACHE_DC_CISW}, {enc(1, 0, 7, 6, 1), VANTA_CACHE_DC_IVAC},
    {enc(1, 3, 7, 10, 1), VANTA_CACHE_DC_CVAC}, {enc(1, 3, 7, 14, 1), VANTA_CACHE_DC_CIVAC},
    {enc(1, 0, 7, 5, 0), VANTA_CACHE_IC_IALLU}, {enc(1, 4, 8, 7, 4), VANTA_CACHE_TLBI_ALLE1},
    {enc(1, 4, 8, 7, 0), VANTA_CACHE_TLBI_ALLE2}, {enc(1, 6, 8, 7, 0), VANTA_CACHE_TLBI_ALLE3},
    {enc(1, 0, 8, 7, 0), VANTA_CACHE_TLBI_VMALLE1},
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

enum class Action {
    Mrs,
    Msr,
    Sys,
    MsrImmediate,
    Barrier,
    SendEvent,
    WaitForEvent,
    WaitForInterrupt,
    SpinLoop,
    Halt,
    Jump,
    Returned,  // the instruction after the reset code's call of main
};

struct Site {
    Action action;
    uint32_t word;
};

class Core;
Core* g_core = nullptr;

class Core {
public:
    Core(const Elf& elf, const CoreOptions& options) : elf_(elf), options_(options) {}
    ~Core()
    {
        if (uc_ != nullptr) {
            uc_close(uc_);
        }
        g_core = nullptr;
    }

    void run();

private:
    // ---- set-up
    void open();
    void map_memory();
    void map_registers();
    void scan_code();
    void scan_range(uint64_t begin, uint64_t size);
    void add_site(uint64_t addr, Action action);
    void poison();

    // ---- hooks
    static void on_block(uc_engine* uc, uint64_t addr, uint32_t size, void* user);
    static void on_site(uc_engine* uc, uint64_t addr, uint32_t size, void* user);
    static bool on_invalid(uc_engine* uc, uc_mem_type type, uint64_t addr, int size, int64_t value, void* user);
    static void on_interrupt(uc_engine* uc, uint32_t number, void* user);

    void serve(uint64_t pc, const Site& site);
    void system_register(uint64_t pc, uint32_t word, bool read);
    void system_operation(uint64_t pc, uint32_t word);
    void pstate_immediate(uint32_t word);
    void zero_block(uint64_t pc, uint64_t addr);
    std::string wrong_width(uint32_t addr, unsigned size, bool write);
    uint32_t instruction(uint64_t addr);
    uint32_t register_access(uint32_t base, uint64_t offset, unsigned size, bool write, uint64_t value);
    void translation_changed();
    void check_register_page(uint32_t addr);

    // ---- helpers
    uint64_t x(unsigned n);
    void set_x(unsigned n, uint64_t value);
    uint64_t pc();
    void resume_at(uint64_t addr);
    unsigned level() const;
    [[noreturn]] void undefined(uint64_t pc, const std::string& why);
    std::string where(uint64_t pc);
    void stop(const sim::RunEnd& end);
    bool mmu_on() const;
    TranslationRegs translation_regs() const;
    void check_translation(uint64_t va, uint64_t pa, PageUse use);

    const Elf& elf_;
    CoreOptions options_;
    uc_engine* uc_ = nullptr;
    std::unordered_map<uint64_t, Site> sites_;
    std::unordered_map<uint32_t, uint64_t> shadow_;  // system registers the port does not name
    std::unordered_set<uint32_t> register_pages_seen_;
    std::vector<uc_hook> hooks_;
    uint64_t block_ = 0;  // start and size of the block being executed
    uint32_t block_size_ = 0;
    std::unordered_map<uint64_t, unsigned> block_accesses_;  // load/store kinds of each block
    uint64_t instructions_ = 0;  // of the blocks entered (a block left early counts whole)
    uint64_t idle_waits_ = 0;  // WFE and WFI since the last register access
    uint64_t next_pc_ = 0;  // where the core goes on after the instruction being served
    bool stopped_ = false;
    sim::RunEnd end_;
    std::string fault_;  // filled by the invalid-access hook
};

void Core::open()
{
    uc_err err = uc_open(UC_ARCH_ARM64, UC_MODE_ARM, &uc_);
    if (err != UC_ERR_OK) {
        sim::model_error(std::string("cannot start the emulator: ") + uc_strerror(err));
    }
    // A Cortex-A53, the cluster's core.
    int model = UC_CPU_ARM64_A53;
    uc_ctl_set_cpu_model(uc_, model);
    g_core = this;
}

void Core::map_memory()
{
    // DRAM, then the window onto its first pages and the on-chip RAM: the same bytes the
    // model's DMA and devices see.
    uc_err err = uc_mem_map_ptr(uc_, 0, sim::kDramSize, UC_PROT_ALL, sim::dram());
    if (err == UC_ERR_OK) {
        uint64_t window = (sim::kWindowSize + kPage - 1) & ~(kPage - 1);
        err = uc_mem_map_ptr(uc_, sim::kWindowVirt, window, UC_PROT_ALL, sim::dram());
    }
    if (err == UC_ERR_OK) {
        err = uc_mem_map_ptr(uc_, sim::kOnChipRamBase, sim::kOnChipRamSize, UC_PROT_ALL, sim::onchip_ram());
    }
    if (err != UC_ERR_OK) {
        sim::model_error(std::string("cannot map model memory: ") + uc_strerror(err));
    }
    hooks_.emplace_back();
    uc_hook_add(uc_, &hooks_.back(), UC_HOOK_MEM_INVALID, reinterpret_cast<void*>(on_invalid), this, 1, 0);
    hooks_.emplace_back();
    uc_hook_add(uc_, &hooks_.back(), UC_HOOK_BLOCK, reinterpret_cast<void*>(on_block), this, 1, 0);
    hooks_.emplace_back();
    uc_hook_add(uc_, &hooks_.back(), UC_HOOK_INTR, reinterpret_cast<void*>(on_interrupt), this, 1, 0);
}

// The register windows of the firmware's own device map (its long-descriptor regions).
void Core::map_registers()
{
    uint64_t map = elf_.symbol("_VantaMmuMmioMap");
    if (map == 0) {
        sim::model_error("the image has no device map (_VantaMmuMmioMap)");
    }
    struct Region {
        uint64_t virt;
        uint64_t phys;
        uint32_t size;
        uint32_t attr;
    };
    for (unsigned i = 0; i < 10; i++) {
        Region r;
        memcpy(&r, sim::host_ptr(static_cast<uint32_t>(map + i * sizeof(Region)), sizeof(Region)), sizeof(Region));
        if ((r.attr & 7) > 2 || r.size == 0) {
            continue;  // short-descriptor duplicates of the same windows
        }
        uc_err err = uc_mmio_map(
            uc_, r.virt, (r.size + kPage - 1) & ~(kPage - 1),
            [](uc_engine*, uint64_t offset, unsigned size, void* base) -> uint64_t {
                return g_core->register_access(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(base)), offset,
                                               size, false, 0);
            },
            reinterpret_cast<void*>(static_cast<uintptr_t>(r.phys)),
            [](uc_engine*, uint64_t offset, unsigned size, uint64_t value, void* base) {
                g_core->register_access(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(base)), offset, size,
                                        true, value);
            },
            reinterpret_cast<void*>(static_cast<uintptr_t>(r.phys)));
        if (err != UC_ERR_OK) {
            sim::model_error("cannot map the register window at " + hex(r.virt) + ": " + uc_strerror(err));
        }
    }
}

// The runner serves the instruction at addr in its place: a code hook on that one address, so
// the emulator stops only where the runner has work, at no cost to the instructions around it.
// The image's bytes stay as they are, so data reads of code see the image's words.
void Core::add_site(uint64_t addr, Action action)
{
    auto it = sites_.find(addr);
    if (it != sites_.end()) {
        it->second.action = action;  // a seam wins
        return;
    }
    uint32_t word;
    memcpy(&word, sim::host_ptr(static_cast<uint32_t>(addr), 4), 4);
    sites_[addr] = Site{action, word};
    hooks_.emplace_back();
    uc_hook_add(uc_, &hooks_.back(), UC_HOOK_CODE, reinterpret_cast<void*>(on_site), this, addr, addr);
    uc_ctl_remove_cache(uc_, addr, addr + 4);  // code already translated there gets the hook
}

bool is_native_register(uint32_t word)
{
    uint32_t e = (word >> 5) & 0xffff;
    for (uint32_t n : kNativeRegs) {
        if (n == e) {
            return true;
        }
    }
    return false;
}

// Every instruction in [addr, addr + size) the runner serves becomes a site.
void Core::scan_range(uint64_t begin, uint64_t size)
{
    for (uint64_t addr = begin; addr + 4 <= begin + size; addr += 4) {
        uint32_t w;
        memcpy(&w, sim::host_ptr(static_cast<uint32_t>(addr), 4), 4);
        if ((w & 0xfff00000u) == 0xd5300000u && !is_native_register(w)) {
            add_site(addr, Action::Mrs);
        } else if ((w & 0xfff00000u) == 0xd5100000u && !is_native_register(w)) {
            add_site(addr, Action::Msr);
        } else if ((w & 0xffd80000u) == 0xd5080000u) {
            add_site(addr, Action::Sys);  // SYS and SYSL
        } else if ((w & 0xfff8f01fu) == 0xd500401fu) {
            add_site(addr, Action::MsrImmediate);
        } else if (w == 0xd5033f9fu || w == 0xd5033fbfu || w == 0xd5033fdfu) {
            add_site(addr, Action::Barrier);
        } else if (w == 0xd503209fu) {
            add_site(addr, Action::SendEvent);
        } else if (w == 0xd503205fu) {
            add_site(addr, Action::WaitForEvent);
        } else if (w == 0xd503207fu) {
            add_site(addr, Action::WaitForInterrupt);
        }
    }
}

void Core::scan_code()
{
    for (const CodeRange& r : elf_.code()) {
        scan_range(r.addr, r.size);
    }
    const struct {
        const char* name;
        Action action;
    } seams[] = {{"VantaPort_SpinLoop", Action::SpinLoop}, {"VantaPort_Halt", Action::Halt},
                 {"VantaPort_Jump", Action::Jump}};
    for (const auto& seam : seams) {
        uint64_t addr = elf_.symbol(seam.name);
        if (addr == 0) {
            sim::model_error(std::string("the image has no ") + seam.name);
        }
        add_site(addr, seam.action);
    }
    // Where the reset code's call of main returns to, the run ends as a returning main does.
    uint64_t main = elf_.symbol(options_.main_symbol);
    if (main == 0) {
        sim::model_error("the image has no " + options_.main_symbol);
    }
    for (const CodeRange& r : elf_.code()) {
        for (uint64_t addr = r.addr; addr + 8 <= r.addr + r.size; addr += 4) {
            uint32_t w;
            memcpy(&w, sim::host_ptr(static_cast<uint32_t>(addr), 4), 4);
            int64_t offset = static_cast<int64_t>(static_cast<uint64_t>(w & 0x03ffffffu) << 38) >> 36;
            if ((w & 0xfc000000u) == 0x94000000u && addr + offset == main) {
                add_site(addr + 4, Action::Returned);
            }
        }
    }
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

// ---- hooks ----------------------------------------------------------------------------------

// The block being executed: the emulator names only its start, and only here.
void Core::on_block(uc_engine*, uint64_t addr, uint32_t size, void* user)
{
    Core* core = static_cast<Core*>(user);
    core->block_ = addr;
    core->block_size_ = size;
    core->instructions_ += size / 4;
}

bool Core::on_invalid([[maybe_unused]] uc_engine* uc, uc_mem_type type, uint64_t addr, int size,
                      [[maybe_unused]] int64_t value, void* user)
{
    Core* core = static_cast<Core*>(user);
    const char* what = "access";
    switch (type) {
    case UC_MEM_READ_UNMAPPED: what = "read of unmapped"; break;
    case UC_MEM_WRITE_UNMAPPED: what = "write to unmapped"; break;
    case UC_MEM_FETCH_UNMAPPED: what = "instruction fetch from unmapped"; break;
    case UC_MEM_WRITE_PROT: what = "write to protected"; break;
    case UC_MEM_READ_PROT: what = "read of protected"; break;
    case UC_MEM_FETCH_PROT: what = "fetch from protected"; break;
    default: break;
    }
    core->fault_ = std::string(what) + " address " + hex(addr) + " (" + std::to_string(size) + " bytes)";
    return false;
}

// A served instruction: the runner does its work and the core goes on after it (or where the
// work sends it); the instruction itself never executes.
void Core::on_site(uc_engine* uc, uint64_t addr, uint32_t, void* user)
{
    Core* core = static_cast<Core*>(user);
    if (core->stopped_) {
        uc_emu_stop(uc);
        return;
    }
    auto it = core->sites_.find(addr);
    if (it == core->sites_.end()) {
        return;
    }
    core->next_pc_ = addr + 4;
    try {
        core->serve(addr, it->second);
    } catch (sim::RunEndException& e) {
        core->stop(e.end);
    }
    // Not once the run has ended: a new PC would make the emulator resume.
    if (!core->stopped_) {
        uc_reg_write(uc, UC_ARM64_REG_PC, &core->next_pc_);
    }
}

void Core::on_interrupt(uc_engine* uc, uint32_t number, void* user)
{
    Core* core = static_cast<Core*>(user);
    if (core->stopped_) {
        uc_emu_stop(uc);
        return;
    }
    static const char* const kKinds[] = {"", "undefined instruction", "supervisor call", "prefetch abort",
                                         "data abort", "interrupt", "fast interrupt", "breakpoint"};
    std::string kind = number < 8 ? kKinds[number] : "exception " + std::to_string(number);
    uint64_t pc = core->pc();  // the emulator does not take the exception: PC is the instruction's
    sim::RunEnd end;
    end.kind = "model-error";
    end.exit_status = sim::kExitModelError;
    end.detail = "CPU exception (" + kind + ") " + core->where(pc);
    core->stop(end);
}

void Core::stop(const sim::RunEnd& end)
{
    if (!stopped_) {
        stopped_ = true;
        end_ = end;
    }
    uc_emu_stop(uc_);
}

// ---- serving the trapped instructions -----------------------------------------------------

void Core::serve(uint64_t pc, const Site& site)
{
    switch (site.action) {
    case Action::Mrs: system_register(pc, site.word, true); break;
    case Action::Msr: system_register(pc, site.word, false); break;
    case Action::Sys: system_operation(pc, site.word); break;
    case Action::MsrImmediate: pstate_immediate(site.word); break;
    case Action::Barrier:
        VantaPort_Barrier(site.word == 0xd5033f9fu   ? VANTA_BARRIER_DSB_SY
                          : site.word == 0xd5033fbfu ? VANTA_BARRIER_DMB_SY
                                                     : VANTA_BARRIER_ISB);
        break;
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
    case Action::Halt: VantaPort_Halt();
    case Action::Jump:
        if (options_.run_onchip_stub && x(0) == VANTA_JUMP_ONCHIP_STUB && x(1) >= sim::kOnChipRamBase &&
            x(1) + kOnChipStubSize <= uint64_t{sim::kOnChipRamBase} + sim::kOnChipRamSize) {
            // The copy in on-chip RAM runs as it would on the chip; the models end the run.
            scan_range(x(1), kOnChipStubSize);
            resume_at(x(1));
            return;
        }
        VantaPort_Jump(static_cast<VANTA_JUMP_e>(x(0) & 0xffffffffu), x(1));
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
    uint32_t e = (word >> 5) & 0xffff;
    unsigned rt = word & 31;
    if (level() < min_level(e)) {
        undefined(pc, "system register of a higher exception level");
    }
    const PortReg* port = nullptr;
    for (const PortReg& p : kPortRegs) {
        if (p.encoding == e) {
            port = &p;
        }
    }
    if (read) {
        uint64_t value;
        if (port != nullptr) {
            value = VantaPort_ReadSysReg(port->reg);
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
    if (port != nullptr) {
        VantaPort_WriteSysReg(port->reg, value);
        translation_changed();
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
    uint32_t e = (word >> 5) & 0xffff;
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
            if (((e >> 7) & 0xf) == 8) {
                translation_changed();
            }
            return;
        }
    }
    sim::CpuState& cpu = sim::cpu();
    if (cpu.record_ops) {
        cpu.ops.push_back(sim::CpuOp{sim::CpuOp::Cache, kShadowOp | e, arg});
    }
    if (((e >> 7) & 0xf) == 8) {
        translation_changed();  // another TLB invalidation
    }
}

// DC ZVA: the aligned block holding addr becomes zeros; it must lie in RAM.
void Core::zero_block(uint64_t pc, uint64_t addr)
{
    static const uint8_t kZeros[kZvaBlock] = {};
    uint64_t block = addr & ~(kZvaBlock - 1);
    bool ram = block + kZvaBlock <= sim::kDramSize ||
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

// A load or store instruction: its width in bytes (each element's for a pair) and direction.
struct Access {
    unsigned width = 0;  // 0: not a load or store the check knows
    bool load = false;
    bool pair = false;
};

Access decode_access(uint32_t w)
{
    Access a;
    bool simd = (w >> 26) & 1;
    unsigned size = w >> 30;
    unsigned opc = (w >> 22) & 3;
    if ((w & 0x3b000000u) == 0x39000000u || (w & 0x3b200000u) == 0x38000000u || (w & 0x3b200c00u) == 0x38200800u) {
        a.width = simd && (opc & 2) ? 16 : 1u << size;
        a.load = simd ? (opc & 1) != 0 : opc != 0;
    } else if ((w & 0x3a000000u) == 0x28000000u) {
        a.width = simd ? 4u << size : (size == 0 ? 4 : 8);
        a.load = (w >> 22) & 1;
        a.pair = true;
    } else if ((w & 0x3f000000u) == 0x08000000u) {
        a.width = 1u << size;
        a.load = (w >> 22) & 1;
    }
    return a;
}

// The emulator hands a register window accesses of 1, 2 and 4 bytes as they are and splits
// wider ones into 32-bit halves; the block being executed tells the rest. A narrow access is
// named by the block's first load or store of that width; a 32-bit access is refused when the
// block's loads (or stores) are all wider or paired, so it can only be half of one. Returns ""
// when the access may be right, else the fault with its instruction.
std::string Core::wrong_width(uint32_t addr, unsigned size, bool write)
{
    // What the block's loads and stores are, decoded once per block.
    enum { kPlainLoad = 1, kWideLoad = 2, kPlainStore = 4, kWideStore = 8 };
    auto known = block_accesses_.find(block_);
    if (known == block_accesses_.end()) {
        unsigned kinds = 0;
        for (uint64_t at = block_; at < block_ + block_size_; at += 4) {
            Access a = decode_access(instruction(at));
            if (a.width != 0) {
                bool plain = a.width == 4 && !a.pair;
                kinds |= a.load ? (plain ? kPlainLoad : kWideLoad) : (plain ? kPlainStore : kWideStore);
            }
        }
        known = block_accesses_.emplace(block_, kinds).first;
    }
    unsigned kinds = known->second;
    bool plain = (kinds & (write ? kPlainStore : kPlainLoad)) != 0;
    bool wide = (kinds & (write ? kWideStore : kWideLoad)) != 0;
    bool narrow = size != 4 || (addr & 3) != 0;
    if (!narrow && (plain || !wide)) {
        return "";
    }
    // Name the instruction: the block's first of that width (narrow) or its wide one.
    uint64_t culprit = block_;
    for (uint64_t at = block_; at < block_ + block_size_; at += 4) {
        Access a = decode_access(instruction(at));
        if (a.width != 0 && a.load == !write &&
            (narrow ? a.width == size && !a.pair : (a.width > 4 || a.pair))) {
            culprit = at;
            break;
        }
    }
    std::string what = write ? "write to " : "read of ";
    if (narrow) {
        return std::to_string(size) + "-byte register " + what + hex(addr) + " " + where(culprit);
    }
    return "wider than 32-bit register " + what + hex(addr) + " " + where(culprit);
}

// The instruction at addr (the runner's hooks leave the image's bytes as they are).
uint32_t Core::instruction(uint64_t addr)
{
    uint32_t w = 0;
    uc_mem_read(uc_, addr, &w, 4);
    return w;
}

uint32_t Core::register_access(uint32_t base, uint64_t offset, unsigned size, bool write, uint64_t value)
{
    if (stopped_) {
        return 0;
    }
    uint32_t addr = base + static_cast<uint32_t>(offset);
    idle_waits_ = 0;
    try {
        std::string width = wrong_width(addr, size, write);
        if (!width.empty()) {
            sim::model_error(width + " (registers take aligned 32-bit accesses)");
        }
        if (register_pages_seen_.insert(addr >> 12).second) {
            check_register_page(addr);
        }
        if (write) {
            VantaPort_RegWrite32(addr, static_cast<UINT32>(value));
            return 0;
        }
        return VantaPort_RegRead32(addr);
    } catch (sim::RunEndException& e) {
        stop(e.end);
        return 0;
    }
}

// ---- translation checks ---------------------------------------------------------------------

bool Core::mmu_on() const
{
    static const VANTA_SYSREG_e kSctlr[4] = {VANTA_SYSREG_SCTLR_EL1, VANTA_SYSREG_SCTLR_EL1, VANTA_SYSREG_SCTLR_EL2,
                                              VANTA_SYSREG_SCTLR_EL3};
    return (sim::cpu().sysreg[kSctlr[level()]] & 1) != 0;
}

TranslationRegs Core::translation_regs() const
{
    const uint64_t* r = sim::cpu().sysreg;
    unsigned el = level() == 0 ? 1 : level();
    TranslationRegs t;
    t.ttbr0 = r[VANTA_SYSREG_TTBR0_EL1 + el - 1];
    t.tcr = r[VANTA_SYSREG_TCR_EL1 + el - 1] & 0xffffffffu;
    t.mair = r[VANTA_SYSREG_MAIR_EL1 + el - 1];
    return t;
}

bool read_phys64(uint64_t addr, uint64_t* value)
{
    if (addr + 8 > sim::kDramSize) {
        return false;
    }
    memcpy(value, sim::host_ptr(static_cast<uint32_t>(addr), 8), 8);
    return true;
}

void Core::check_translation(uint64_t va, uint64_t pa, PageUse use)
{
    std::string problem = check_page(va, pa, use, translation_regs(), read_phys64);
    if (!problem.empty()) {
        sim::model_error("translation tables: " + problem + ", used in the block " + where(block_));
    }
}

void Core::check_register_page(uint32_t addr)
{
    if (mmu_on()) {
        check_translation(addr, addr, PageUse::Registers);
    }
}

// With the MMU on, every page the image occupies, the DRAM window and every register page
// used so far must be mapped as the chip needs them.
void Core::translation_changed()
{
    if (!mmu_on()) {
        return;
    }
    for (const Segment& s : elf_.segments()) {
        for (uint64_t page = s.addr & ~(kPage - 1); page < s.addr + s.mem_size; page += kPage) {
            check_translation(page, page, s.exec ? PageUse::Code : PageUse::Ram);
        }
    }
    for (uint64_t off = 0; off < sim::kWindowSize; off += kPage) {
        check_translation(sim::kWindowVirt + off, off, PageUse::Ram);
    }
    for (uint32_t page : register_pages_seen_) {
        check_translation(uint64_t{page} << 12, uint64_t{page} << 12, PageUse::Registers);
    }
}

// ---- helpers --------------------------------------------------------------------------------

int x_register(unsigned n)
{
    return n == 30 ? UC_ARM64_REG_X30 : (n == 29 ? UC_ARM64_REG_X29 : static_cast<int>(UC_ARM64_REG_X0 + n));
}

uint64_t Core::x(unsigned n)
{
    uint64_t v = 0;
    uc_reg_read(uc_, x_register(n), &v);
    return v;
}

void Core::set_x(unsigned n, uint64_t value)
{
    uc_reg_write(uc_, x_register(n), &value);
}

uint64_t Core::pc()
{
    uint64_t v = 0;
    uc_reg_read(uc_, UC_ARM64_REG_PC, &v);
    return v;
}

void Core::resume_at(uint64_t addr)
{
    next_pc_ = addr;
}

unsigned Core::level() const
{
    return static_cast<unsigned>((sim::cpu().sysreg[VANTA_SYSREG_CURRENT_EL] >> 2) & 3);
}

std::string Core::where(uint64_t at)
{
    uint32_t word = 0;
    bool have = uc_mem_read(uc_, at, &word, 4) == UC_ERR_OK;
    word = instruction(at);
    return "at PC " + hex(at) + " (" + elf_.describe(at) + "), instruction " + (have ? hex(word) : "unreadable");
}

void Core::undefined(uint64_t at, const std::string& why)
{
    sim::model_error("undefined instruction at EL" + std::to_string(level()) + ": " + why + " " + where(at));
}

void Core::run()
{
    open();
    map_memory();
    map_registers();
    scan_code();
    poison();
    auto started = std::chrono::steady_clock::now();
    uc_err err = uc_emu_start(uc_, elf_.entry(), kNeverReached, 0, 0);
    if (options_.stats) {
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        fprintf(stderr, "chip: %llu instructions in %.3f s, %.1f M instructions/s\n",
                static_cast<unsigned long long>(instructions_), seconds,
                seconds > 0 ? static_cast<double>(instructions_) / seconds / 1e6 : 0.0);
    }
    if (stopped_) {
        throw sim::RunEndException{end_};  // raised here, outside the emulator's frames
    }
    uint64_t at = pc();
    if (err != UC_ERR_OK) {
        sim::model_error("CPU " + (fault_.empty() ? std::string(uc_strerror(err)) : fault_) + " " + where(at));
    }
    sim::model_error("the emulator stopped without a run end " + where(at));
}

}  // namespace

void load_segments(const Elf& elf)
{
    for (const Segment& s : elf.segments()) {
        if (s.file_size != 0) {
            memcpy(sim::host_ptr(static_cast<uint32_t>(s.addr), static_cast<uint32_t>(s.file_size)), s.bytes.data(),
                   s.file_size);
        }
    }
}

void run_core(const Elf& elf, const CoreOptions& options)
{
    Core core(elf, options);
    core.run();
}

}  // namespace chip
