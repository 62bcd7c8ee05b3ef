// Access to the DRAM partition tables and their CRC checks.
#include "BldPartTables.h"

#include <string.h>

#include "VantaRTSL_NAND.h"
#include "VantaUtility.h"

// Gives the erase and programming code one place to reach the DRAM tables and to judge them before
// acting on flash. The validity checks recompute the CRC on each call, so a change to covered
// bytes makes a table invalid until its CRC32 is updated.
VANTA_SYS_PARTITION_TABLE_s* BldGetSysPtb(void)
{
    return _pVantaRTSL_NandSysPartTable;
}

VANTA_USER_PARTITION_TABLE_s* BldGetUserPtb(void)
{
    return _pVantaRTSL_NandUserPartTable;
}

VANTA_PARTITION_ENTRY_s* BldGetSysPartEntry(UINT32 id)
{
    return VantaRTSL_NandGetPartEntry(0, id);
}

VANTA_PARTITION_ENTRY_s* BldGetUserPartEntry(UINT32 id)
{
    return VantaRTSL_NandGetPartEntry(1, id);
}

int BldIsSysPtbValid(void)
{
    const VANTA_SYS_PARTITION_TABLE_s* pTable = BldGetSysPtb();
    return (VantaUtility_Crc32(pTable, BLD_SYS_PTB_CRC_SIZE) == pTable->CRC32) ? 1 : 0;
}

int BldIsUserPtbValid(void)
{
    const VANTA_USER_PARTITION_TABLE_s* pTable = BldGetUserPtb();
    return (VantaUtility_Crc32(pTable, BLD_USER_PTB_CRC_SIZE) == pTable->CRC32) ? 1 : 0;
}

// pEntry must not be null. The end is exclusive: with 1024 blocks, start 1000 and count 24 give
// 1024 and pass.
int BldIsSpanInDevice(const VANTA_PARTITION_ENTRY_s* pEntry)
{
    // Summed in 64 bits because start 0xFFFFFFFF plus count 2 would wrap to 1 in 32 bits and pass.
    UINT64 End = static_cast<UINT64>(pEntry->StartBlkAddr) + pEntry->BlkCount;
    return (End <= _VantaRTSL_NandCtrl.TotalNumBlk) ? 1 : 0;
}

void BldClearPartTables(void)
{
    memset(BldGetSysPtb(), 0xFF, BLD_SYS_PTB_SIZE);
    memset(BldGetUserPtb(), 0xFF, BLD_USER_PTB_SIZE);
}
