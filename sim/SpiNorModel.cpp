// SPI-NOR controller model.
#include "SpiNorModel.h"

#include "Sim.h"

namespace sim {
namespace spinor {

namespace {

// Plain registers live in the inherited storage, while the status, FIFO reset, start and
// receive-data offsets get their own behaviour. Writing Start logs the command registers as set up
// beforehand and raises the completion bit, which then stays until IrqClear. Each model reset
// replaces the controller, so the counters, the transfer log and the stale-data flag start afresh;
// the free functions at the end give tests access to that state.
constexpr uint32_t kSize = 0x1000u;
constexpr uint32_t kIrqStatus = 0x34u;
constexpr uint32_t kDataLenReached = 1u << 5;
constexpr uint32_t kTxFifoNotFull = 1u << 1;
constexpr uint32_t kTxFifoEmpty = 1u << 2;
constexpr uint32_t kRxFifoNotEmpty = 1u << 3;

class SpiNorController : public RegisterFile {
public:
    SpiNorController() : RegisterFile(kSize) {}

    uint32_t read32(uint32_t offset) override
    {
        // Covers 0x200 to 0x2ff. Reading does not drain the FIFO: rx_not_empty_ stays set until
        // RxFifoReset is written with bit 0.
        if (offset >= kRxData && offset < kRxData + 0x100u) {
            rx_reads_++;
            return 0;
        }
        return peek32(offset);
    }

    uint32_t peek32(uint32_t offset) override
    {
        switch (offset) {
        case kFifoStatus: return kTxFifoNotFull | kTxFifoEmpty | (rx_not_empty_ ? kRxFifoNotEmpty : 0u);
        // Only enabled bits show here: raw 0x20 with enable 0 reads 0, while IrqRawStatus still
        // reads 0x20.
        case kIrqStatus: return get(kIrqRawStatus) & get(kIrqEnable);
        case kIrqClear: return 0;
        default: return RegisterFile::peek32(offset);
        }
    }

    void write32(uint32_t offset, uint32_t value) override
    {
        switch (offset) {
        case kIrqClear: set(kIrqRawStatus, get(kIrqRawStatus) & ~value); break;
        case kRxFifoReset:
            if ((value & 1u) != 0) {
                rx_not_empty_ = false;
                rx_resets_++;
            }
            break;
        case kTxFifoReset:
            if ((value & 1u) != 0) {
                tx_resets_++;
            }
            break;
        case kStart:
            if ((value & 1u) != 0) {
                // Copies the registers at this moment, so writes that prepare the next transfer
                // cannot alter this entry.
                transfers_.push_back(Transfer{get(kCmdFmt), get(kDtrCtrl), get(kCommand), get(kFlowControl)});
                set(kIrqRawStatus, get(kIrqRawStatus) | kDataLenReached);
            }
            break;
        case kFifoStatus:
        case kIrqStatus:
        case kIrqRawStatus: break;  // read only
        default: RegisterFile::write32(offset, value); break;
        }
    }

    bool rx_not_empty_ = false;
    unsigned rx_resets_ = 0;
    unsigned tx_resets_ = 0;
    unsigned rx_reads_ = 0;
    std::vector<Transfer> transfers_;
};

SpiNorController* g_controller = nullptr;

// The bus does not own the device, so the old one is deleted here. The comma expression drops
// on_reset's void result and yields true.
const bool g_registered = (on_reset([] {
                               delete g_controller;
                               g_controller = new SpiNorController();
                               map_device(kBase, kSize, g_controller);
                           }),
                           true);

SpiNorController& controller()
{
    device_at(kBase);  // powers the model on when no test has yet
    return *g_controller;
}

}  // namespace

void set_rx_fifo_not_empty(bool not_empty)
{
    controller().rx_not_empty_ = not_empty;
}

// The reference points into the current controller and dangles after the next model reset.
const std::vector<Transfer>& transfers()
{
    return controller().transfers_;
}

unsigned rx_fifo_resets()
{
    return controller().rx_resets_;
}

unsigned tx_fifo_resets()
{
    return controller().tx_resets_;
}

unsigned rx_data_reads()
{
    return controller().rx_reads_;
}

}  // namespace spinor
}  // namespace sim
