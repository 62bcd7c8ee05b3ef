// Partition readers of the bootloader: entries, whole images and byte ranges of images, read
// the way the programmer stores them (from page 0 of each good block of the span, in order),
// and the bootloader magic code test.
#include <string.h>

#include "VantaRTSL_FIO.h"
#include "VantaRTSL_NAND_BBM.h"
#include "VantaRTSL_NAND_Partition.h"

VANTA_PARTITION_ENTRY_s* VantaRTSL_NandGetPartEntry(int PartFlag, UINT32 PartID)
{
    if (PartFlag != 0) {
        return (PartID < VANTA_NUM_USER_PARTITION) ? &_pVantaRTSL_NandUserPartTable->Entry[PartID] : NULL;
    }
    return (PartID < VANTA_NUM_SYS_PARTITION) ? &_pVantaRTSL_NandSysPartTable->Entry[PartID] : NULL;
}

int VantaRTSL_NandReadPartition(int PartFlag, UINT32 PartID, UINT8* pDataBuf)
{
    const VANTA_PARTITION_ENTRY_s* pEntry = VantaRTSL_NandGetPartEntry(PartFlag, PartID);
    if (pEntry == NULL || pDataBuf == NULL || _VantaRTSL_NandCtrl.pNandDevInfo == NULL) {
        return -1;
    }
    return VantaRTSL_NandReadPartitionPartial(PartFlag, PartID, 0, pEntry->ActualByteSize, pDataBuf);
}

int VantaRTSL_NandReadPartitionPartial(int PartFlag, UINT32 PartID, UINT32 StartPos, UINT32 Size, UINT8* pDataBuf)
{
    const VANTA_PARTITION_ENTRY_s* pEntry = VantaRTSL_NandGetPartEntry(PartFlag, PartID);
    if (pEntry == NULL) {
        return (Size == 0U) ? 0 : -1;
    }
    if (Size == 0U) {
        return 0;
    }
    const VANTA_NAND_DEV_INFO_s* pDev = _VantaRTSL_NandCtrl.pNandDevInfo;
    if (pDataBuf == NULL || pDev == NULL || pDev->MainByteSize == 0U || pDev->BlockPageSize == 0U) {
        return -1;
    }
    const UINT32 PageSize = pDev->MainByteSize;
    const UINT32 BlkPages = pDev->BlockPageSize;
    // Whole pages go straight to the destination, at most a work buffer's worth per call, since
    // the driver bounces unaligned destinations through it.
    UINT32 MaxRunPages = VANTA_FDMA_WORK_BUF_MAIN_SIZE / PageSize;
    UINT8* pBounce = _VantaRTSL_FioCtrl.pWorkBufMain;

    UINT32 DataPage = StartPos / PageSize;
    UINT32 Offset = StartPos % PageSize;
    UINT32 DataBlk = DataPage / BlkPages;
    int Blk = VantaRTSL_NandSpanDataBlock(pEntry->StartBlkAddr, pEntry->BlkCount, DataBlk);
    UINT32 Page = DataPage % BlkPages;

    while (Size > 0U) {
        if (Page == BlkPages) {
            // The next data block: the next good block of the span.
            UINT64 Left = static_cast<UINT64>(pEntry->StartBlkAddr) + pEntry->BlkCount - static_cast<UINT64>(Blk) - 1U;
            Blk = VantaRTSL_NandSpanDataBlock(static_cast<UINT32>(Blk) + 1U, static_cast<UINT32>(Left), 0U);
            Page = 0;
        }
        if (Blk < 0) {
            return -1;
        }
        UINT32 PageAddr = static_cast<UINT32>(Blk) * BlkPages + Page;
        if (Offset != 0U || Size < PageSize) {
            // Part of a page: through the bounce page.
            int Rval = VantaRTSL_NandRead(PageAddr, 1, pBounce, NULL);
            if (Rval != 0) {
                return Rval;
            }
            UINT32 Bytes = PageSize - Offset;
            if (Size < Bytes) {
                Bytes = Size;
            }
            memcpy(pDataBuf, pBounce + Offset, Bytes);
            pDataBuf += Bytes;
            Size -= Bytes;
            Offset = 0;
            Page++;
            continue;
        }
        UINT32 Run = BlkPages - Page;
        if (Run > Size / PageSize) {
            Run = Size / PageSize;
        }
        if (Run > MaxRunPages) {
            Run = MaxRunPages;
        }
        int Rval = VantaRTSL_NandRead(PageAddr, Run, pDataBuf, NULL);
        if (Rval != 0) {
            return Rval;
        }
        pDataBuf += Run * PageSize;
        Size -= Run * PageSize;
        Page += Run;
    }
    return 0;
}

int VantaRTSL_NandSpanDataBlock(UINT32 StartBlk, UINT32 NumBlk, UINT32 k)
{
    // Blocks beyond the device are never good, so the span ends at the device's end.
    UINT64 SpanEnd = static_cast<UINT64>(StartBlk) + NumBlk;
    UINT64 EndBlk = (SpanEnd < _VantaRTSL_NandCtrl.TotalNumBlk) ? SpanEnd : _VantaRTSL_NandCtrl.TotalNumBlk;
    for (UINT64 Blk = StartBlk; Blk < EndBlk; Blk++) {
        if (VantaRTSL_NandGetBlkMark(static_cast<UINT32>(Blk)) == VANTA_NAND_BLK_GOOD) {
            if (k == 0U) {
                return static_cast<int>(Blk);
            }
            k--;
        }
    }
    return -1;
}

int VantaRTSL_NandIsBldMagicCodeSet(void)
{
    return (_pVantaRTSL_NandUserPartTable->BldMagicCode == *VantaAddr<UINT32>(VANTA_BOOT_MAGIC_REFERENCE_ADDR)) ? 1 : 0;
}
