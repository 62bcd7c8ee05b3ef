// SPI-NOR controller model (0xe0031000): a started transfer completes at once (DataLenthreach
// in IrqRawStatus), IrqClear clears raw status bits, the FIFO resets empty the FIFOs, and the
// receive FIFO can be given stale data. No flash device is attached.
#ifndef VANTA_SIM_SPINOR_MODEL_H
#define VANTA_SIM_SPINOR_MODEL_H

#include <cstdint>
#include <vector>

namespace sim {
namespace spinor {

constexpr uint32_t kBase = 0xe0031000u;
constexpr uint32_t kCmdFmt = 0x00u;
constexpr uint32_t kDtrCtrl = 0x04u;
constexpr uint32_t kFlowControl = 0x08u;
constexpr uint32_t kCommand = 0x0cu;
constexpr uint32_t kFifoStatus = 0x2cu;
constexpr uint32_t kIrqEnable = 0x30u;
constexpr uint32_t kIrqRawStatus = 0x38u;
constexpr uint32_t kIrqClear = 0x3cu;
constexpr uint32_t kTxFifoReset = 0x40u;
constexpr uint32_t kRxFifoReset = 0x44u;
constexpr uint32_t kStart = 0x50u;
constexpr uint32_t kRxData = 0x200u;

// One transfer as the controller saw it when it was started.
struct Transfer {
    uint32_t cmd_fmt;
    uint32_t dtr_ctrl;
    uint32_t command;
    uint32_t flow_control;
};

// Leaves data in the receive FIFO (until a receive FIFO reset); off at every model reset.
void set_rx_fifo_not_empty(bool not_empty);

const std::vector<Transfer>& transfers();
unsigned rx_fifo_resets();
unsigned tx_fifo_resets();
unsigned rx_data_reads();

}  // namespace spinor
}  // namespace sim

#endif
