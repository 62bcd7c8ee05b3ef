// The scan: which instructions of the image the runner serves. Every system instruction of
// the code (the data words that `$d` mapping symbols mark are left alone), the seams found by
// symbol, and the return point of the reset code's call of main each get a site: a code hook on
// that one address.
#include <cstring>

#include "ChipCpu.h"
#include "ChipSysInstr.h"

namespace chip {

namespace {

// An instruction class: the bits that are fixed, and their values.
struct Opcode {
    uint32_t mask;
    uint32_t value;
    bool matches(uint32_t word) const { return (word & mask) == value; }
};

constexpr Opcode kMrs{0xfff00000u, 0xd5300000u};             // MRS Xt, <system register>
constexpr Opcode kMsrRegister{0xfff00000u, 0xd5100000u};     // MSR <system register>, Xt
constexpr Opcode kSysOperation{0xffd80000u, 0xd5080000u};    // SYS and SYSL (cache, TLB, AT)
constexpr Opcode kMsrImmediate{0xfff8f01fu, 0xd500401fu};    // MSR <PSTATE field>, #imm
constexpr Opcode kBranchWithLink{0xfc000000u, 0x94000000u};  // BL <label>
constexpr uint32_t kSev = 0xd503209fu;
constexpr uint32_t kWfe = 0xd503205fu;
constexpr uint32_t kWfi = 0xd503207fu;

uint32_t word_at(uint64_t addr)
{
    uint32_t w;
    memcpy(&w, sim::host_ptr(static_cast<uint32_t>(addr), 4), 4);
    return w;
}

// The target of a BL at addr.
uint64_t branch_target(uint64_t addr, uint32_t word)
{
    int64_t offset = static_cast<int64_t>(static_cast<uint64_t>(word & 0x03ffffffu) << 38) >> 36;
    return addr + static_cast<uint64_t>(offset);
}

}  // namespace

bool served_action(uint32_t word, Action* action)
{
    uint32_t encoding = system_encoding(word);
    VANTA_BARRIER_e barrier;
    if (kMrs.matches(word) && !is_native_register(encoding)) {
        *action = Action::Mrs;
    } else if (kMsrRegister.matches(word) && !is_native_register(encoding)) {
        *action = Action::Msr;
    } else if (kSysOperation.matches(word)) {
        *action = Action::Sys;
    } else if (kMsrImmediate.matches(word)) {
        *action = Action::MsrImmediate;
    } else if (barrier_of(word, &barrier)) {
        *action = Action::Barrier;
    } else if (word == kSev) {
        *action = Action::SendEvent;
    } else if (word == kWfe) {
        *action = Action::WaitForEvent;
    } else if (word == kWfi) {
        *action = Action::WaitForInterrupt;
    } else {
        return false;
    }
    return true;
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
    uint32_t word = word_at(addr);
    Site site{action, word, runs_natively(action, word)};
    sites_[addr] = site;
    if (site.native && !sim::cpu().record_ops) {
        return;  // nothing to record: the emulator's no-op is all there is to it
    }
    hooks_.emplace_back();
    uc_hook_add(uc_, &hooks_.back(), UC_HOOK_CODE, reinterpret_cast<void*>(on_site), this, addr, addr);
    uc_ctl_remove_cache(uc_, addr, addr + 4);  // code already translated there gets the hook
}

// Every instruction in [begin, begin + size) the runner serves becomes a site.
void Core::scan_range(uint64_t begin, uint64_t size)
{
    for (uint64_t addr = begin; addr + 4 <= begin + size; addr += 4) {
        Action action;
        if (served_action(word_at(addr), &action)) {
            add_site(addr, action);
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
    } seams[] = {
        {"VantaPort_SpinLoop", Action::SpinLoop}, {"VantaPort_Halt", Action::Halt}, {"VantaPort_Jump", Action::Jump}};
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
            uint32_t w = word_at(addr);
            if (kBranchWithLink.matches(w) && branch_target(addr, w) == main) {
                add_site(addr + 4, Action::Returned);
            }
        }
    }
}

}  // namespace chip
