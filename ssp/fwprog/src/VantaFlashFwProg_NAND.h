// Programming of the payload images into the NAND partitions: the block writer with read-back
// and bad-block handling, the system and user partition steps, the load-region record of the
// RTOS image and the device tree in the kernel partition's last block.
#ifndef VANTA_FLASH_FWPROG_NAND_H
#define VANTA_FLASH_FWPROG_NAND_H

#include "VantaRTSL_NAND_Partition.h"
#include "VantaType.h"

#define VANTA_FWPROG_PAGE_BUF_SIZE 2048U  // one page of the board's device

extern "C" {
// The NAND library's block writer (VantaRTSL_NandWriteBlocks) with the programmer's buffers
// and console: 0 when all data is written and verified, -6 when the blocks ran out, or the bad
// block table write's code when only that failed.
int VantaFlashFwProg_NandProgram(UINT8* pRaw, UINT32 RawSize, UINT32 StartBlk, UINT32 NumBlks);

// pImage is the image's header, its body follows; Len (the payload region) is not used.
int VantaFwProg_ProgramSysPartition(int PartID, UINT8* pImage, UINT32 Len);
int VantaFwProg_ProgramUserPartition(int PartID, UINT8* pImage, UINT32 Len);

// Writes the system table when DRAM names images that the table on flash does not name yet
// (system images are named by the next write of block 0); 0 or the table write's code.
int VantaFwProg_FinishSysTable(void);

// A device tree without a kernel image goes into the last block of the kernel partition the
// table already has (a block that holds no kernel data); -2 with a message when there is none.
int VantaFwProg_ProgramDeviceTreeOnly(void);

void VantaFlashFwProg_SetPloadInfo(void);
// The load regions of the payload's RTOS image, as SetPloadInfo stores them, into *pInfo.
void VantaFlashFwProg_FillPloadInfo(VANTA_PLOAD_PARTITION_s* pInfo);
}

#endif
