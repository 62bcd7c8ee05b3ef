// Writing images into NAND partitions: one skip-bad-block writer with read-back verification,
// the bootstrap writer, and retiring an entry's image before its blocks are rewritten.
#include "VantaRTSL_NAND_Write.h"

#include <string.h>

#include "VantaPort.h"
#include "VantaRTSL_NAND.h"
#include "VantaRTSL_NAND_BBM.h"
#include "VantaRTSL_UART.h"
#include "VantaReturnCode.h"

namespace {

// Set once this program run has rewritten the bad block table's copies.
bool BbtRewritten = false;

UINT32 PageSize(void)
{
    return _VantaRTSL_NandCtrl.pNandDevInfo->MainByteSize;
}

UINT32 BlockPages(void)
{
    return _VantaRTSL_NandCtrl.pNandDevInfo->BlockPageSize;
}

// The bootstrap's room in block 0: its pages (4096 bytes on the board's device).
UINT32 BootstrapBytes(void)
{
    return _VantaRTSL_NandCtrl.BstPageCount * PageSize();
}

// Whether Size bytes at pA and pB are equal. When both addresses and the size are multiples of 8
// (the page buffers are, and so is image data at its usual offsets) it compares 64-bit words,
// eight times fewer loads than the C library's byte loop.
bool BytesEqual(const UINT8* pA, const UINT8* pB, UINT32 Size)
{
    if ((((UINTPTR)pA | (UINTPTR)pB | Size) & 7U) != 0) {
        return memcmp(pA, pB, Size) == 0;
    }
    const UINT8* pWordsA = static_cast<const UINT8*>(__builtin_assume_aligned(pA, 8));
    const UINT8* pWordsB = static_cast<const UINT8*>(__builtin_assume_aligned(pB, 8));
    for (UINT32 At = 0; At < Size; At += 8) {
        UINT64 WordA;
        UINT64 WordB;
        __builtin_memcpy(&WordA, pWordsA + At, 8);
        __builtin_memcpy(&WordB, pWordsB + At, 8);
        if (WordA != WordB) {
            return false;
        }
    }
    return true;
}

// The source of the page at Offset: the data itself while a whole page is left, else the zero
// buffer with the rest of the data copied in (ZeroAgain tells the caller to clear it after).
const UINT8* PageSource(const UINT8* pData, UINT32 Size, UINT32 Offset, const VANTA_NAND_WRITER_s* pWriter,
                        bool* pZeroAgain)
{
    *pZeroAgain = false;
    if (Offset >= Size) {
        return pWriter->pZeroBuf;
    }
    UINT32 Left = Size - Offset;
    if (Left >= PageSize()) {
        return pData + Offset;
    }
    memcpy(pWriter->pZeroBuf, pData + Offset, Left);
    *pZeroAgain = true;
    return pWriter->pZeroBuf;
}

// Programs one page, reads it back and compares: 0, the failing program or read code, or -6
// when the page reads back different; each failure is announced.
int WritePage(UINT32 Blk, UINT32 Page, const UINT8* pSrc, const VANTA_NAND_WRITER_s* pWriter)
{
    UINT32 PageAddr = Blk * BlockPages() + Page;
    int Rc = VantaRTSL_NandProgram(PageAddr, 1, const_cast<UINT8*>(pSrc), NULL);
    if (Rc != 0) {
        VantaRTSL_UartPrintf("program failed. <block %d, page %d>\r\n", Blk, Page);
        return Rc;
    }
    Rc = VantaRTSL_NandRead(PageAddr, 1, pWriter->pChkBuf, NULL);
    if (Rc != 0) {
        VantaRTSL_UartPrintf("read failed. <block %d, page %d>\r\n", Blk, Page);
        return Rc;
    }
    if (!BytesEqual(pSrc, pWriter->pChkBuf, PageSize())) {
        VantaRTSL_UartPrintf("check failed. <block %d, page %d>\r\n", Blk, Page);
        return VANTA_RC_OUT_OF_GOOD_BLOCKS;
    }
    return 0;
}

// Pages Offset onwards of the data (zero pages once it is written) into the first Pages pages of
// Blk; *pOffset advances by the data pages written. 0 or the first failing page's code.
int WritePages(UINT32 Blk, UINT32 Pages, const UINT8* pData, UINT32 Size, UINT32* pOffset,
               const VANTA_NAND_WRITER_s* pWriter)
{
    for (UINT32 Page = 0; Page < Pages; Page++) {
        bool ZeroAgain = false;
        const UINT8* pSrc = PageSource(pData, Size, *pOffset, pWriter, &ZeroAgain);
        int Rc = WritePage(Blk, Page, pSrc, pWriter);
        if (ZeroAgain) {
            memset(pWriter->pZeroBuf, 0, PageSize());
        }
        if (Rc != 0) {
            return Rc;
        }
        if (*pOffset < Size) {
            *pOffset += PageSize();
        }
    }
    return 0;
}

// One block of the writer's range. Offset and Done advance only when the block is good and
// receives data; the block's mark records what happened.
void WriteRangeBlock(UINT32 Blk, const UINT8* pData, UINT32 Size, UINT32* pOffset, bool* pDone,
                     const VANTA_NAND_WRITER_s* pWriter)
{
    int Mark = VantaRTSL_NandGetBlkMark(Blk);
    if (Mark == VANTA_NAND_BLK_FACTORY_BAD) {
        VantaRTSL_UartPrintf("initial bad block.<block %d>\r\n Try next block...\r\n", Blk);
        return;
    }
    if (Mark == VANTA_NAND_BLK_RUNTIME_BAD && pWriter->ShowRuntimeBad != 0U) {
        VantaRTSL_UartPrintf("runtime bad block <block %d>...\r\n", Blk);
    }
    bool MarkChanged = false;
    if (VantaRTSL_NandEraseAndMark(Blk, &MarkChanged) != 0) {
        VantaRTSL_UartPrintf("erase failed. <block %d> Try next block...\r\n", Blk);
        return;
    }
    if (*pDone) {
        return;  // after the data the blocks of the range are only erased
    }
    UINT32 Offset = *pOffset;
    if (WritePages(Blk, BlockPages(), pData, Size, &Offset, pWriter) != 0) {
        (void)VantaRTSL_NandSetBlkMark(Blk, VANTA_NAND_BLK_RUNTIME_BAD);
        VantaRTSL_UartPrintf("late developed bad block. <block %d>\r\n", Blk);
        return;
    }
    *pOffset = Offset;
    *pDone = (Offset >= Size);
    if (pWriter->pShowProgress != NULL) {
        pWriter->pShowProgress(*pDone ? 100U : VantaDivU32(Offset, VantaDivU32(Size, 100U)));
    }
}

}  // namespace

extern "C" {

int VantaRTSL_NandWriteBlocks(const UINT8* pData, UINT32 Size, UINT32 StartBlk, UINT32 NumBlk,
                              const VANTA_NAND_WRITER_s* pWriter)
{
    if (NumBlk == 0U || StartBlk + NumBlk <= StartBlk) {
        return VANTA_RC_OUT_OF_GOOD_BLOCKS;
    }
    UINT32 Offset = 0;
    bool Done = false;
    bool MarkChanged = false;
    for (UINT32 Blk = StartBlk; Blk - StartBlk < NumBlk && Blk < _VantaRTSL_NandCtrl.TotalNumBlk; Blk++) {
        int Before = VantaRTSL_NandGetBlkMark(Blk);
        WriteRangeBlock(Blk, pData, Size, &Offset, &Done, pWriter);
        MarkChanged = MarkChanged || (VantaRTSL_NandGetBlkMark(Blk) != Before);
    }

    // Every rewrite of the bad block table opens a window in which a copy is erased, so it is
    // rewritten when a mark changed, and once per program run so that a copy an earlier run
    // left half-written is made whole again.
    int BbtRc = 0;
    if (MarkChanged || !BbtRewritten) {
        BbtRewritten = true;
        if (MarkChanged) {
            // A newer table gets a newer version, so that a load picks it over an older copy.
            _VantaRTSL_NandCtrl.BbtVersion = static_cast<UINT8>(_VantaRTSL_NandCtrl.BbtVersion + 1U);
        }
        const VANTA_USER_PARTITION_TABLE_s* pUser = _pVantaRTSL_NandUserPartTable;
        BbtRc = VantaRTSL_NandUpdateBBT(_VantaRTSL_NandCtrl.BbtVersion, pUser->NAND_BlkAddrPrimaryBBT,
                                        pUser->NAND_BlkAddrMirrorBBT);
        if (BbtRc != 0) {
            VantaRTSL_UartPrintf("VantaRTSL_NandUpdateBBT FAIL");
        }
    }
    if (!Done) {
        return VANTA_RC_OUT_OF_GOOD_BLOCKS;
    }
    return (BbtRc == 0) ? 0 : ((BbtRc < 0) ? BbtRc : VANTA_RC_FAILED);
}

int VantaRTSL_NandWriteBootstrap(const UINT8* pData, UINT32 Size, const VANTA_PARTITION_ENTRY_s* pNamed,
                                 const VANTA_NAND_WRITER_s* pWriter)
{
    VANTA_PARTITION_ENTRY_s* pEntry = &_pVantaRTSL_NandSysPartTable->Entry[VANTA_SYS_PARTITION_BOOTSTRAP];
    UINT32 Pages = _VantaRTSL_NandCtrl.BstPageCount;
    if (Size > BootstrapBytes()) {
        return VANTA_RC_TOO_LONG;
    }
    int Rc = VantaRTSL_NandEraseBlock(0);
    if (Rc != 0) {
        return Rc;
    }
    UINT32 Offset = 0;
    Rc = WritePages(0, Pages, pData, Size, &Offset, pWriter);
    if (Rc != 0) {
        // The erase took the system table with it: it goes back into its still erased pages,
        // naming no bootstrap, so that the layout and the other entries survive.
        VantaRTSL_NandClearPartImage(pEntry);
        (void)VantaRTSL_NandProgramSysTablePages(NULL);
        return Rc;
    }
    // The same erase serves the table, which now names the new bootstrap.
    *pEntry = *pNamed;
    int TableRc = VantaRTSL_NandProgramSysTablePages(NULL);
    return (TableRc == 0) ? 0 : ((TableRc < 0) ? TableRc : VANTA_RC_FAILED);
}

void VantaRTSL_NandShowPercent(UINT32 Percent)
{
    VantaRTSL_UartPrintf("\r\033[A\033[32C\033[0K%3u%%\r\n", Percent);
}

int VantaRTSL_NandProgramBootstrapImage(const UINT8* pBody, UINT32 ImgLen, const VANTA_PARTITION_ENTRY_s* pNamed,
                                        const VANTA_NAND_WRITER_s* pWriter)
{
    if (ImgLen > BootstrapBytes()) {
        VantaRTSL_UartPrintf("\rBST length is bigger than 4KB\r\n");
        return VANTA_RC_TOO_LONG;
    }
    int Rc = VantaRTSL_NandWriteBootstrap(pBody, ImgLen, pNamed, pWriter);
    VantaRTSL_NandShowPercent((Rc == 0) ? 100U : 0U);
    return Rc;
}

int VantaRTSL_NandRetirePartImage(int PartFlag, UINT32 PartID)
{
    VANTA_PARTITION_ENTRY_s* pEntry = VantaRTSL_NandGetPartEntry(PartFlag, PartID);
    if (pEntry == NULL) {
        return VANTA_RC_FAILED;
    }
    if (pEntry->ActualByteSize == 0U) {
        return 0;  // names no image already
    }
    VantaRTSL_NandClearPartImage(pEntry);
    return (PartFlag == 0) ? VantaRTSL_NandWriteSysPartitionTable(NULL) : VantaRTSL_NandWriteUserPartitionTable(NULL);
}

int VantaRTSL_NandWritePartImage(int PartFlag, UINT32 PartID, const UINT8* pData, UINT32 Size,
                                 const VANTA_NAND_WRITER_s* pWriter)
{
    int Rc = VantaRTSL_NandRetirePartImage(PartFlag, PartID);
    if (Rc != 0) {
        return (Rc < 0) ? Rc : VANTA_RC_FAILED;
    }
    const VANTA_PARTITION_ENTRY_s* pEntry = VantaRTSL_NandGetPartEntry(PartFlag, PartID);
    return VantaRTSL_NandWriteBlocks(pData, Size, pEntry->StartBlkAddr, pEntry->BlkCount, pWriter);
}

int VantaRTSL_NandAfterTableWrite(int Rc, int TableRc)
{
    return (TableRc != 0) ? ((TableRc < 0) ? TableRc : VANTA_RC_FAILED) : Rc;
}

VANTA_NAND_PROGRAM_RESULT_s VantaRTSL_NandProgramPartition(int PartFlag, UINT32 PartID, UINT32 Cursor,
                                                           const VANTA_NAND_IMAGE_s* pImage,
                                                           const VANTA_NAND_PROGRAM_s* pProgram)
{
    VANTA_NAND_PROGRAM_RESULT_s Result = {VANTA_RC_FAILED, 0, 0, 0U};
    VANTA_PARTITION_ENTRY_s* pEntry = VantaRTSL_NandGetPartEntry(PartFlag, PartID);
    if (pEntry == NULL) {
        return Result;
    }
    const VANTA_PARTITION_CONFIG_s* pConfig =
        (PartFlag != 0) ? &_VantaRTSL_NandCtrl.pUserPartConfig[PartID] : &_VantaRTSL_NandCtrl.pSysPartConfig[PartID];
    bool Bootstrap = (PartFlag == 0 && PartID == VANTA_SYS_PARTITION_BOOTSTRAP);
    if (PartFlag != 0) {
        Result.ImageRc = VantaRTSL_NandPlaceUserPartition(PartID, Cursor);
        if (Result.ImageRc != 0) {
            return Result;
        }
    }
    Result.Placed = 1U;
    if (!Bootstrap) {
        Result.ImageRc = VantaRTSL_NandWritePartImage(PartFlag, PartID, pImage->pBody, pImage->Len, pProgram->pWriter);
    }
    VANTA_PARTITION_ENTRY_s Named = *pEntry;
    Named.ActualByteSize = pImage->Len;
    if (pProgram->AttributeFromFlag != 0U) {
        Named.Attribute.Data = pImage->Flag;
    } else {
        Named.Attribute = pConfig->Attribute;
    }
    Named.RamLoadAddr = pImage->MemAddr;
    Named.ImageCRC32 = pImage->Crc32;
    if (Bootstrap) {
        Result.ImageRc = VantaRTSL_NandProgramBootstrapImage(pImage->pBody, pImage->Len, &Named, pProgram->pWriter);
        return Result;
    }
    if (pProgram->pBeforeNaming != NULL) {
        Result.HookRc = pProgram->pBeforeNaming(&Named, Result.ImageRc, pProgram->pArg);
    }
    if (Result.ImageRc < 0) {
        return Result;
    }
    *pEntry = Named;
    if (PartFlag != 0) {
        Result.TableRc = VantaRTSL_NandWriteUserPartitionTable(NULL);
    } else if (pProgram->DeferSysTable == 0U) {
        Result.TableRc = VantaRTSL_NandWriteSysPartitionTable(NULL);
    }
    return Result;
}

}  // extern "C"
