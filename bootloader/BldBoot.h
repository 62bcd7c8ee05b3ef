// The boot flow: choice of the firmware updater or the RTOS image, loading from NAND unless the
// boot is warm, the suspend request and the hand-off.
#ifndef BLD_BOOT_H
#define BLD_BOOT_H

#include "VantaType.h"

extern "C" {
// Loads a whole partition image to its entry's RamLoadAddr: 0, or -1 when the entry is missing
// or empty, its destination is 0 or outside DRAM, the read fails or the bytes' CRC-32 is not
// the entry's ImageCRC32.
int BldLoadPartition(int PartFlag, UINT32 PartID);
// Starts the next stage; returns only when nothing was started.
void BldBootKernel(void);
}

#endif
