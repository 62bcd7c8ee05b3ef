// One AArch64 core executing a bare-metal ELF image against the SoC model: model DRAM, the
// DRAM window and on-chip RAM as its memory, the device map's register pages forwarded to the
// model bus, system instructions served by the runner (exception levels, the CPU record,
// the model clock) and the firmware's translation tables checked whenever it changes them.
#ifndef VANTA_SIM_CHIP_CORE_H
#define VANTA_SIM_CHIP_CORE_H

#include <cstdint>
#include <memory>
#include <string>

#include "ChipElf.h"

namespace chip {

struct CoreOptions {
    unsigned entry_el = 3;             // the exception level the core enters the image at
    std::string main_symbol = "main";  // the function the reset code calls
    bool run_onchip_stub = false;      // a jump to code copied to on-chip RAM runs it instead of ending
    bool stats = false;                // instructions executed and their rate to standard error
};

// Loads the ELF's segments into model DRAM (call after the model is powered on).
void load_segments(const Elf& elf);

// Runs core 0 from the ELF's entry until the run ends, then throws the run end (call inside
// sim::run). Device-model run ends are caught at the emulator's boundary and raised here.
void run_core(const Elf& elf, const CoreOptions& options);

// Poison: the value an UNKNOWN register holds out of reset; never a mapped address.
constexpr uint64_t kPoison = 0x0badbad000000000ull;

}  // namespace chip

#endif
