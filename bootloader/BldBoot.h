// The boot flow: choice of the firmware updater or the RTOS image, loading from NAND unless the
// boot is warm, the suspend request and the hand-off.
#ifndef BLD_BOOT_H
#define BLD_BOOT_H

#include "VantaType.h"

// The regions a boot loaded and accepted, one bit each in BldLoadedRegions.
#define BLD_LOADED_ATF 0x01U
#define BLD_LOADED_FW_UPDATER 0x02U
#define BLD_LOADED_RTOS_RO0 0x04U  // then RW0, the linker stub and the DSP buffer
#define BLD_LOADED_RTOS_RW0 0x08U
#define BLD_LOADED_RTOS_STUB 0x10U
#define BLD_LOADED_RTOS_DSP 0x20U

extern "C" {
// Set by the boot flow as each load succeeds; 0 at reset.
extern volatile UINT32 BldLoadedRegions;

// Loads a whole partition image to its entry's RamLoadAddr: 0, or -1 when the entry is missing
// or empty, its destination is 0 or outside DRAM, the read fails or the bytes' CRC-32 is not
// the entry's ImageCRC32.
int BldLoadPartition(int PartFlag, UINT32 PartID);
// Starts the next stage; returns only when nothing was started.
void BldBootKernel(void);
}

#endif
