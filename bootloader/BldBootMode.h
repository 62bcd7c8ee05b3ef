// The two 16-byte boot-mode areas at the bottom of DRAM: the reference the running system
// leaves behind (physical 0x50) and the request for the next start (physical 0x40).
#ifndef BLD_BOOT_MODE_H
#define BLD_BOOT_MODE_H

#include "VantaType.h"

#define BLD_BOOT_MODE_AREA_SIZE 16U
#define BLD_BOOT_MODE_REQUEST_PHYS 0x40U
#define BLD_BOOT_MAGIC_REFERENCE_PHYS 0x50U
#define BLD_BOOT_MODE_REQUEST_VIRT 0xff700040U
#define BLD_BOOT_MAGIC_REFERENCE_VIRT 0xff700050U

extern "C" {
// 0xFFFFFFFF until the warm-boot test has been made, then its answer for the rest of the run.
extern UINT32 BldWarmBootState;

// 1 for a warm boot (request equal to the reference, not all ones, not booted over USB).
int BldIsWarmBoot(void);
// 1 when the request area holds the suspend tag.
int BldIsSuspendToRam(void);
// 1 when the request area holds the same 16 bytes as the reference.
int BldIsWarmBootMagicSet(void);
void BldSetWarmBootMagic(void);
void BldSetSuspendToRamMagic(void);
void BldClearMagic(void);
}

#endif
