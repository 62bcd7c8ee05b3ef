// The load-range rule of both bare-metal programs: what a boot loads into DRAM (ATF, the
// firmware updater, the RTOS regions) must not overlap itself, the running bootloader or the
// low window. The programmer refuses an image set that breaks it, the bootloader such tables.
#ifndef VANTA_FLASH_FWPROG_LOAD_RANGE_H
#define VANTA_FLASH_FWPROG_LOAD_RANGE_H

#include "VantaRTSL_NAND_Partition.h"
#include "VantaType.h"

// What the bootloader loads at a boot, and the memory no load may touch: the running
// bootloader (image, translation tables, stacks, buffers, BSS) and the low window with the
// partition tables and boot-mode areas.
#define VANTA_BLD_MEM_BASE 0x10000000U
#define VANTA_BLD_MEM_END 0x10900000U
#define VANTA_LOW_WINDOW_SIZE 0x3400U

typedef struct {
    UINT32 AtfAddr;  // 0: ATF is not loaded (the image is entered directly)
    UINT32 AtfSize;
    UINT32 FwUpdaterAddr;
    UINT32 FwUpdaterSize;                         // 0: no firmware updater
    const VANTA_PLOAD_PARTITION_s* pRtosRegions;  // NULL: no RTOS image
} VANTA_LOAD_SET_s;

// Groups of load ranges; ranges of one group may overlap each other.
#define VANTA_LOAD_GROUP_FIXED 0U  // the bootloader's memory and the low window
#define VANTA_LOAD_GROUP_ATF 1U
#define VANTA_LOAD_GROUP_FW_UPDATER 2U
#define VANTA_LOAD_GROUP_RTOS 3U  // the RTOS regions: copies of one image

// One range of a load set: [Start, Start + Size), named by its partition or memory.
typedef struct {
    const char* pName;
    UINT32 Group;
    UINT32 Start;
    UINT32 Size;
} VANTA_LOAD_RANGE_s;

extern "C" {
// The load set that the DRAM partition tables describe: ATF and the firmware updater by their
// entries, the RTOS regions by the load-region record when the RTOS entry holds an image.
void FlashFwProg_GetTableLoadSet(VANTA_LOAD_SET_s* pSet);

// The load-range rule of both programs: ATF, the firmware updater, the RTOS regions (read-only
// and read-write region 0, the linker stub and the DSP buffer, which may overlap each other:
// they are copies of one image), the bootloader's memory and the low window must not overlap.
// 0 when they do not; else -1 with the first two ranges that do in *pFirst and *pSecond.
int FlashFwProg_CheckLoadSet(const VANTA_LOAD_SET_s* pSet, VANTA_LOAD_RANGE_s* pFirst, VANTA_LOAD_RANGE_s* pSecond);

// The programmer's image set: the payload's ATF, firmware updater and RTOS image (whose regions
// are pPayloadRegions) in place of what the tables hold, checked by the rule above. 0, or -1
// after the console line that names the two overlapping ranges.
int FlashFwProg_CheckImageSet(const UINT32* pSysImageStart, const UINT32* pSysPartLen, const UINT32* pUserPartLen,
                              const VANTA_PLOAD_PARTITION_s* pPayloadRegions);
}

#endif
