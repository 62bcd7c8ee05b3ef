// Reading and writing the system table (block 0, after the bootstrap pages) and the user table
// (first pages of its block, before the vendor data). A write erases the block, so it first
// reads back what shares the block and programs it again.
#include "VantaRTSL_NAND_Partition.h"

#include <string.h>

#include "VantaRTSL_FIO.h"
#include "VantaUtility.h"

namespace {

UINT32 PageBytes(UINT32 NumPage)
{
    return NumPage * _VantaRTSL_NandCtrl.pNandDevInfo->MainByteSize;
}

// Builds NumPage table pages at pPage: the record, then 0xFF up to the end of the last page.
void BuildTablePages(UINT8* pPage, UINT32 NumPage, const void* pTable, UINT32 TableBytes)
{
    UINT32 Bytes = PageBytes(NumPage);
    memset(pPage, 0xff, Bytes);
    memcpy(pPage, pTable, (TableBytes < Bytes) ? TableBytes : Bytes);
}

// Block of the user table: block 0 holds the bootstrap, so only 1 .. TotalNumBlk - 1 qualify.
bool UserTableBlkIsValid(UINT32 BlkAddr)
{
    return BlkAddr >= 1U && BlkAddr < _VantaRTSL_NandCtrl.TotalNumBlk;
}

// A table just read into pPage becomes the DRAM copy, and the caller's record unless the
// caller passed the page itself.
void KeepReadTable(void* pDram, void* pCaller, const UINT8* pPage, UINT32 TableBytes)
{
    memcpy(pDram, pPage, TableBytes);
    if (pCaller != NULL && pCaller != pPage) {
        memcpy(pCaller, pPage, TableBytes);
    }
}

}  // namespace

int VantaRTSL_NandReadSysPartitionTable(VANTA_SYS_PARTITION_TABLE_s* pSysPartTable)
{
    if (_VantaRTSL_NandCtrl.pNandDevInfo == NULL || PageBytes(_VantaRTSL_NandCtrl.SysPtblPageCount) > VANTA_FDMA_WORK_BUF_MAIN_SIZE) {
        return -1;
    }
    UINT8* pPage = _VantaRTSL_FioCtrl.pWorkBufMain;
    // The page is read twice in a row; only the second read counts.
    (void)VantaRTSL_NandRead(_VantaRTSL_NandCtrl.BstPageCount, _VantaRTSL_NandCtrl.SysPtblPageCount, pPage, NULL);
    int Rval = VantaRTSL_NandRead(_VantaRTSL_NandCtrl.BstPageCount, _VantaRTSL_NandCtrl.SysPtblPageCount, pPage, NULL);
    if (Rval != 0) {
        return Rval;
    }
    KeepReadTable(_pVantaRTSL_NandSysPartTable, pSysPartTable, pPage, sizeof(VANTA_SYS_PARTITION_TABLE_s));
    return 0;
}

int VantaRTSL_NandWriteSysPartitionTable(VANTA_SYS_PARTITION_TABLE_s* pSysPartTable)
{
    if (_VantaRTSL_NandCtrl.pNandDevInfo == NULL) {
        return -1;
    }
    UINT32 BstPages = _VantaRTSL_NandCtrl.BstPageCount;
    UINT32 TablePages = _VantaRTSL_NandCtrl.SysPtblPageCount;
    if (PageBytes(BstPages + TablePages) > VANTA_FDMA_WORK_BUF_MAIN_SIZE) {
        return -1;
    }
    VANTA_SYS_PARTITION_TABLE_s* pDram = _pVantaRTSL_NandSysPartTable;
    VANTA_SYS_PARTITION_TABLE_s* pTable = (pSysPartTable != NULL) ? pSysPartTable : pDram;
    UINT8* pBst = _VantaRTSL_FioCtrl.pWorkBufMain;
    UINT8* pTablePage = pBst + PageBytes(BstPages);

    int Rval = VantaRTSL_NandRead(0, BstPages, pBst, NULL);
    if (Rval != 0) {
        return Rval;
    }
    Rval = VantaRTSL_NandEraseBlock(0);
    if (Rval != 0) {
        return Rval;
    }
    Rval = VantaRTSL_NandProgram(0, BstPages, pBst, NULL);
    if (Rval != 0) {
        return Rval;
    }
    pTable->CRC32 = VantaUtility_Crc32(pTable, VANTA_NAND_SYS_PTB_CRC_SIZE);
    BuildTablePages(pTablePage, TablePages, pTable, sizeof(*pTable));
    Rval = VantaRTSL_NandProgram(BstPages, TablePages, pTablePage, NULL);
    if (Rval != 0) {
        return Rval;
    }
    if (pTable != pDram) {
        memcpy(pDram, pTable, sizeof(*pTable));
    }
    return 0;
}

int VantaRTSL_NandReadUserPartitionTable(VANTA_USER_PARTITION_TABLE_s* pUserPartTable)
{
    const VANTA_NAND_DEV_INFO_s* pDev = _VantaRTSL_NandCtrl.pNandDevInfo;
    if (pDev == NULL || PageBytes(_VantaRTSL_NandCtrl.UserPtblPageCount) > VANTA_FDMA_WORK_BUF_MAIN_SIZE) {
        return -1;
    }
    UINT32 BlkAddr = _pVantaRTSL_NandSysPartTable->BlkAddrUserPTB;
    if (!UserTableBlkIsValid(BlkAddr)) {
        return -1;
    }
    UINT8* pPage = _VantaRTSL_FioCtrl.pWorkBufMain;
    int Rval = VantaRTSL_NandRead(BlkAddr * pDev->BlockPageSize, _VantaRTSL_NandCtrl.UserPtblPageCount, pPage, NULL);
    if (Rval != 0) {
        return Rval;
    }
    KeepReadTable(_pVantaRTSL_NandUserPartTable, pUserPartTable, pPage, sizeof(VANTA_USER_PARTITION_TABLE_s));
    return 0;
}

int VantaRTSL_NandWriteUserPartitionTable(VANTA_USER_PARTITION_TABLE_s* pUserPartTable)
{
    const VANTA_NAND_DEV_INFO_s* pDev = _VantaRTSL_NandCtrl.pNandDevInfo;
    if (pDev == NULL) {
        return -1;
    }
    UINT32 TablePages = _VantaRTSL_NandCtrl.UserPtblPageCount;
    UINT32 VendorPages = _VantaRTSL_NandCtrl.VendorDataPageCount;
    UINT32 BlkAddr = _pVantaRTSL_NandSysPartTable->BlkAddrUserPTB;
    if (!UserTableBlkIsValid(BlkAddr) || PageBytes(TablePages + VendorPages) > VANTA_FDMA_WORK_BUF_MAIN_SIZE) {
        return -1;
    }
    VANTA_USER_PARTITION_TABLE_s* pDram = _pVantaRTSL_NandUserPartTable;
    VANTA_USER_PARTITION_TABLE_s* pTable = (pUserPartTable != NULL) ? pUserPartTable : pDram;
    UINT32 FirstPage = BlkAddr * pDev->BlockPageSize;
    // The work buffer mirrors the block: table pages, then the vendor data pages.
    UINT8* pTablePage = _VantaRTSL_FioCtrl.pWorkBufMain;
    UINT8* pVendor = pTablePage + PageBytes(TablePages);

    int Rval;
    if (VendorPages != 0U) {
        Rval = VantaRTSL_NandRead(FirstPage + TablePages, VendorPages, pVendor, NULL);
        if (Rval != 0) {
            return Rval;
        }
    }
    Rval = VantaRTSL_NandEraseBlock(BlkAddr);
    if (Rval != 0) {
        return Rval;
    }
    if (VendorPages != 0U) {
        Rval = VantaRTSL_NandProgram(FirstPage + TablePages, VendorPages, pVendor, NULL);
        if (Rval != 0) {
            return Rval;
        }
    }
    pTable->CRC32 = VantaUtility_Crc32(pTable, VANTA_NAND_USER_PTB_CRC_SIZE);
    BuildTablePages(pTablePage, TablePages, pTable, sizeof(*pTable));
    Rval = VantaRTSL_NandProgram(FirstPage, TablePages, pTablePage, NULL);
    if (Rval != 0) {
        return Rval;
    }
    if (pTable != pDram) {
        memcpy(pDram, pTable, sizeof(*pTable));
    }
    return 0;
}
