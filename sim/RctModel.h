// Reset-clock-power block model (0xec170000): register storage that the feature models
// (PLLs, RCT timers, soft reset, USB, PHYs) extend with hooks on single registers.
#ifndef VANTA_SIM_RCT_MODEL_H
#define VANTA_SIM_RCT_MODEL_H

#include <cstdint>
#include <functional>

namespace sim {
namespace rct {

constexpr uint32_t kBase = 0xec170000u;
constexpr uint32_t kSize = 0x1000u;
constexpr uint32_t kRawSysConfig = 0x2fcu;
constexpr uint32_t kSysConfig = 0x34u;
constexpr uint32_t kUsbBootBit = 1u << 10;

// Called after a write is stored (old and new stored values).
using WriteHook = std::function<void(uint32_t offset, uint32_t old_value, uint32_t new_value)>;
// Gives the value a read returns, from the stored value.
using ReadHook = std::function<uint32_t(uint32_t offset, uint32_t stored)>;

// Hooks are registered once (at static initialisation) and stay across model resets.
void on_write(uint32_t offset, WriteHook hook);
void on_read(uint32_t offset, ReadHook hook);

// The boot strap latched at power-on into RawSysConfig (UsbBoot, BootMode, reference select).
// Takes effect at the next model reset; the default is 0 (SPI-NOR boot mode, not over USB).
void set_strap(uint32_t raw_sys_config);
uint32_t strap();

// The PLL settings the first-stage bootstrap leaves before either program runs (core PLL
// 792 MHz, Cortex 1008 MHz, DDR 1056 MHz, iDSP 504 MHz from the 24 MHz reference). Host runs
// start from them; without them every PLL register reads 0 (the reference passed through).
void apply_bootstrap_clocks();

uint32_t get(uint32_t offset);              // stored value, no hooks
void set(uint32_t offset, uint32_t value);  // store without hooks (model set-up)

}  // namespace rct
}  // namespace sim

#endif
