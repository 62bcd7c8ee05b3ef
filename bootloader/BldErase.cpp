// Partition and whole-device erase. Only valid tables are trusted: with damaged ones the
// calibration partition could not be found and a span could reach past the device.
#include "BldErase.h"

#include "BldPartTables.h"
#include "VantaRTSL_NAND.h"
#include "VantaRTSL_NAND_BBM.h"
#include "VantaRTSL_UART.h"

namespace {

bool TablesValid(void)
{
    return BldIsSysPtbValid() == 1 && BldIsUserPtbValid() == 1;
}

int ErasePartition(int PartFlag, VANTA_PARTITION_ENTRY_s* pEntry, UINT32 id)
{
    if (pEntry == NULL || !TablesValid() || BldIsSpanInDevice(pEntry) == 0) {
        return -1;
    }
    // Cleared first, so that a partition marked erased is erased again.
    pEntry->Attribute.Bits.Erased = 0;
    return VantaRTSL_NandErasePartition(PartFlag, id);
}

}  // namespace

int BldEraseSysPartition(UINT32 id)
{
    return ErasePartition(0, BldGetSysPartEntry(id), id);
}

int BldEraseUserPartition(UINT32 id)
{
    return ErasePartition(1, BldGetUserPartEntry(id), id);
}

int BldEraseAll(void)
{
    if (!TablesValid()) {
        return -1;
    }
    const VANTA_PARTITION_ENTRY_s* pCalib = BldGetUserPartEntry(VANTA_USER_PARTITION_CALIBRATION_DATA);
    UINT64 CalibStart = pCalib->StartBlkAddr;
    UINT64 CalibEnd = CalibStart + pCalib->BlkCount;
    int Rc = 0;  // a block that does not erase fails the whole erase, after the others are erased
    for (UINT64 Blk = 0; Blk < _VantaRTSL_NandCtrl.TotalNumBlk; Blk++) {
        if (Blk >= CalibStart && Blk < CalibEnd) {
            VantaRTSL_UartPrintf("\r\nSkip calibration partition\r\n");
            Blk = CalibEnd - 1U;
            continue;
        }
        UINT32 b = static_cast<UINT32>(Blk);
        if (VantaRTSL_NandGetBlkMark(b) != VANTA_NAND_BLK_FACTORY_BAD && VantaRTSL_NandEraseBlock(b) != 0) {
            VantaRTSL_UartPrintf("erase failed. <block %u>\r\n", b);
            Rc = -1;
        }
    }
    BldClearPartTables();
    return Rc;
}
