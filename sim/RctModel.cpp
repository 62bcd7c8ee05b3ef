// Reset-clock-power block model.
#include "RctModel.h"

#include <map>
#include <vector>

#include "Sim.h"

namespace sim {
namespace rct {

namespace {

struct Hooks {
    std::map<uint32_t, std::vector<WriteHook>> writes;
    std::map<uint32_t, std::vector<ReadHook>> reads;
};

// A function-local static, because other models add hooks from their own static initialisers and
// the order of those between source files is not fixed. The first caller builds the maps.
Hooks& hooks()
{
    static Hooks h;
    return h;
}

uint32_t g_strap = 0;
uint32_t g_next_strap = 0;

class RctBlock : public RegisterFile {
public:
    RctBlock() : RegisterFile(kSize) {}

    // Hooks on one offset run in registration order, each given the result of the one before.
    // peek32 bypasses them, so a peek has none of their side effects, such as advancing the model
    // clock.
    uint32_t read32(uint32_t offset) override
    {
        uint32_t value = RegisterFile::read32(offset);
        auto it = hooks().reads.find(offset);
        if (it != hooks().reads.end()) {
            for (const ReadHook& h : it->second) {
                value = h(offset, value);
            }
        }
        return value;
    }

    uint32_t peek32(uint32_t offset) override { return RegisterFile::peek32(offset); }

    // Hooks run after the store, so get() inside a hook already gives the new value, and a hook
    // that throws to end the run leaves that value in place.
    void write32(uint32_t offset, uint32_t value) override
    {
        uint32_t old_value = RegisterFile::peek32(offset);
        RegisterFile::write32(offset, value);
        auto it = hooks().writes.find(offset);
        if (it != hooks().writes.end()) {
            for (const WriteHook& h : it->second) {
                h(offset, old_value, value);
            }
        }
    }
};

RctBlock* g_block = nullptr;

// Each reset builds a new block, while the hooks live outside it and stay. The comma expression
// gives the void on_reset call a value to initialise from.
const bool g_registered = (on_reset([] {
                               delete g_block;
                               g_block = new RctBlock();
                               g_strap = g_next_strap;
                               g_block->set(kRawSysConfig, g_strap);
                               g_block->set(kSysConfig, g_strap);
                               map_device(kBase, kSize, g_block);
                           }),
                           true);

}  // namespace

void on_write(uint32_t offset, WriteHook hook)
{
    hooks().writes[offset].push_back(std::move(hook));
}

void on_read(uint32_t offset, ReadHook hook)
{
    hooks().reads[offset].push_back(std::move(hook));
}

void set_strap(uint32_t raw_sys_config)
{
    g_next_strap = raw_sys_config;
}

uint32_t strap()
{
    return g_strap;
}

// Stores through set(), so no write hook runs and the PLL words do not count as soft-reset steps.
// For example, 32 gives 33 x 24 MHz = 792 MHz. A reset replaces the block, so these values must be
// applied after it.
void apply_bootstrap_clocks()
{
    // Control words: IntProg in bits 24-30, the multiplier being IntProg + 1.
    set(0x000u, 32u << 24);  // CorePllCtrl
    set(0x264u, 41u << 24);  // CortexPllCtrl
    set(0x0dcu, 43u << 24);  // DdrPllCtrl
    set(0x0e4u, 20u << 24);  // IdspPllCtrl
}

uint32_t get(uint32_t offset)
{
    // Must come before g_block is used: the pointer is null until the first reset hook has run.
    sim::device_at(kBase);
    return g_block->get(offset);
}

void set(uint32_t offset, uint32_t value)
{
    sim::device_at(kBase);
    g_block->set(offset, value);
}

}  // namespace rct
}  // namespace sim
