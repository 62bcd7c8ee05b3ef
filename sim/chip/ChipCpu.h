// The chip runner's core as one record shared by the files of its concerns: set-up and the
// emulator's hooks (ChipCore.cpp), the scan for the instructions the runner serves
// (ChipScan.cpp), serving system instructions (ChipSysInstr.cpp), the bridge from the register
// windows to the model bus with its access-width check (ChipBus.cpp) and the checks of the
// firmware's translation tables (ChipTranslation.cpp). Internal to sim/chip.
#ifndef VANTA_SIM_CHIP_CPU_H
#define VANTA_SIM_CHIP_CPU_H

#include <unicorn/unicorn.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "ChipCore.h"
#include "ChipMmu.h"
#include "Sim.h"

namespace chip {

constexpr uint64_t kPage = 0x1000;
constexpr uint32_t kShadowOp = 0x10000;  // CPU-record "what" of registers and operations
                                         // without a port number: 0x10000 | encoding

inline std::string hex(uint64_t v)
{
    char text[24];
    snprintf(text, sizeof(text), "0x%llx", static_cast<unsigned long long>(v));
    return text;
}

// What the runner does at an instruction it serves.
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
    uint32_t word;  // the instruction
    bool native;    // the emulator runs it after the runner served it (runs_natively)
};

// The served instruction classes of a word; false for any other word.
bool served_action(uint32_t word, Action* action);

// True for an instruction that the emulator, at the EL1 it really runs at, executes as a no-op:
// barriers, and data and instruction cache maintenance (not DC ZVA, which stores). Its only
// effect here is its line in the CPU record: the runner serves it (records it and lets it run,
// with no exit from the emulator's loop) when the record is kept, and else leaves it to the
// emulator, since a run's cache loops are millions of them.
bool runs_natively(Action action, uint32_t word);

class Core {
public:
    Core(const Elf& elf, const CoreOptions& options) : elf_(elf), options_(options) {}
    ~Core();

    void run();

private:
    // ---- set-up and hooks (ChipCore.cpp)
    void open();
    void map_memory();
    static void on_block(uc_engine* uc, uint64_t addr, uint32_t size, void* user);
    static void on_site(uc_engine* uc, uint64_t addr, uint32_t size, void* user);
    static bool on_invalid(uc_engine* uc, uc_mem_type type, uint64_t addr, int size, int64_t value, void* user);
    static void on_interrupt(uc_engine* uc, uint32_t number, void* user);
    uint64_t x(unsigned n);
    void set_x(unsigned n, uint64_t value);
    uint64_t pc();
    void resume_at(uint64_t addr);
    unsigned level() const;
    [[noreturn]] void undefined(uint64_t pc, const std::string& why);
    std::string where(uint64_t pc);
    void stop(const sim::RunEnd& end);

    // ---- the scan (ChipScan.cpp)
    void scan_code();
    void scan_range(uint64_t begin, uint64_t size);
    void add_site(uint64_t addr, Action action);

    // ---- system instructions (ChipSysInstr.cpp)
    void poison();
    void serve(uint64_t pc, const Site& site);
    void system_register(uint64_t pc, uint32_t word, bool read);
    void system_operation(uint64_t pc, uint32_t word);
    void pstate_immediate(uint32_t word);
    void zero_block(uint64_t pc, uint64_t addr);

    // ---- the bus bridge (ChipBus.cpp)
    void map_registers();
    std::string wrong_width(uint32_t addr, unsigned size, bool write);
    uint32_t instruction(uint64_t addr);
    uint32_t register_access(uint32_t base, uint64_t offset, unsigned size, bool write, uint64_t value);

    // ---- translation checks (ChipTranslation.cpp)
    bool mmu_on() const;
    TranslationRegs translation_regs() const;
    void check_translation(uint64_t va, uint64_t pa, PageUse use);
    void check_register_page(uint32_t addr);
    void translation_changed();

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
    uint64_t instructions_ = 0;                              // of the blocks entered (a block left early counts whole)
    uint64_t idle_waits_ = 0;                                // WFE and WFI since the last register access
    uint64_t next_pc_ = 0;  // where the core goes on after the instruction being served
    bool stopped_ = false;
    sim::RunEnd end_;
    std::string fault_;  // filled by the invalid-access hook
};

// The core being run: the register windows' callbacks reach it through this.
extern Core* g_core;

}  // namespace chip

#endif
