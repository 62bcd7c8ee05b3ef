// Chip soft reset: a write of SoftReset0 with ChipSoftReset (bit 0) set ends the run with kind
// "soft-reset" and exit status kExitSoftReset. The record holds the register values the reset
// leaves behind and the order of the steps that led to it:
//   "SoftReset0", "SysConfig", "RawSysConfig", "UsbReset"   register values at the reset
//   "order.<step>"  position (1, 2, ...) of the step's last write among the steps below;
//                   absent when no register of the step was written since power-on:
//     OpMode          core or iDSP PLL control (CorePllCtrl, IdspPllCtrl)
//     SysConfig       SysConfig
//     EmmcBootDevice  SD0 PHY disable (Sd0PhyCtrl2)
//     SpiNorBootDevice SPI-NOR reference clock select (Spi2RefClkSelect)
//     WdtClear        watchdog reset status (WdtReset)
//     UsbReset        UsbReset
//     ChipResetPrepare SoftReset0 written without ChipSoftReset
#ifndef VANTA_SIM_SOFT_RESET_MODEL_H
#define VANTA_SIM_SOFT_RESET_MODEL_H

#include <cstdint>

namespace sim {
namespace soft_reset {

constexpr uint32_t kSoftReset0 = 0x68u;  // offset in the reset-clock-power block
constexpr uint32_t kChipSoftReset = 1u << 0;

}  // namespace soft_reset
}  // namespace sim

#endif
