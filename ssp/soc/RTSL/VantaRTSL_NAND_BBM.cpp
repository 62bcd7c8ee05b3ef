// NAND bad block table: marks, good-block searches, creation from the factory marks, and the
// load and rewrite of the two stored copies.
#include "VantaRTSL_NAND_BBM.h"

#include <string.h>

#include "VantaRTSL_FIO.h"
#include "VantaRTSL_NAND.h"
#include "VantaRTSL_NAND_Partition.h"

namespace {

bool BlkInTable(UINT32 BlkAddr)
{
    return BlkAddr < _VantaRTSL_NandCtrl.TotalNumBlk && BlkAddr < VANTA_NAND_BBT_MAX_NUM_BLK;
}

// Bytes of one stored copy: the main areas of its pages.
UINT32 CopyMainBytes(void)
{
    return static_cast<UINT32>(_VantaRTSL_NandCtrl.BbtPageCount) * _VantaRTSL_NandCtrl.pNandDevInfo->MainByteSize;
}

UINT32 CopySpareBytes(void)
{
    return static_cast<UINT32>(_VantaRTSL_NandCtrl.BbtPageCount) * _VantaRTSL_NandCtrl.pNandDevInfo->SpareByteSize;
}

bool CopyFitsWorkBuffers(void)
{
    return CopyMainBytes() <= VANTA_FDMA_WORK_BUF_MAIN_SIZE && CopySpareBytes() <= VANTA_FDMA_WORK_BUF_SPARE_SIZE;
}

// A copy address from the user table; block 0 holds the bootstrap, so it never holds a copy.
bool IsCopyBlk(int BlkAddr)
{
    return BlkAddr >= 1 && static_cast<UINT32>(BlkAddr) < _VantaRTSL_NandCtrl.TotalNumBlk;
}

// Erases the copy's block and programs the DRAM table into it, with the copy's signature and
// the version in every page's spare area. The pages are built in the work buffers, so nothing
// beyond the table's bytes is read.
int WriteCopy(UINT32 BlkAddr, UINT32 Signature, UINT32 Version)
{
    const VANTA_NAND_DEV_INFO_s* pDev = _VantaRTSL_NandCtrl.pNandDevInfo;
    UINT8* pMain = _VantaRTSL_FioCtrl.pWorkBufMain;
    UINT8* pSpare = _VantaRTSL_FioCtrl.pWorkBufSpare;
    UINT32 MainBytes = CopyMainBytes();
    UINT32 TableBytes = (MainBytes < VANTA_NAND_BBT_BYTE_SIZE) ? MainBytes : VANTA_NAND_BBT_BYTE_SIZE;

    memset(pSpare, 0xff, CopySpareBytes());
    for (UINT32 Page = 0; Page < _VantaRTSL_NandCtrl.BbtPageCount; Page++) {
        pSpare[Page * pDev->SpareByteSize + _VantaRTSL_NandCtrl.BbtSignatureOffset] = static_cast<UINT8>(Signature);
        pSpare[Page * pDev->SpareByteSize + _VantaRTSL_NandCtrl.BbtVersionOffset] = static_cast<UINT8>(Version);
    }
    memset(pMain, 0xff, MainBytes);
    memcpy(pMain, _pVantaRTSL_NandBadBlkTable, TableBytes);

    int Rval = VantaRTSL_NandEraseBlock(BlkAddr);
    if (Rval != 0) {
        return Rval;
    }
    return VantaRTSL_NandProgram(BlkAddr * pDev->BlockPageSize, _VantaRTSL_NandCtrl.BbtPageCount, pMain, pSpare);
}

}  // namespace

int VantaRTSL_NandGetBlkMark(UINT32 BlkAddr)
{
    if (!BlkInTable(BlkAddr)) {
        return VANTA_NAND_BLK_FACTORY_BAD;
    }
    UINT32 Index = BlkAddr + VANTA_NAND_BBT_FIRST_MARK;
    return (_pVantaRTSL_NandBadBlkTable[Index / 4U] >> ((Index % 4U) * 2U)) & 3U;
}

int VantaRTSL_NandSetBlkMark(UINT32 BlkAddr, int BlkMark)
{
    if (!BlkInTable(BlkAddr)) {
        return -1;
    }
    UINT32 Index = BlkAddr + VANTA_NAND_BBT_FIRST_MARK;
    UINT32 Shift = (Index % 4U) * 2U;
    UINT8* pByte = &_pVantaRTSL_NandBadBlkTable[Index / 4U];
    *pByte = static_cast<UINT8>((*pByte & ~(3U << Shift)) | ((static_cast<UINT32>(BlkMark) & 3U) << Shift));
    return 0;
}

int VantaRTSL_NandFindGoodBlkForward(UINT32 BlkAddr)
{
    return VantaRTSL_NandFindMarkBlkForward(BlkAddr, VANTA_NAND_BLK_GOOD);
}

int VantaRTSL_NandFindGoodBlkBackward(UINT32 BlkAddr)
{
    if (_VantaRTSL_NandCtrl.TotalNumBlk == 0U) {
        return -1;
    }
    // Blocks beyond the device are never good: start at its last block.
    UINT32 Last = _VantaRTSL_NandCtrl.TotalNumBlk - 1U;
    for (UINT32 Blk = (BlkAddr < Last) ? BlkAddr : Last;; Blk--) {
        if (VantaRTSL_NandGetBlkMark(Blk) == VANTA_NAND_BLK_GOOD) {
            return static_cast<int>(Blk);
        }
        if (Blk == 0U) {
            return -1;
        }
    }
}

int VantaRTSL_NandFindMarkBlkForward(UINT32 StartBlkAddr, UINT32 BlkMark)
{
    for (UINT32 Blk = StartBlkAddr; Blk < _VantaRTSL_NandCtrl.TotalNumBlk; Blk++) {
        if (static_cast<UINT32>(VantaRTSL_NandGetBlkMark(Blk)) == BlkMark) {
            return static_cast<int>(Blk);
        }
    }
    return -1;
}

int VantaRTSL_NandCreateBBT(void)
{
    const VANTA_NAND_DEV_INFO_s* pDev = _VantaRTSL_NandCtrl.pNandDevInfo;
    if (pDev == NULL) {
        return -1;
    }
    UINT8* pSpare = _VantaRTSL_FioCtrl.pWorkBufSpare;
    UINT32 MarkOffset = _VantaRTSL_NandCtrl.BadBlkMarkOffset;

    memset(_pVantaRTSL_NandBadBlkTable, 0xff, VANTA_NAND_BBT_BYTE_SIZE);
    for (UINT32 Blk = 0; Blk < _VantaRTSL_NandCtrl.TotalNumBlk; Blk++) {
        // The factory mark may sit in page 0 or page 1; the read's result is not looked at.
        (void)VantaRTSL_NandRead(Blk * pDev->BlockPageSize, 2, NULL, pSpare);
        bool FactoryBad = pSpare[MarkOffset] != 0xffU || pSpare[pDev->SpareByteSize + MarkOffset] != 0xffU;
        (void)VantaRTSL_NandSetBlkMark(Blk, FactoryBad ? VANTA_NAND_BLK_FACTORY_BAD : VANTA_NAND_BLK_GOOD);
    }

    VANTA_USER_PARTITION_TABLE_s* pUser = _pVantaRTSL_NandUserPartTable;
    VANTA_SYS_PARTITION_TABLE_s* pSys = _pVantaRTSL_NandSysPartTable;
    int Primary = (_VantaRTSL_NandCtrl.TotalNumBlk == 0U)
                      ? -1
                      : VantaRTSL_NandFindGoodBlkBackward(_VantaRTSL_NandCtrl.TotalNumBlk - 1U);
    int Mirror = (Primary > 0) ? VantaRTSL_NandFindGoodBlkBackward(static_cast<UINT32>(Primary) - 1U) : -1;
    pUser->NAND_BlkAddrPrimaryBBT = Primary;
    pUser->NAND_BlkAddrMirrorBBT = Mirror;
    _VantaRTSL_NandCtrl.BbtVersion = 0;
    pSys->NAND_SignaturePrimaryBBT = VANTA_NAND_BBT_SIGNATURE_PRIMARY;
    pSys->NAND_SignatureMirrorBBT = VANTA_NAND_BBT_SIGNATURE_MIRROR;

    return VantaRTSL_NandUpdateBBT(0, Primary, Mirror);
}

int VantaRTSL_NandLoadBBT(UINT32 BlkAddr)
{
    const VANTA_NAND_DEV_INFO_s* pDev = _VantaRTSL_NandCtrl.pNandDevInfo;
    if (pDev == NULL || !CopyFitsWorkBuffers()) {
        return -1;
    }
    if (!IsCopyBlk(static_cast<int>(BlkAddr))) {
        return -1;
    }
    UINT8* pMain = _VantaRTSL_FioCtrl.pWorkBufMain;
    UINT8* pSpare = _VantaRTSL_FioCtrl.pWorkBufSpare;
    int Rval = VantaRTSL_NandRead(BlkAddr * pDev->BlockPageSize, _VantaRTSL_NandCtrl.BbtPageCount, pMain, pSpare);
    if (Rval != 0) {
        return Rval;
    }

    // An erased or foreign block is not a table: the signature must be the one of this copy.
    const VANTA_USER_PARTITION_TABLE_s* pUser = _pVantaRTSL_NandUserPartTable;
    bool IsPrimary = static_cast<INT32>(BlkAddr) == pUser->NAND_BlkAddrPrimaryBBT;
    UINT8 Signature = static_cast<UINT8>(IsPrimary ? VANTA_NAND_BBT_SIGNATURE_PRIMARY : VANTA_NAND_BBT_SIGNATURE_MIRROR);
    if (pSpare[_VantaRTSL_NandCtrl.BbtSignatureOffset] != Signature) {
        return -1;
    }

    UINT32 MainBytes = CopyMainBytes();
    UINT32 TableBytes = (MainBytes < VANTA_NAND_BBT_BYTE_SIZE) ? MainBytes : VANTA_NAND_BBT_BYTE_SIZE;
    memset(_pVantaRTSL_NandBadBlkTable, 0xff, VANTA_NAND_BBT_BYTE_SIZE);
    memcpy(_pVantaRTSL_NandBadBlkTable, pMain, TableBytes);
    _VantaRTSL_NandCtrl.BbtVersion = pSpare[_VantaRTSL_NandCtrl.BbtVersionOffset];
    return 0;
}

int VantaRTSL_NandUpdateBBT(UINT32 Version, int BlkAddrPrimary, int BlkAddrMirror)
{
    if (_VantaRTSL_NandCtrl.pNandDevInfo == NULL || !CopyFitsWorkBuffers()) {
        return -1;
    }
    const VANTA_SYS_PARTITION_TABLE_s* pSys = _pVantaRTSL_NandSysPartTable;
    if (IsCopyBlk(BlkAddrPrimary)) {
        int Rval = WriteCopy(static_cast<UINT32>(BlkAddrPrimary), pSys->NAND_SignaturePrimaryBBT, Version);
        if (Rval != 0) {
            return Rval;
        }
    }
    if (IsCopyBlk(BlkAddrMirror)) {
        return WriteCopy(static_cast<UINT32>(BlkAddrMirror), pSys->NAND_SignatureMirrorBBT, Version);
    }
    return 0;
}
