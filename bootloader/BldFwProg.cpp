// Shell programming. It follows the programmer's partition programming with the bootloader's
// own differences: partitions keep their configured block counts, the user table keeps the
// fill's magic and the stored attribute is the image header's Flag word.
#include "BldFwProg.h"

#include <stdio.h>
#include <string.h>

#include "BldPartTables.h"
#include "BldRamLayout.h"
#include "VantaPort.h"
#include "VantaRTSL_NAND.h"
#include "VantaRTSL_NAND_BBM.h"
#include "VantaRTSL_NAND_Partition.h"
#include "VantaRTSL_UART.h"
#include "VantaUtility.h"

namespace {

// One page of zero bytes: the source of the fill pages after the data.
UINT8 BldProgZeroBuf[BLD_PROG_CHK_BUF_SIZE];

UINT8* BldProgChkBuf(void)
{
    return VantaAddr<UINT8>(BLD_PROG_CHK_BUF_ADDR);
}

UINT32 PageSize(void)
{
    return _VantaRTSL_NandCtrl.pNandDevInfo->MainByteSize;
}

UINT32 PagesPerBlock(void)
{
    return _VantaRTSL_NandCtrl.pNandDevInfo->BlockPageSize;
}

bool IsGood(UINT32 Blk)
{
    return VantaRTSL_NandGetBlkMark(Blk) == VANTA_NAND_BLK_GOOD;
}


// Places a partition of pEntry->BlkCount blocks at the first good block at or after *pCursor:
// its span holds BlkCount good blocks and the bad ones between them. -1 when the device ends
// first.
int PlaceEntry(VANTA_PARTITION_ENTRY_s* pEntry, UINT32* pCursor)
{
    int Start = VantaRTSL_NandFindGoodBlkForward(*pCursor);
    if (Start < 0) {
        return -1;
    }
    pEntry->StartBlkAddr = static_cast<UINT32>(Start);
    UINT32 Blk = static_cast<UINT32>(Start);
    for (UINT32 Passed = 1U; Passed < pEntry->BlkCount;) {
        Blk++;
        if (Blk >= _VantaRTSL_NandCtrl.TotalNumBlk) {
            return -1;
        }
        if (IsGood(Blk)) {
            Passed++;
        }
    }
    *pCursor = Blk + 1U;
    return 0;
}

// Memory an image occupies for programming: its header and whole pages of body (at least one
// page, and the two bootstrap pages for block 0), the body taken up to Limit bytes.
UINT64 ImageMemSpan(const VANTA_IMG_HEADER* pHeader, UINT32 Limit, bool Bootstrap)
{
    UINT32 Body = (pHeader->ImgLen < Limit) ? pHeader->ImgLen : Limit;
    UINT64 Pages = VantaCeilDivU32(Body, PageSize());
    if (Pages == 0U) {
        Pages = 1U;
    }
    if (Bootstrap && Pages < _VantaRTSL_NandCtrl.BstPageCount) {
        Pages = _VantaRTSL_NandCtrl.BstPageCount;
    }
    return VANTA_IMG_HEADER_SIZE + Pages * PageSize();
}

// Header display and checks before anything is written: the image must lie in DRAM and pass
// the validation, whose length bound (the configured partition size) comes before the CRC.
// The length message of a user partition has no leading carriage return.
int CheckImage(UINT8* pImage, int PartID, const VANTA_PARTITION_CONFIG_s* pConfig, bool Bootstrap, bool UserPart)
{
    const VANTA_IMG_HEADER* pHeader = reinterpret_cast<const VANTA_IMG_HEADER*>(pImage);
    BldShowImgHeader(pHeader);
    UINT32 Addr = static_cast<UINT32>(VantaPort_PtrToAddr(pImage));
    if (BldIsDramRange(Addr, ImageMemSpan(pHeader, pConfig->ByteCount, Bootstrap)) == 0) {
        VantaRTSL_UartPrintf("\rImage at 0x%08x does not fit in DRAM\r\n", Addr);
        return -2;
    }
    UINT32 Region = (pConfig->ByteCount > 0xFFFFFFFFU - VANTA_IMG_HEADER_SIZE) ? 0xFFFFFFFFU
                                                                               : pConfig->ByteCount + VANTA_IMG_HEADER_SIZE;
    const char* pName = (pConfig->pPartitionName != NULL) ? pConfig->pPartitionName : "";
    int Rc = FlashFwProg_ValidateImgInRegionCr(pImage, Region, UserPart ? 1 : 0, static_cast<UINT32>(PartID), pName,
                                               UserPart ? 0 : 1);
    if (Rc != 0) {
        VantaRTSL_UartPrintf("\rInvalid FW image\r\n");
    }
    return Rc;
}

void StoreImage(VANTA_PARTITION_ENTRY_s* pEntry, const VANTA_IMG_HEADER* pHeader)
{
    pEntry->ActualByteSize = pHeader->ImgLen;
    pEntry->Attribute.Data = pHeader->Flag;
    pEntry->RamLoadAddr = pHeader->MemAddr;
    pEntry->ImageCRC32 = pHeader->Crc32;
}

// Block 0: erase and program the bootstrap pages in one call, without read-back.
int ProgramBootstrap(const UINT8* pBody, UINT32 ImgLen)
{
    if (ImgLen > 4096U) {
        VantaRTSL_UartPrintf("\rBST length is bigger than 4KB\r\n");
        return -2;
    }
    int Rc = VantaRTSL_NandEraseBlock(0);
    if (Rc != 0) {
        return Rc;
    }
    Rc = VantaRTSL_NandProgram(0, _VantaRTSL_NandCtrl.BstPageCount, const_cast<UINT8*>(pBody), NULL);
    if (Rc != 0) {
        VantaRTSL_UartPrintf("\r\033[A\033[32C\033[0K  0%%\r\n");
        return Rc;
    }
    VantaRTSL_UartPrintf("\r\033[A\033[32C\033[0K100%%\r\n");
    return 0;
}

// Programs one page, reads it back and compares: 0, or -1 after the failure message.
int WritePage(UINT32 Blk, UINT32 Page, const UINT8* pSrc)
{
    UINT32 PageAddr = Blk * PagesPerBlock() + Page;
    if (VantaRTSL_NandProgram(PageAddr, 1, const_cast<UINT8*>(pSrc), NULL) != 0) {
        VantaRTSL_UartPrintf("program failed. <block %d, page %d>\r\n", Blk, Page);
        return -1;
    }
    if (VantaRTSL_NandRead(PageAddr, 1, BldProgChkBuf(), NULL) != 0) {
        VantaRTSL_UartPrintf("read failed. <block %d, page %d>\r\n", Blk, Page);
        return -1;
    }
    if (memcmp(pSrc, BldProgChkBuf(), PageSize()) != 0) {
        VantaRTSL_UartPrintf("check failed. <block %d, page %d>\r\n", Blk, Page);
        return -1;
    }
    return 0;
}

void ShowProgress(UINT32 Offset, UINT32 Size, bool Done)
{
    int Percent = Done ? 100 : static_cast<int>(VantaDivU32(Offset, Size / 100U));
    char Text[64];
    snprintf(Text, sizeof(Text), "\rprogress: %d", Percent);
    VantaRTSL_UartPrintf("%s", Text);
}

}  // namespace

int BldFwProgInitPtbBbt(void)
{
    VantaRTSL_NandReadSysPartitionTable(NULL);
    VantaRTSL_UartPrintf("Crc32 start.\r\n");
    if (VantaRTSL_NandSysPtbIsUsable(BldGetSysPtb()) == 1 && BldGetSysPtb()->BlkByteSize != 0U) {
        return 0;
    }
    VantaRTSL_UartPrintf("Created BBT start.\r\n");
    BldClearPartTables();
    if (VantaRTSL_NandCreateBBT() == -1) {
        VantaRTSL_UartPrintf("Created BBT failed.\r\n");
        return -1;
    }
    VantaRTSL_UartPrintf("Created PBT start.\r\n");
    BldFwProgCreatePtb();
    VantaRTSL_UartPrintf("write PBT start.\r\n");
    return VantaRTSL_NandWriteSysPartitionTable(NULL) | VantaRTSL_NandWriteUserPartitionTable(NULL);
}

int BldFwProgCreatePtb(void)
{
    const VANTA_PARTITION_CONFIG_s* pSysConfig = _VantaRTSL_NandCtrl.pSysPartConfig;
    const VANTA_PARTITION_CONFIG_s* pUserConfig = _VantaRTSL_NandCtrl.pUserPartConfig;
    if (pSysConfig == NULL || pUserConfig == NULL) {
        return -1;
    }
    VANTA_SYS_PARTITION_TABLE_s* pSys = BldGetSysPtb();
    VANTA_USER_PARTITION_TABLE_s* pUser = BldGetUserPtb();
    UINT32 Total = _VantaRTSL_NandCtrl.TotalNumBlk;

    pSys->BlkByteSize = _VantaRTSL_NandCtrl.BlkByteSize;
    int UserPtbBlk = VantaRTSL_NandFindGoodBlkForward(1);
    if (UserPtbBlk < 0) {
        return -1;
    }
    pSys->BlkAddrUserPTB = static_cast<UINT32>(UserPtbBlk);

    VantaRTSL_NandFillPartEntry(&pUser->Entry[0], &pUserConfig[0]);
    pUser->Entry[0].BlkCount = 1U;
    pUser->Entry[0].StartBlkAddr = static_cast<UINT32>(UserPtbBlk);
    VantaRTSL_NandFillPartEntry(&pSys->Entry[0], &pSysConfig[0]);
    pSys->Entry[0].StartBlkAddr = 0U;

    UINT32 Cursor = static_cast<UINT32>(UserPtbBlk) + 1U;
    if (Cursor >= Total) {
        return 0;
    }
    for (UINT32 id = 1; id < VANTA_NUM_SYS_PARTITION; id++) {
        VANTA_PARTITION_ENTRY_s* pEntry = &pSys->Entry[id];
        VantaRTSL_NandFillPartEntry(pEntry, &pSysConfig[id]);
        if (pEntry->BlkCount == 0U) {
            // An empty system partition still takes its start block.
            int Start = VantaRTSL_NandFindGoodBlkForward(Cursor);
            if (Start < 0) {
                return -1;
            }
            pEntry->StartBlkAddr = static_cast<UINT32>(Start);
            Cursor = static_cast<UINT32>(Start) + 1U;
        } else if (PlaceEntry(pEntry, &Cursor) != 0) {
            return -1;
        }
        if (Cursor >= Total) {
            return 0;
        }
    }
    for (UINT32 id = 1; id < VANTA_NUM_USER_PARTITION; id++) {
        VANTA_PARTITION_ENTRY_s* pEntry = &pUser->Entry[id];
        VantaRTSL_NandFillPartEntry(pEntry, &pUserConfig[id]);
        if (pEntry->ByteCount == 0U) {
            pEntry->BlkCount = 0U;
            pEntry->StartBlkAddr = 0U;
            continue;
        }
        if (pEntry->Attribute.Bits.FTL != 0U) {
            pEntry->BlkCount += VantaRTSL_NandFtlGetNumReservedBlk(static_cast<int>(pEntry->BlkCount));
        }
        if (PlaceEntry(pEntry, &Cursor) != 0) {
            return -1;
        }
        if (Cursor >= Total) {
            return 0;
        }
    }
    return 0;
}

int BldFwProgWriteBlocks(const UINT8* pData, UINT32 Size, UINT32 StartBlk, UINT32 NumBlk)
{
    if (NumBlk == 0U || StartBlk + NumBlk <= StartBlk) {
        return -6;
    }
    UINT32 Page = PageSize();
    UINT32 EndBlk = StartBlk + NumBlk;
    if (EndBlk > _VantaRTSL_NandCtrl.TotalNumBlk) {
        EndBlk = _VantaRTSL_NandCtrl.TotalNumBlk;
    }
    UINT32 Offset = 0U;
    bool Done = false;
    bool LastEraseFailed = false;
    for (UINT32 Blk = StartBlk; Blk < EndBlk; Blk++) {
        int Mark = VantaRTSL_NandGetBlkMark(Blk);
        if (Mark == VANTA_NAND_BLK_FACTORY_BAD) {
            VantaRTSL_UartPrintf("initial bad block.<block %d>\r\n Try next block...\r\n", Blk);
            continue;
        }
        if (Mark == VANTA_NAND_BLK_RUNTIME_BAD) {
            VantaRTSL_NandSetBlkMark(Blk, VANTA_NAND_BLK_GOOD);
        }
        if (VantaRTSL_NandEraseBlock(Blk) != 0) {
            VantaRTSL_UartPrintf("erase failed. <block %d> Try next block...\r\n", Blk);
            VantaRTSL_NandSetBlkMark(Blk, VANTA_NAND_BLK_RUNTIME_BAD);
            LastEraseFailed = (Blk == StartBlk + NumBlk - 1U);
            continue;
        }
        if (Done) {
            continue;
        }
        UINT32 BlkOffset = Offset;
        bool BlkDone = Done;
        bool Failed = false;
        for (UINT32 p = 0; p < PagesPerBlock(); p++) {
            const UINT8* pSrc = BlkDone ? BldProgZeroBuf : pData + BlkOffset;
            if (WritePage(Blk, p, pSrc) != 0) {
                Failed = true;
                break;
            }
            if (!BlkDone) {
                BlkOffset += Page;
                BlkDone = BlkOffset >= Size;
            }
        }
        if (Failed) {
            VantaRTSL_NandSetBlkMark(Blk, VANTA_NAND_BLK_RUNTIME_BAD);
            VantaRTSL_UartPrintf("late developed bad block. <block %d>\r\n", Blk);
            continue;
        }
        Offset = BlkOffset;
        Done = BlkDone;
        ShowProgress(Offset, Size, Done);
    }
    VantaRTSL_NandUpdateBBT(_VantaRTSL_NandCtrl.BbtVersion, BldGetUserPtb()->NAND_BlkAddrPrimaryBBT,
                            BldGetUserPtb()->NAND_BlkAddrMirrorBBT);
    return (Done && !LastEraseFailed) ? 0 : -6;
}

void BldShowImgHeader(const VANTA_IMG_HEADER* pHeader)
{
    FlashFwProg_ShowImgHeaderMasked(pHeader, 0xFFFFFFFFU);
}

int BldFwProgSysPartition(int PartID, UINT8* pImage)
{
    if (PartID < 0 || PartID >= VANTA_NUM_SYS_PARTITION) {
        return -1;
    }
    VANTA_PARTITION_ENTRY_s* pEntry = BldGetSysPartEntry(static_cast<UINT32>(PartID));
    bool Bootstrap = (PartID == VANTA_SYS_PARTITION_BOOTSTRAP);
    int Rc = CheckImage(pImage, PartID, &_VantaRTSL_NandCtrl.pSysPartConfig[PartID], Bootstrap, false);
    if (Rc != 0) {
        return Rc;
    }
    VantaRTSL_UartPrintf("\rProgram image to NAND flash ...\r\n");
    const VANTA_IMG_HEADER* pHeader = reinterpret_cast<const VANTA_IMG_HEADER*>(pImage);
    const UINT8* pBody = pImage + VANTA_IMG_HEADER_SIZE;
    if (Bootstrap) {
        Rc = ProgramBootstrap(pBody, pHeader->ImgLen);
    } else {
        Rc = BldFwProgWriteBlocks(pBody, pHeader->ImgLen, pEntry->StartBlkAddr, pEntry->BlkCount);
    }
    if (Rc < 0) {
        return Rc;
    }
    StoreImage(pEntry, pHeader);
    VantaRTSL_NandWriteSysPartitionTable(NULL);
    return Rc;
}

int BldFwProgUserPartition(int PartID, UINT8* pImage)
{
    if (PartID < 1 || PartID >= VANTA_NUM_USER_PARTITION) {
        return -1;
    }
    const VANTA_PARTITION_ENTRY_s* pPrev = (PartID == VANTA_USER_PARTITION_SYS_SOFTWARE)
                                               ? BldGetSysPartEntry(VANTA_SYS_PARTITION_HYPERVISOR)
                                               : BldGetUserPartEntry(static_cast<UINT32>(PartID - 1));
    UINT64 After = static_cast<UINT64>(pPrev->StartBlkAddr) + pPrev->BlkCount;
    int StartBlk = (After < _VantaRTSL_NandCtrl.TotalNumBlk)
                       ? VantaRTSL_NandFindGoodBlkForward(static_cast<UINT32>(After))
                       : -1;
    if (StartBlk < 0) {
        return -1;
    }
    const VANTA_PARTITION_CONFIG_s* pConfig = &_VantaRTSL_NandCtrl.pUserPartConfig[PartID];
    int Rc = CheckImage(pImage, PartID, pConfig, false, true);
    if (Rc != 0) {
        return Rc;
    }
    VantaRTSL_UartPrintf("\rProgram image to NAND flash ...\r\n");
    const VANTA_IMG_HEADER* pHeader = reinterpret_cast<const VANTA_IMG_HEADER*>(pImage);
    VANTA_PARTITION_ENTRY_s* pEntry = BldGetUserPartEntry(static_cast<UINT32>(PartID));
    pEntry->StartBlkAddr = static_cast<UINT32>(StartBlk);
    pEntry->ByteCount = pConfig->ByteCount;
    pEntry->ActualByteSize = pHeader->ImgLen;
    pEntry->BlkCount = VantaCeilDivU32(pConfig->ByteCount, BldGetSysPtb()->BlkByteSize);
    Rc = BldFwProgWriteBlocks(pImage + VANTA_IMG_HEADER_SIZE, pHeader->ImgLen, pEntry->StartBlkAddr,
                              pEntry->BlkCount);
    if (Rc >= 0) {
        StoreImage(pEntry, pHeader);
        VantaRTSL_NandWriteUserPartitionTable(NULL);
    }
    return Rc;
}
