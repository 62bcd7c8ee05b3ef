// Programming partitions from images placed in memory (the shell's "fwprog"): table
// preparation, the layout, the block writer with read-back and the two partition programmers.
#ifndef BLD_FW_PROG_H
#define BLD_FW_PROG_H

#include "VantaFlashFwProg_Image.h"
#include "VantaType.h"

extern "C" {
// 0 when the tables are usable; otherwise creates and writes the bad block and partition tables.
int BldFwProgInitPtbBbt(void);
// Lays the partitions out in the DRAM tables: 0 or -1.
int BldFwProgCreatePtb(void);
// Writes Size bytes into the good blocks StartBlk .. StartBlk + NumBlk - 1 (never past the
// device): 0 when all data is written and verified, -6 otherwise.
int BldFwProgWriteBlocks(const UINT8* pData, UINT32 Size, UINT32 StartBlk, UINT32 NumBlk);
void BldShowImgHeader(const VANTA_IMG_HEADER* pHeader);
// pImage is the image's header with the body behind it. 0, or a negative code.
int BldFwProgSysPartition(int PartID, UINT8* pImage);
int BldFwProgUserPartition(int PartID, UINT8* pImage);
}

#endif
