// The chip runner's core: Unicorn executes the image at EL1 with its MMU off; everything the
// emulator cannot give the firmware as the chip does is served from per-address hooks, found by
// scanning the image's code for system instructions and by the seams' ELF symbols. This file
// sets the emulator up, holds its hooks and runs the core.
#include <chrono>
#include <cstring>

#include "ChipCpu.h"

namespace chip {

namespace {

constexpr uint64_t kNeverReached = 0xfffffffffffffffcull;

int x_register(unsigned n)
{
    return n == 30 ? UC_ARM64_REG_X30 : (n == 29 ? UC_ARM64_REG_X29 : static_cast<int>(UC_ARM64_REG_X0 + n));
}

}  // namespace

Core* g_core = nullptr;

Core::~Core()
{
    if (uc_ != nullptr) {
        uc_close(uc_);
    }
    g_core = nullptr;
}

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
    // An operation the emulator performs as the no-op it is here runs on in place (no exit from
    // the emulator's loop); any other goes on where the runner says. Not once the run has
    // ended: a new PC would make the emulator resume.
    if (!core->stopped_ && !it->second.native) {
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
    static const char* const kKinds[] = {
        "",          "undefined instruction", "supervisor call", "prefetch abort", "data abort",
        "interrupt", "fast interrupt",        "breakpoint"};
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
// ---- helpers --------------------------------------------------------------------------------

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
