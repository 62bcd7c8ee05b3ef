// Flash DMA model: register storage; a main control word with Enable arms channel 0, and the
// flash controller model runs the transfer and completes it here.
#include "FdmaModel.h"

#include "Sim.h"

namespace sim {
namespace fdma {

namespace {

constexpr uint32_t kSpareByteCount = 0x200;
constexpr uint32_t kSpareSrc = 0x204;
constexpr uint32_t kSpareDest = 0x208;
constexpr uint32_t kSpareStatus = 0x20c;
constexpr uint32_t kMainCtrl = 0x300;
constexpr uint32_t kMainSrc = 0x304;
constexpr uint32_t kMainDest = 0x308;
constexpr uint32_t kMainStatus = 0x30c;
constexpr uint32_t kIrqStatus = 0x3f0;

constexpr uint32_t kByteCountMask = 0x3fffffu;
constexpr uint32_t kCtrlReadMem = 1u << 28;
constexpr uint32_t kCtrlWriteMem = 1u << 29;
constexpr uint32_t kCtrlEnable = 1u << 31;
constexpr uint32_t kStatusDmaDone = 1u << 22;

class FdmaBlock : public RegisterFile {
public:
    FdmaBlock() : RegisterFile(0x1000) {}

    void write32(uint32_t offset, uint32_t value) override
    {
        RegisterFile::write32(offset, value);
        if (offset == kMainCtrl) {
            // Follows the last control word written: one with Enable arms the channel, one without
            // it disarms it again.
            armed = (value & kCtrlEnable) != 0;
        }
    }

    // Kept apart from the Enable bit, which completion leaves set in the control register; the
    // next transfer needs a new control write.
    bool armed = false;
};

FdmaBlock* g_block = nullptr;

// The bool exists only for its initialiser, which registers the callback. A reset replaces the
// block, so no register value survives it, and maps the new one at the same address.
const bool g_registered = (on_reset([] {
                               delete g_block;
                               g_block = new FdmaBlock();
                               map_device(kBase, 0x1000, g_block);
                           }),
                           true);

}  // namespace

// Reads the registers when called, so addresses and the spare count written after the control word
// still take effect. A reset must have created the block.
Channel channel0()
{
    Channel c;
    uint32_t ctrl = g_block->get(kMainCtrl);
    c.armed = g_block->armed;
    c.to_memory = (ctrl & kCtrlWriteMem) != 0;
    c.from_memory = (ctrl & kCtrlReadMem) != 0;
    c.main_bytes = ctrl & kByteCountMask;
    c.main_src = g_block->get(kMainSrc);
    c.main_dest = g_block->get(kMainDest);
    c.spare_bytes = g_block->get(kSpareByteCount);
    c.spare_src = g_block->get(kSpareSrc);
    c.spare_dest = g_block->get(kSpareDest);
    return c;
}

void complete_channel0()
{
    uint32_t ctrl = g_block->get(kMainCtrl);
    // The done bit lies just above the byte count, so the two do not overlap: 0x800 bytes give
    // 0x400800.
    g_block->set(kMainStatus, kStatusDmaDone | (ctrl & kByteCountMask));
    g_block->set(kSpareStatus, kStatusDmaDone | (g_block->get(kSpareByteCount) & kByteCountMask));
    g_block->set(kIrqStatus, g_block->get(kIrqStatus) | 1u);
    g_block->armed = false;
}

}  // namespace fdma
}  // namespace sim
