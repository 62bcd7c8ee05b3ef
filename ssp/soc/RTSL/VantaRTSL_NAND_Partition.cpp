// Reading and writing the system table (block 0, after the bootstrap pages) and the user table
// (first pages of its block, before the vendor data). A write erases the block, so it first
// reads back what shares the block and programs it again. The vendor data also has a copy
// behind the table pages of each bad block table copy, so that it survives a power cut while
// the user table's block is erased.
#include "VantaRTSL_NAND_Partition.h"

#include <stddef.h>
#include <string.h>

#include "VantaRTSL_FIO.h"
#include "VantaRTSL_NAND_BBM.h"
#include "VantaUtility.h"

namespace {

// The page after a vendor copy: this word, then the CRC-32 of the vendor pages, then 0xFF.
constexpr UINT32 kVendorCopyMagic = 0x56434f50U;

// Scratch for reading back vendor copies: the upper half of the main work buffer, clear of the
// pages that the table writes build at its start.
constexpr UINT32 kScratchOffset = VANTA_FDMA_WORK_BUF_MAIN_SIZE / 2U;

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

// The user table's block as the work buffer holds it (table pages, vendor pages and one page
// more for a vendor copy's check page) stays below the scratch area.
bool UserBlkPagesFit(void)
{
    return PageBytes(_VantaRTSL_NandCtrl.UserPtblPageCount + _VantaRTSL_NandCtrl.VendorDataPageCount + 1U) <=
           kScratchOffset;
}

UINT32 VendorBytes(void)
{
    return PageBytes(_VantaRTSL_NandCtrl.VendorDataPageCount);
}

UINT8* Scratch(void)
{
    return _VantaRTSL_FioCtrl.pWorkBufMain + kScratchOffset;
}

// The block of the user table; while the tables are being created, the block creation gives
// it (the first good block from block 1). 0 when there is none.
UINT32 VendorBlk(void)
{
    UINT32 BlkAddr = _pVantaRTSL_NandSysPartTable->BlkAddrUserPTB;
    if (UserTableBlkIsValid(BlkAddr)) {
        return BlkAddr;
    }
    int Found = VantaRTSL_NandFindGoodBlkForward(1);
    return (Found > 0) ? static_cast<UINT32>(Found) : 0U;
}

// Reads the vendor copy behind the bad block table copy in block BlkAddr into pBuf (vendor
// pages and check page); 0 when the check page vouches for it.
int ReadVendorCopy(int BlkAddr, UINT8* pBuf)
{
    if (BlkAddr < 1 || !UserTableBlkIsValid(static_cast<UINT32>(BlkAddr))) {
        return -1;
    }
    UINT32 Page = static_cast<UINT32>(BlkAddr) * _VantaRTSL_NandCtrl.pNandDevInfo->BlockPageSize +
                  _VantaRTSL_NandCtrl.BbtPageCount;
    int Rval = VantaRTSL_NandRead(Page, _VantaRTSL_NandCtrl.VendorDataPageCount + 1U, pBuf, NULL);
    if (Rval != 0) {
        return Rval;
    }
    UINT32 Check[2];
    memcpy(Check, pBuf + VendorBytes(), sizeof(Check));
    return (Check[0] == kVendorCopyMagic && Check[1] == VantaUtility_Crc32(pBuf, VendorBytes())) ? 0 : -1;
}

// True when a vendor copy beside one of the bad block table copies holds the vendor pages at
// pVendor.
bool VendorCopyHolds(const UINT8* pVendor)
{
    const VANTA_USER_PARTITION_TABLE_s* pUser = _pVantaRTSL_NandUserPartTable;
    const int Copies[] = {pUser->NAND_BlkAddrPrimaryBBT, pUser->NAND_BlkAddrMirrorBBT};
    for (int BlkAddr : Copies) {
        if (ReadVendorCopy(BlkAddr, Scratch()) == 0 && memcmp(Scratch(), pVendor, VendorBytes()) == 0) {
            return true;
        }
    }
    return false;
}

// The vendor pages into pVendor before the user table's block is erased. When no vendor copy
// beside the bad block table holds them yet, the copies are written first, so that the erase
// never leaves the vendor data without a readable copy.
int ReadVendorDataKeepingACopy(UINT8* pVendor)
{
    int Rval = VantaRTSL_NandReadVendorData(pVendor);
    if (Rval == 0 && !VendorCopyHolds(pVendor)) {
        (void)VantaRTSL_NandWriteBBTCopies(_VantaRTSL_NandCtrl.BbtVersion);
        Rval = VantaRTSL_NandReadVendorData(pVendor);
    }
    return Rval;
}

// Stores a fresh CRC32 in the user table and programs its pages at FirstPage, built at the
// start of the main work buffer.
int ProgramUserTable(VANTA_USER_PARTITION_TABLE_s* pTable, UINT32 FirstPage)
{
    UINT8* pTablePage = _VantaRTSL_FioCtrl.pWorkBufMain;
    pTable->CRC32 = VantaUtility_Crc32(pTable, VANTA_NAND_USER_PTB_CRC_SIZE);
    BuildTablePages(pTablePage, _VantaRTSL_NandCtrl.UserPtblPageCount, pTable, sizeof(*pTable));
    return VantaRTSL_NandProgram(FirstPage, _VantaRTSL_NandCtrl.UserPtblPageCount, pTablePage, NULL);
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
    if (_VantaRTSL_NandCtrl.pNandDevInfo == NULL ||
        PageBytes(_VantaRTSL_NandCtrl.SysPtblPageCount) > VANTA_FDMA_WORK_BUF_MAIN_SIZE) {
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
    if (_VantaRTSL_NandCtrl.pNandDevInfo == NULL ||
        PageBytes(_VantaRTSL_NandCtrl.BstPageCount + _VantaRTSL_NandCtrl.SysPtblPageCount) >
            VANTA_FDMA_WORK_BUF_MAIN_SIZE / 2U) {
        return -1;
    }
    UINT8* pBst = _VantaRTSL_FioCtrl.pWorkBufMain;
    int Rval = VantaRTSL_NandRead(0, _VantaRTSL_NandCtrl.BstPageCount, pBst, NULL);
    if (Rval != 0) {
        return Rval;
    }
    Rval = VantaRTSL_NandEraseBlock(0);
    if (Rval != 0) {
        return Rval;
    }
    Rval = VantaRTSL_NandProgram(0, _VantaRTSL_NandCtrl.BstPageCount, pBst, NULL);
    if (Rval != 0) {
        return Rval;
    }
    return VantaRTSL_NandProgramSysTablePages(pSysPartTable);
}

int VantaRTSL_NandProgramSysTablePages(VANTA_SYS_PARTITION_TABLE_s* pSysPartTable)
{
    if (_VantaRTSL_NandCtrl.pNandDevInfo == NULL) {
        return -1;
    }
    UINT32 BstPages = _VantaRTSL_NandCtrl.BstPageCount;
    UINT32 TablePages = _VantaRTSL_NandCtrl.SysPtblPageCount;
    if (PageBytes(BstPages + TablePages) > VANTA_FDMA_WORK_BUF_MAIN_SIZE / 2U) {
        return -1;
    }
    VANTA_SYS_PARTITION_TABLE_s* pDram = _pVantaRTSL_NandSysPartTable;
    VANTA_SYS_PARTITION_TABLE_s* pTable = (pSysPartTable != NULL) ? pSysPartTable : pDram;
    UINT8* pTablePage = _VantaRTSL_FioCtrl.pWorkBufMain + PageBytes(BstPages);
    pTable->CRC32 = VantaUtility_Crc32(pTable, VANTA_NAND_SYS_PTB_CRC_SIZE);
    BuildTablePages(pTablePage, TablePages, pTable, sizeof(*pTable));
    int Rval = VantaRTSL_NandProgram(BstPages, TablePages, pTablePage, NULL);
    if (Rval != 0) {
        return Rval;
    }
    if (pTable != pDram) {
        memcpy(pDram, pTable, sizeof(*pTable));
    }
    VantaRTSL_NandKeepTableCopy(VANTA_NAND_TABLE_COPY_SYS);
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
    if (!UserTableBlkIsValid(BlkAddr) || !UserBlkPagesFit()) {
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
        Rval = ReadVendorDataKeepingACopy(pVendor);
        if (Rval < 0) {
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
    Rval = ProgramUserTable(pTable, FirstPage);
    if (Rval != 0) {
        return Rval;
    }
    if (pTable != pDram) {
        memcpy(pDram, pTable, sizeof(*pTable));
    }
    VantaRTSL_NandKeepTableCopy(VANTA_NAND_TABLE_COPY_USER);
    return 0;
}

int VantaRTSL_NandReadVendorData(UINT8* pBuf)
{
    const VANTA_NAND_DEV_INFO_s* pDev = _VantaRTSL_NandCtrl.pNandDevInfo;
    if (pDev == NULL || !UserBlkPagesFit()) {
        return -1;
    }
    UINT32 TablePages = _VantaRTSL_NandCtrl.UserPtblPageCount;
    UINT32 VendorPages = _VantaRTSL_NandCtrl.VendorDataPageCount;
    if (VendorPages == 0U) {
        return 1;
    }
    UINT32 BlkAddr = VendorBlk();
    if (BlkAddr == 0U) {
        return -1;
    }
    // The block's own vendor pages are taken whenever they read cleanly, unless the table page
    // is still erased: a table write programs the vendor pages before the table
    // pages, so an erased table page with a readable vendor copy means a write cut in between.
    // A table page that is damaged (an ECC error, a flipped bit) was programmed whole after them.
    UINT32 FirstPage = BlkAddr * pDev->BlockPageSize;
    UINT8* pOwnTable = Scratch();
    int TableRval = VantaRTSL_NandRead(FirstPage, TablePages, pOwnTable, NULL);
    bool TableErased = TableRval == 0 && VantaRTSL_NandBytesAreErased(pOwnTable, PageBytes(TablePages)) != 0;
    int OwnRval = VantaRTSL_NandRead(FirstPage + TablePages, VendorPages, pBuf, NULL);
    if (OwnRval != 0 || TableErased) {
        const VANTA_USER_PARTITION_TABLE_s* pUser = _pVantaRTSL_NandUserPartTable;
        if (ReadVendorCopy(pUser->NAND_BlkAddrPrimaryBBT, pBuf) != 0 &&
            ReadVendorCopy(pUser->NAND_BlkAddrMirrorBBT, pBuf) != 0) {
            if (OwnRval != 0) {
                return OwnRval;
            }
            OwnRval = VantaRTSL_NandRead(FirstPage + TablePages, VendorPages, pBuf, NULL);
            if (OwnRval != 0) {
                return OwnRval;
            }
        }
    }
    return (VantaRTSL_NandBytesAreErased(pBuf, VendorBytes()) != 0) ? 1 : 0;
}

int VantaRTSL_NandProgramVendorCopy(UINT32 BlkAddr, UINT8* pBuf)
{
    const VANTA_NAND_DEV_INFO_s* pDev = _VantaRTSL_NandCtrl.pNandDevInfo;
    UINT32 VendorPages = _VantaRTSL_NandCtrl.VendorDataPageCount;
    if (pDev == NULL || _VantaRTSL_NandCtrl.BbtPageCount + VendorPages + 1U > pDev->BlockPageSize) {
        return 0;  // no room beside the table: the copy is left out
    }
    UINT8* pCheck = pBuf + VendorBytes();
    UINT32 Check[2] = {kVendorCopyMagic, VantaUtility_Crc32(pBuf, VendorBytes())};
    memset(pCheck, 0xff, PageBytes(1));
    memcpy(pCheck, Check, sizeof(Check));
    return VantaRTSL_NandProgram(BlkAddr * pDev->BlockPageSize + _VantaRTSL_NandCtrl.BbtPageCount, VendorPages + 1U,
                                 pBuf, NULL);
}

void VantaRTSL_NandReadCopyTail(VANTA_NAND_COPY_TAIL_s* pTail)
{
    pTail->HasVendor = (VantaRTSL_NandReadVendorData(pTail->pPages) == 0) ? 1U : 0U;
    UINT8* pSlot = pTail->pPages + VendorBytes() + PageBytes(1);
    pTail->HasTables = static_cast<UINT32>(VantaRTSL_NandReadTableCopyTail(pSlot));
}

int VantaRTSL_NandProgramCopyTail(UINT32 BlkAddr, VANTA_NAND_COPY_TAIL_s* pTail)
{
    if (pTail->HasVendor != 0U) {
        int Rval = VantaRTSL_NandProgramVendorCopy(BlkAddr, pTail->pPages);
        if (Rval != 0) {
            return Rval;
        }
    }
    if (pTail->HasTables == 0U) {
        return 0;
    }
    return VantaRTSL_NandProgramTableCopySlot(BlkAddr, pTail->pPages + VendorBytes() + PageBytes(1));
}

int VantaRTSL_NandProgramUserTablePages(void)
{
    const VANTA_NAND_DEV_INFO_s* pDev = _VantaRTSL_NandCtrl.pNandDevInfo;
    if (pDev == NULL) {
        return -1;
    }
    UINT32 BlkAddr = _pVantaRTSL_NandSysPartTable->BlkAddrUserPTB;
    if (!UserTableBlkIsValid(BlkAddr) || !UserBlkPagesFit()) {
        return -1;
    }
    return ProgramUserTable(_pVantaRTSL_NandUserPartTable, BlkAddr * pDev->BlockPageSize);
}

namespace {

void GetBbtCopyBlks(INT32* pPrimary, INT32* pMirror)
{
    const VANTA_USER_PARTITION_TABLE_s* pUser = _pVantaRTSL_NandUserPartTable;
    *pPrimary = pUser->NAND_BlkAddrPrimaryBBT;
    *pMirror = pUser->NAND_BlkAddrMirrorBBT;
}

void SetBbtCopyBlks(INT32 Primary, INT32 Mirror)
{
    VANTA_USER_PARTITION_TABLE_s* pUser = _pVantaRTSL_NandUserPartTable;
    pUser->NAND_BlkAddrPrimaryBBT = Primary;
    pUser->NAND_BlkAddrMirrorBBT = Mirror;
}

void SetBbtCopySignatures(UINT32 Primary, UINT32 Mirror)
{
    VANTA_SYS_PARTITION_TABLE_s* pSys = _pVantaRTSL_NandSysPartTable;
    pSys->NAND_SignaturePrimaryBBT = Primary;
    pSys->NAND_SignatureMirrorBBT = Mirror;
}

int WriteUserTableAfterBbtMove(void)
{
    return VantaRTSL_NandWriteUserPartitionTable(NULL);
}

constexpr VANTA_NAND_BBT_CLIENT_s kBbtClient = {
    VantaRTSL_NandBlkIsInPartition,
    GetBbtCopyBlks,
    SetBbtCopyBlks,
    SetBbtCopySignatures,
    VantaRTSL_NandReadCopyTail,
    VantaRTSL_NandProgramCopyTail,
    WriteUserTableAfterBbtMove,
};

}  // namespace

void VantaRTSL_NandAttachBbtClient(void)
{
    _VantaRTSL_NandCtrl.pBbtClient = &kBbtClient;
}
