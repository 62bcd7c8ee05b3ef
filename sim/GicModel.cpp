// Interrupt controller model: the distributor's set-enable and clear-enable registers are two
// write-one views of one enable state; everything else is plain storage.
#include "Sim.h"

namespace sim {

namespace {

constexpr uint32_t kDistBase = 0xf0041000u;
constexpr uint32_t kCpuIfBase = 0xf0042000u;
constexpr uint32_t kSetEnable = 0x100u;
constexpr uint32_t kClearEnable = 0x180u;
// 16 words of 32 bits hold the enable bits of 512 interrupts.
constexpr uint32_t kEnableWords = 16u;

class GicDistributor : public RegisterFile {
public:
    GicDistributor() : RegisterFile(0x1000) {}

    uint32_t read32(uint32_t offset) override
    {
        // Both views read the same word: 0x104 and 0x184 both give index 1, as the mask drops the
        // bits that tell them apart.
        if (is_enable(offset)) {
            return enabled_[(offset & 0x7fu) / 4];
        }
        return RegisterFile::read32(offset);
    }

    // Reading changes nothing here, so a peek can share it. Enable writes never reach the base
    // class's storage, so its own peek would miss them.
    uint32_t peek32(uint32_t offset) override { return read32(offset); }

    void write32(uint32_t offset, uint32_t value) override
    {
        if (offset >= kSetEnable && offset < kSetEnable + 4 * kEnableWords) {
            // Bits written as 0 keep their state, so one interrupt can be switched without reading
            // the others first.
            enabled_[(offset - kSetEnable) / 4] |= value;
        } else if (offset >= kClearEnable && offset < kClearEnable + 4 * kEnableWords) {
            enabled_[(offset - kClearEnable) / 4] &= ~value;
        } else {
            RegisterFile::write32(offset, value);
        }
    }

private:
    static bool is_enable(uint32_t offset)
    {
        // The range spans both views and the gap between them; bit 0x40 is set throughout 0x140 to
        // 0x17f, which leaves the gap out.
        return offset >= kSetEnable && offset < kClearEnable + 4 * kEnableWords && (offset & 0x40u) == 0;
    }
    uint32_t enabled_[kEnableWords] = {};
};

GicDistributor* g_dist = nullptr;
RegisterFile* g_cpu_if = nullptr;

// Both blocks are rebuilt on a reset, so every interrupt starts disabled.
const bool g_registered = (on_reset([] {
                               delete g_dist;
                               delete g_cpu_if;
                               g_dist = new GicDistributor();
                               g_cpu_if = new RegisterFile(0x1000);
                               // The boot ROM leaves both groups signalled at the CPU interface.
                               g_cpu_if->set(0, 0x3);
                               map_device(kDistBase, 0x1000, g_dist);
                               map_device(kCpuIfBase, 0x1000, g_cpu_if);
                           }),
                           true);

}  // namespace

}  // namespace sim
