// The DRAM partition tables as the shell and the programming commands use them.
#ifndef BLD_PART_TABLES_H
#define BLD_PART_TABLES_H

#include "VantaRTSL_NAND_Partition.h"
#include "VantaType.h"

#define BLD_SYS_PTB_SIZE 596U
#define BLD_SYS_PTB_CRC_SIZE 592U
#define BLD_USER_PTB_SIZE 2048U
#define BLD_USER_PTB_CRC_SIZE 1228U

extern "C" {
VANTA_SYS_PARTITION_TABLE_s* BldGetSysPtb(void);
VANTA_USER_PARTITION_TABLE_s* BldGetUserPtb(void);
VANTA_PARTITION_ENTRY_s* BldGetSysPartEntry(UINT32 id);
VANTA_PARTITION_ENTRY_s* BldGetUserPartEntry(UINT32 id);

// 1 when the DRAM system table's CRC is good, else 0.
int BldIsSysPtbValid(void);
// 1 when the DRAM user table's CRC is good, else 0.
int BldIsUserPtbValid(void);
// 1 when the entry's span [StartBlkAddr, StartBlkAddr + BlkCount) lies inside the device.
int BldIsSpanInDevice(const VANTA_PARTITION_ENTRY_s* pEntry);
// Both DRAM tables filled with 0xFF.
void BldClearPartTables(void);
}

#endif
