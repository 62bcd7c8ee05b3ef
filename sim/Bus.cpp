// The model's register bus: 4 KiB pages of the 32-bit address space dispatched to device
// models, plain storage where no model sits, the access log and the poll guard.
#include <unordered_map>

#include "Sim.h"
#include "SimInternal.h"

namespace sim {

namespace {

constexpr uint32_t kPageShift = 12;
constexpr uint32_t kNumPages = 1u << (32 - kPageShift);

// Whole state of the bus. pages and device_base run in parallel with one entry for each 4 KiB page
// (1 << 20 of them), so a lookup is a plain index; device_base counts only where pages holds a
// device.
struct Bus {
    std::vector<Device*> pages = std::vector<Device*>(kNumPages, nullptr);
    std::vector<uint32_t> device_base = std::vector<uint32_t>(kNumPages, 0);
    std::unordered_map<uint32_t, uint32_t> loose;  // registers of blocks without a model
    bool logging = false;
    std::vector<RegAccess> log;
    uint64_t guard_limit = 20000000;
    uint32_t last_read_addr = 0;
    uint32_t last_read_value = 0;
    uint64_t same_reads = 0;
};

Bus& bus()
{
    static Bus b;
    return b;
}

// An access through bus_read32 or bus_write32 costs model time whether logged or not, so a polling
// loop moves the clock forward.
void note_access(uint32_t addr, uint32_t value, bool write)
{
    Bus& b = bus();
    advance_ns(kRegAccessNs);
    if (b.logging) {
        b.log.push_back(RegAccess{addr, value, write});
    }
}

}  // namespace

RegisterFile::RegisterFile(uint32_t size) : regs_(size / 4, 0) {}

// The byte offset is rounded down to its word (0x123 gives word 0x48); at() throws
// std::out_of_range past the end of the block.
uint32_t RegisterFile::read32(uint32_t offset)
{
    return regs_.at(offset / 4);
}

void RegisterFile::write32(uint32_t offset, uint32_t value)
{
    regs_.at(offset / 4) = value;
}

void map_device(uint32_t base, uint32_t size, Device* device)
{
    ensure_initialised();
    Bus& b = bus();
    // The 64-bit counter lets a block end at the top of the address space: base 0xfffff000 with
    // size 0x1000 ends at 0x100000000, which in 32 bits would be 0 and map nothing.
    for (uint64_t a = base; a < static_cast<uint64_t>(base) + size; a += 1u << kPageShift) {
        b.pages[a >> kPageShift] = device;
        b.device_base[a >> kPageShift] = base;
    }
}

Device* device_at(uint32_t addr)
{
    ensure_initialised();
    return bus().pages[addr >> kPageShift];
}

// Drops the device pointers without deleting the devices. The poll guard's limit stays as it was
// set.
void bus_reset()
{
    Bus& b = bus();
    std::fill(b.pages.begin(), b.pages.end(), nullptr);
    b.loose.clear();
    b.logging = false;
    b.log.clear();
    b.same_reads = 0;
}

uint32_t bus_read32(uint32_t addr)
{
    ensure_initialised();
    Bus& b = bus();
    Device* d = b.pages[addr >> kPageShift];
    uint32_t value;
    if (d != nullptr) {
        value = d->read32(addr - b.device_base[addr >> kPageShift]);
    } else {
        auto it = b.loose.find(addr);
        value = (it == b.loose.end()) ? 0u : it->second;
    }
    note_access(addr, value, false);
    // Counts repeats of the same address and value: with a limit of 3, the fifth identical read in
    // a row trips the guard. The count is cleared before the error, so later polling starts
    // afresh.
    if (addr == b.last_read_addr && value == b.last_read_value) {
        if (++b.same_reads > b.guard_limit) {
            b.same_reads = 0;
            model_error("poll guard: register read never changes (a wait that cannot end)");
        }
    } else {
        b.last_read_addr = addr;
        b.last_read_value = value;
        b.same_reads = 0;
    }
    return value;
}

void bus_write32(uint32_t addr, uint32_t value)
{
    ensure_initialised();
    Bus& b = bus();
    b.same_reads = 0;
    note_access(addr, value, true);
    Device* d = b.pages[addr >> kPageShift];
    if (d != nullptr) {
        d->write32(addr - b.device_base[addr >> kPageShift], value);
    } else {
        b.loose[addr] = value;
    }
}

// Leaves no trace on the bus: no model time, no log entry, no step of the poll guard.
uint32_t peek32(uint32_t addr)
{
    ensure_initialised();
    Bus& b = bus();
    Device* d = b.pages[addr >> kPageShift];
    if (d != nullptr) {
        return d->peek32(addr - b.device_base[addr >> kPageShift]);
    }
    auto it = b.loose.find(addr);
    return (it == b.loose.end()) ? 0u : it->second;
}

void poke32(uint32_t addr, uint32_t value)
{
    ensure_initialised();
    Bus& b = bus();
    Device* d = b.pages[addr >> kPageShift];
    if (d != nullptr) {
        // The device gets its normal write32, so a poke can start a command; only the bus's clock
        // step, log and guard are bypassed.
        d->write32(addr - b.device_base[addr >> kPageShift], value);
    } else {
        b.loose[addr] = value;
    }
}

void set_logging(bool on)
{
    bus().logging = on;
}

const std::vector<RegAccess>& access_log()
{
    return bus().log;
}

void clear_log()
{
    bus().log.clear();
}

std::vector<uint32_t> writes_to(uint32_t addr)
{
    std::vector<uint32_t> values;
    for (const RegAccess& a : bus().log) {
        if (a.write && a.addr == addr) {
            values.push_back(a.value);
        }
    }
    return values;
}

void set_poll_guard_limit(uint64_t reads)
{
    bus().guard_limit = reads;
}

}  // namespace sim
