// The hand-off record of the host bootloader: the words a run end adds to its record.
#ifndef VANTBOOT_RECORD_H
#define VANTBOOT_RECORD_H

#include <cstdint>

namespace vantboot {

// Registers the observer that adds, to every run end, the hand-off words (scratchpad, entry
// address, release word: read from the words given), the power-controller words and, for each
// image the tables name, its DRAM address and size, whether the boot loaded it (the bootloader's
// BldLoadedRegions, given as `loaded`) and, when it did, the CRC-32 of what DRAM holds there.
void record_hand_off(const volatile uint64_t* kernel_entry, const volatile uint32_t* core_release,
                     const volatile uint32_t* loaded);

}  // namespace vantboot

#endif
