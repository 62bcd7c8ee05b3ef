// Flash DMA model (0xe0012000), as the flash controller model drives it: channel 0 is armed by
// a main control word with Enable and runs when the flash I/O DMA starts.
#ifndef VANTA_SIM_FDMA_MODEL_H
#define VANTA_SIM_FDMA_MODEL_H

#include <cstdint>

namespace sim {
namespace fdma {

constexpr uint32_t kBase = 0xe0012000u;

// Channel 0 as the firmware set it up (main and spare register sets).
struct Channel {
    bool armed = false;
    bool to_memory = false;    // WriteMem: flash FIFO to memory
    bool from_memory = false;  // ReadMem: memory to flash FIFO
    uint32_t main_bytes = 0;
    uint32_t main_src = 0;
    uint32_t main_dest = 0;
    uint32_t spare_bytes = 0;
    uint32_t spare_src = 0;
    uint32_t spare_dest = 0;
};

Channel channel0();
// The channel's transfer is over: status words, interrupt bit, channel disarmed.
void complete_channel0();

}  // namespace fdma
}  // namespace sim

#endif
