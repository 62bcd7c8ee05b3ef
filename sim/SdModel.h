// SD host controller model (SD0 0xe0002000, SD1 0xe001f000): the internal clock becomes stable
// after it is enabled, line resets clear themselves, the command and data lines can be made busy,
// and every command issued is recorded. No card is attached: commands never complete.
#ifndef VANTA_SIM_SD_MODEL_H
#define VANTA_SIM_SD_MODEL_H

#include <cstdint>
#include <vector>

namespace sim {
namespace sd {

constexpr uint32_t kBase[2] = {0xe0002000u, 0xe001f000u};
constexpr uint32_t kBlkCtrl = 0x04u;
constexpr uint32_t kCmdArgument = 0x08u;
constexpr uint32_t kTransferCtrl = 0x0cu;
constexpr uint32_t kPresentState = 0x24u;
constexpr uint32_t kMiscCtrl0 = 0x28u;
constexpr uint32_t kMiscCtrl1 = 0x2cu;
constexpr uint32_t kIrqStatus = 0x30u;
constexpr uint32_t kAdmaAddr = 0x58u;
constexpr uint32_t kRdLatencyCtrl = 0xf8u;

enum class Line { Cmd, Data };
enum class Busy {
    Idle,            // the line is free (power-on)
    UntilLineReset,  // busy until the line's soft reset (or a reset of all)
    Always,          // stuck busy, even after a reset
};

// One command as the host saw it when TransferCtrl was written.
struct Command {
    uint32_t argument;
    uint32_t transfer_ctrl;
    uint32_t blk_ctrl;
    uint32_t adma_addr;
    uint32_t misc_ctrl0;
    uint32_t misc_ctrl1;
};

// Options a test sets; back to defaults at every model reset.
void set_line_busy(unsigned channel, Line line, Busy busy);
// InternalClkStable reads 1 only from the given read of MiscCtrl1 after the clock is enabled
// (default 1: at the first read).
void set_clock_stable_after_reads(unsigned channel, uint32_t reads);
// Raises interrupt status bits (IrqStatus is write-one-to-clear).
void raise_irq(unsigned channel, uint32_t bits);

const std::vector<Command>& commands(unsigned channel);
unsigned line_resets(unsigned channel, Line line);

}  // namespace sd
}  // namespace sim

#endif
