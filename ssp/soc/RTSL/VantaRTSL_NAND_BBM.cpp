// NAND bad block table: marks, good-block searches, creation from the factory marks, and the
// load and rewrite of the two stored copies. Where the copies are recorded, which blocks the
// layer above keeps and what a copy's block carries beside the table come through the client
// hooks of the control record; nothing above is called by name.
#include "VantaRTSL_NAND_BBM.h"

#include <string.h>

#include "VantaRTSL_FIO.h"
#include "VantaRTSL_NAND.h"

namespace {

// How many good blocks from the device end down are searched for a stored copy: the copies
// start in the last two good blocks and move down one free block each time theirs wears out.
constexpr UINT32 kCopySearchGoodBlks = 32U;

const VANTA_NAND_BBT_CLIENT_s* Client(void)
{
    return _VantaRTSL_NandCtrl.pBbtClient;
}

bool BlkInTable(UINT32 BlkAddr)
{
    return BlkAddr < _VantaRTSL_NandCtrl.TotalNumBlk && BlkAddr < VANTA_NAND_BBT_MAX_NUM_BLK;
}

// The mark of a block in a table laid out as the DRAM table (the block is in the table).
int MarkIn(const UINT8* pTable, UINT32 BlkAddr)
{
    UINT32 Index = BlkAddr + VANTA_NAND_BBT_FIRST_MARK;
    return (pTable[Index / 4U] >> ((Index % 4U) * 2U)) & 3U;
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

// The table's copies can be read and written: a device is configured, a client records the
// copies, and one copy fits the work buffers.
bool CopiesUsable(void)
{
    return _VantaRTSL_NandCtrl.pNandDevInfo != NULL && Client() != NULL &&
           CopyMainBytes() <= VANTA_FDMA_WORK_BUF_MAIN_SIZE && CopySpareBytes() <= VANTA_FDMA_WORK_BUF_SPARE_SIZE;
}

// A recorded copy address; block 0 holds the bootstrap, so it never holds a copy.
bool IsCopyBlk(int BlkAddr)
{
    return BlkAddr >= 1 && static_cast<UINT32>(BlkAddr) < _VantaRTSL_NandCtrl.TotalNumBlk;
}

UINT8 CopySignature(bool Primary)
{
    return static_cast<UINT8>(Primary ? VANTA_NAND_BBT_SIGNATURE_PRIMARY : VANTA_NAND_BBT_SIGNATURE_MIRROR);
}

// Reads the table pages of the copy in BlkAddr, main data to pMain and spare data to the spare
// work buffer; 0 or the read's code, -1 for a block that cannot hold a copy. *pSignature: the
// signature byte the pages carry.
int ReadCopyPagesInto(UINT32 BlkAddr, UINT8* pMain, UINT8* pSignature)
{
    if (!IsCopyBlk(static_cast<int>(BlkAddr))) {
        return -1;
    }
    UINT8* pSpare = _VantaRTSL_FioCtrl.pWorkBufSpare;
    int Rval = VantaRTSL_NandRead(BlkAddr * _VantaRTSL_NandCtrl.pNandDevInfo->BlockPageSize,
                                  _VantaRTSL_NandCtrl.BbtPageCount, pMain, pSpare);
    *pSignature = pSpare[_VantaRTSL_NandCtrl.BbtSignatureOffset];
    return Rval;
}

int ReadCopyPages(UINT32 BlkAddr, UINT8* pSignature)
{
    return ReadCopyPagesInto(BlkAddr, _VantaRTSL_FioCtrl.pWorkBufMain, pSignature);
}

// 0 when the copy's pages read cleanly and carry the signature of that copy, else the read's
// code or -1.
int ReadCopy(UINT32 BlkAddr, bool Primary)
{
    UINT8 Signature;
    int Rval = ReadCopyPages(BlkAddr, &Signature);
    if (Rval != 0) {
        return Rval;
    }
    return (Signature == CopySignature(Primary)) ? 0 : -1;
}

// As ReadCopy, with the copy's version in *pVersion.
int ReadCopyVersion(UINT32 BlkAddr, bool Primary, UINT8* pVersion)
{
    int Rval = ReadCopy(BlkAddr, Primary);
    *pVersion = _VantaRTSL_FioCtrl.pWorkBufSpare[_VantaRTSL_NandCtrl.BbtVersionOffset];
    return Rval;
}

// Programs the DRAM table into the copy's block, with the copy's signature and the version in
// every page's spare area, and reads it back. What the client keeps behind the table pages is
// read before the erase, since this block may hold the only readable copy of it. The pages are
// built in the work buffers, so nothing beyond the table's bytes is read.
int WriteCopy(UINT32 BlkAddr, UINT32 Signature, UINT32 Version)
{
    const VANTA_NAND_DEV_INFO_s* pDev = _VantaRTSL_NandCtrl.pNandDevInfo;
    UINT8* pMain = _VantaRTSL_FioCtrl.pWorkBufMain;
    UINT8* pSpare = _VantaRTSL_FioCtrl.pWorkBufSpare;
    UINT32 MainBytes = CopyMainBytes();
    UINT32 TableBytes = (MainBytes < VANTA_NAND_BBT_BYTE_SIZE) ? MainBytes : VANTA_NAND_BBT_BYTE_SIZE;
    VANTA_NAND_COPY_TAIL_s Tail;
    Tail.pPages = pMain + MainBytes;
    Client()->pReadCopyTail(&Tail);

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
    Rval = VantaRTSL_NandProgram(BlkAddr * pDev->BlockPageSize, _VantaRTSL_NandCtrl.BbtPageCount, pMain, pSpare);
    if (Rval != 0) {
        return Rval;
    }
    Rval = Client()->pProgramCopyTail(BlkAddr, &Tail);
    if (Rval != 0) {
        return Rval;
    }
    // Read back: only a copy that reads as written lets the other copy be opened.
    UINT8 ReadSignature;
    Rval = ReadCopyPagesInto(BlkAddr, pMain + MainBytes, &ReadSignature);
    if (Rval != 0) {
        return Rval;
    }
    bool Same = ReadSignature == static_cast<UINT8>(Signature) &&
                pSpare[_VantaRTSL_NandCtrl.BbtVersionOffset] == static_cast<UINT8>(Version) &&
                memcmp(pMain + MainBytes, _pVantaRTSL_NandBadBlkTable, TableBytes) == 0;
    return Same ? 0 : -1;
}

// The highest good block at or below From that may take a copy: not block 0, not the other
// copy's block, not a block the layer above keeps. -1 when there is none.
int FindCopyBlkBackward(UINT32 From, int Other)
{
    for (int Blk = VantaRTSL_NandFindGoodBlkBackward(From); Blk > 0;
         Blk = VantaRTSL_NandFindGoodBlkBackward(static_cast<UINT32>(Blk) - 1U)) {
        if (Blk != Other && Client()->pBlkIsReserved(static_cast<UINT32>(Blk)) == 0) {
            return Blk;
        }
    }
    return -1;
}

// Writes one copy. A block that fails its erase, program or read-back is marked runtime bad and
// the copy moves to the next block below that may take it; *pBlkAddr follows the copy. The
// failing code is returned only when no block is left.
int WriteCopyMoving(int* pBlkAddr, int Other, UINT32 Signature, UINT32 Version, bool* pMoved)
{
    for (;;) {
        int Rval = WriteCopy(static_cast<UINT32>(*pBlkAddr), Signature, Version);
        if (Rval == 0) {
            return 0;
        }
        (void)VantaRTSL_NandSetBlkMark(static_cast<UINT32>(*pBlkAddr), VANTA_NAND_BLK_RUNTIME_BAD);
        int Next = FindCopyBlkBackward(static_cast<UINT32>(*pBlkAddr) - 1U, Other);
        if (Next < 0) {
            return Rval;
        }
        *pBlkAddr = Next;
        *pMoved = true;
    }
}

// True when version A was written after version B (the byte counts on, modulo 256).
bool VersionIsNewer(UINT8 A, UINT8 B)
{
    return static_cast<INT8>(static_cast<UINT8>(A - B)) > 0;
}

// Which copy a rewrite opens first: the one that does not hold a whole table, else the older
// one, else the mirror (a load prefers the primary of two equal copies). The other copy is a
// whole table all the while the first is open.
bool PrimaryGoesFirst(int Primary, int Mirror)
{
    UINT8 PrimaryVersion = 0;
    UINT8 MirrorVersion = 0;
    bool PrimaryWhole = IsCopyBlk(Primary) && ReadCopyVersion(static_cast<UINT32>(Primary), true, &PrimaryVersion) == 0;
    bool MirrorWhole = IsCopyBlk(Mirror) && ReadCopyVersion(static_cast<UINT32>(Mirror), false, &MirrorVersion) == 0;
    if (!PrimaryWhole || !MirrorWhole) {
        return !PrimaryWhole;
    }
    return VersionIsNewer(MirrorVersion, PrimaryVersion);
}

// Rewrites the copies at *pPrimary and *pMirror (an address outside the device: no such copy),
// one after the other, moving a copy whose block fails. The second is opened only after the
// first is written and read back; when the second moved, the first is written once more so
// that it carries the mark of the second's old block too.
int WriteCopies(UINT32 Version, int* pPrimary, int* pMirror, bool* pMoved)
{
    bool PrimaryFirst = PrimaryGoesFirst(*pPrimary, *pMirror);
    int* pFirst = PrimaryFirst ? pPrimary : pMirror;
    int* pSecond = PrimaryFirst ? pMirror : pPrimary;
    UINT32 FirstSignature = CopySignature(PrimaryFirst);
    UINT32 SecondSignature = CopySignature(!PrimaryFirst);
    bool FirstMoved = false;
    bool SecondMoved = false;
    if (IsCopyBlk(*pFirst)) {
        int Rval = WriteCopyMoving(pFirst, *pSecond, FirstSignature, Version, &FirstMoved);
        if (Rval != 0) {
            *pMoved = FirstMoved;
            return Rval;  // the second copy stays as it is
        }
    }
    int Rval = 0;
    if (IsCopyBlk(*pSecond)) {
        Rval = WriteCopyMoving(pSecond, *pFirst, SecondSignature, Version, &SecondMoved);
        if (Rval == 0 && SecondMoved && IsCopyBlk(*pFirst)) {
            Rval = WriteCopyMoving(pFirst, *pSecond, FirstSignature, Version, &FirstMoved);
        }
    }
    *pMoved = FirstMoved || SecondMoved;
    return Rval;
}

// A copy read into the main work buffer is a table when its unused leading marks are ones
// and it marks its own block good.
bool ReadCopyIsTable(UINT32 BlkAddr)
{
    const UINT8* pTable = _VantaRTSL_FioCtrl.pWorkBufMain;
    return VantaRTSL_NandBytesAreErased(pTable, VANTA_NAND_BBT_FIRST_MARK / 4U) != 0 &&
           MarkIn(pTable, BlkAddr) == VANTA_NAND_BLK_GOOD;
}

// Looks for a stored copy where copies live, among the last good blocks of the device. A copy
// that another copy found there marks bad is stale: its block wore out and the copy moved on,
// so its content is older. Its block, with the copy in the work buffers, or -1 when there is none. *pPrimary tells
// which copy it is.
int FindStoredCopy(bool* pPrimary)
{
    int Found[kCopySearchGoodBlks];
    bool Primary[kCopySearchGoodBlks];
    UINT32 NumFound = 0;
    UINT32 Searched = 0;
    for (int Blk = VantaRTSL_NandFindGoodBlkBackward(_VantaRTSL_NandCtrl.TotalNumBlk - 1U);
         Blk > 0 && Searched < kCopySearchGoodBlks;
         Blk = VantaRTSL_NandFindGoodBlkBackward(static_cast<UINT32>(Blk) - 1U), Searched++) {
        UINT8 Signature;
        if (ReadCopyPages(static_cast<UINT32>(Blk), &Signature) == 0 &&
            (Signature == CopySignature(true) || Signature == CopySignature(false)) &&
            ReadCopyIsTable(static_cast<UINT32>(Blk))) {
            Found[NumFound] = Blk;
            Primary[NumFound] = Signature == CopySignature(true);
            NumFound++;
        }
    }
    bool Stale[kCopySearchGoodBlks] = {};
    for (UINT32 i = 0; i < NumFound; i++) {
        UINT8 Signature;
        if (ReadCopyPages(static_cast<UINT32>(Found[i]), &Signature) != 0) {
            continue;
        }
        for (UINT32 j = 0; j < NumFound; j++) {
            if (MarkIn(_VantaRTSL_FioCtrl.pWorkBufMain, static_cast<UINT32>(Found[j])) != VANTA_NAND_BLK_GOOD) {
                Stale[j] = true;
            }
        }
    }
    // Of the rest the newest version wins; of equal ones the primary, then the highest block.
    int Best = -1;
    UINT8 BestVersion = 0;
    for (UINT32 i = 0; i < NumFound; i++) {
        UINT8 Version;
        if (Stale[i] || ReadCopyVersion(static_cast<UINT32>(Found[i]), Primary[i], &Version) != 0) {
            continue;
        }
        if (Best < 0 || VersionIsNewer(Version, BestVersion) ||
            (Version == BestVersion && Primary[i] && !Primary[Best])) {
            Best = static_cast<int>(i);
            BestVersion = Version;
        }
    }
    if (Best < 0 || ReadCopy(static_cast<UINT32>(Found[Best]), Primary[Best]) != 0) {
        return -1;
    }
    *pPrimary = Primary[Best];
    return Found[Best];
}

// Takes the copy in the work buffers as the DRAM table and its version.
void TakeReadCopy(void)
{
    UINT32 MainBytes = CopyMainBytes();
    UINT32 TableBytes = (MainBytes < VANTA_NAND_BBT_BYTE_SIZE) ? MainBytes : VANTA_NAND_BBT_BYTE_SIZE;
    memset(_pVantaRTSL_NandBadBlkTable, 0xff, VANTA_NAND_BBT_BYTE_SIZE);
    memcpy(_pVantaRTSL_NandBadBlkTable, _VantaRTSL_FioCtrl.pWorkBufMain, TableBytes);
    _VantaRTSL_NandCtrl.BbtVersion = _VantaRTSL_FioCtrl.pWorkBufSpare[_VantaRTSL_NandCtrl.BbtVersionOffset];
}

// Where a new pair of copies goes: the last block that may take a copy, and the one below it.
void PlaceCopies(void)
{
    UINT32 Total = _VantaRTSL_NandCtrl.TotalNumBlk;
    int Primary = (Total == 0U) ? -1 : FindCopyBlkBackward(Total - 1U, -1);
    int Mirror = (Primary > 0) ? FindCopyBlkBackward(static_cast<UINT32>(Primary) - 1U, Primary) : -1;
    Client()->pSetCopyBlks(Primary, Mirror);
}

void SetCopySignatures(void)
{
    Client()->pSetCopySignatures(VANTA_NAND_BBT_SIGNATURE_PRIMARY, VANTA_NAND_BBT_SIGNATURE_MIRROR);
}

}  // namespace

int VantaRTSL_NandGetBlkMark(UINT32 BlkAddr)
{
    if (!BlkInTable(BlkAddr)) {
        return VANTA_NAND_BLK_FACTORY_BAD;
    }
    return MarkIn(_pVantaRTSL_NandBadBlkTable, BlkAddr);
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
    if (!CopiesUsable()) {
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

    // A copy still on flash knows the blocks that went bad at run time and the version; the
    // factory marks just read stay as they are.
    _VantaRTSL_NandCtrl.BbtVersion = 0;
    bool Primary;
    if (_VantaRTSL_NandCtrl.TotalNumBlk != 0U && FindStoredCopy(&Primary) >= 0) {
        const UINT8* pStored = _VantaRTSL_FioCtrl.pWorkBufMain;
        for (UINT32 Blk = 0; Blk < _VantaRTSL_NandCtrl.TotalNumBlk; Blk++) {
            if (VantaRTSL_NandGetBlkMark(Blk) != VANTA_NAND_BLK_FACTORY_BAD) {
                (void)VantaRTSL_NandSetBlkMark(Blk, MarkIn(pStored, Blk));
            }
        }
        _VantaRTSL_NandCtrl.BbtVersion = pSpare[_VantaRTSL_NandCtrl.BbtVersionOffset];
    }

    PlaceCopies();
    SetCopySignatures();
    return VantaRTSL_NandWriteBBTCopies(_VantaRTSL_NandCtrl.BbtVersion);
}

int VantaRTSL_NandRecoverBBT(void)
{
    if (!CopiesUsable() || _VantaRTSL_NandCtrl.TotalNumBlk == 0U) {
        return -1;
    }
    // Whatever DRAM holds says nothing yet: every block is searched as if it were good.
    memset(_pVantaRTSL_NandBadBlkTable, 0xff, VANTA_NAND_BBT_BYTE_SIZE);
    bool Primary;
    int Blk = FindStoredCopy(&Primary);
    if (Blk < 0) {
        return VantaRTSL_NandCreateBBT();
    }
    TakeReadCopy();
    // The copy found keeps its role; the other one gets the next block below it that may take
    // a copy, where the next update writes it.
    int Other = FindCopyBlkBackward(static_cast<UINT32>(Blk) - 1U, Blk);
    Client()->pSetCopyBlks(Primary ? Blk : Other, Primary ? Other : Blk);
    SetCopySignatures();
    return 0;
}

int VantaRTSL_NandLoadBBT(UINT32 BlkAddr)
{
    if (!CopiesUsable()) {
        return -1;
    }
    // An erased or foreign block is not a table: the signature must be the one of this copy.
    INT32 PrimaryBlk;
    INT32 MirrorBlk;
    Client()->pGetCopyBlks(&PrimaryBlk, &MirrorBlk);
    bool Primary = static_cast<INT32>(BlkAddr) == PrimaryBlk;
    int Rval = ReadCopy(BlkAddr, Primary);
    if (Rval != 0) {
        return Rval;
    }
    TakeReadCopy();
    return 0;
}

int VantaRTSL_NandLoadNewestBBT(void)
{
    if (!CopiesUsable()) {
        return -1;
    }
    INT32 PrimaryBlk;
    INT32 MirrorBlk;
    Client()->pGetCopyBlks(&PrimaryBlk, &MirrorBlk);
    UINT32 Primary = static_cast<UINT32>(PrimaryBlk);
    UINT32 Mirror = static_cast<UINT32>(MirrorBlk);
    UINT8 PrimaryVersion = 0;
    UINT8 MirrorVersion = 0;
    int PrimaryRval = ReadCopyVersion(Primary, true, &PrimaryVersion);
    int MirrorRval = ReadCopyVersion(Mirror, false, &MirrorVersion);
    if (PrimaryRval != 0 && MirrorRval != 0) {
        return PrimaryRval;
    }
    bool TakeMirror = PrimaryRval != 0 || (MirrorRval == 0 && VersionIsNewer(MirrorVersion, PrimaryVersion));
    return VantaRTSL_NandLoadBBT(TakeMirror ? Mirror : Primary);
}

int VantaRTSL_NandReadBBTVersion(void)
{
    if (!CopiesUsable()) {
        return -1;
    }
    INT32 Primary;
    INT32 Mirror;
    Client()->pGetCopyBlks(&Primary, &Mirror);
    if (ReadCopy(static_cast<UINT32>(Primary), true) != 0 && ReadCopy(static_cast<UINT32>(Mirror), false) != 0) {
        return -1;
    }
    return _VantaRTSL_FioCtrl.pWorkBufSpare[_VantaRTSL_NandCtrl.BbtVersionOffset];
}

int VantaRTSL_NandWriteBBTCopies(UINT32 Version)
{
    if (!CopiesUsable()) {
        return -1;
    }
    INT32 Primary;
    INT32 Mirror;
    Client()->pGetCopyBlks(&Primary, &Mirror);
    bool Moved = false;
    int Rval = WriteCopies(Version, &Primary, &Mirror, &Moved);
    Client()->pSetCopyBlks(Primary, Mirror);
    return Rval;
}

int VantaRTSL_NandUpdateBBT(UINT32 Version, int BlkAddrPrimary, int BlkAddrMirror)
{
    if (!CopiesUsable()) {
        return -1;
    }
    INT32 RecordedPrimary;
    INT32 RecordedMirror;
    Client()->pGetCopyBlks(&RecordedPrimary, &RecordedMirror);
    bool Recorded = BlkAddrPrimary == RecordedPrimary && BlkAddrMirror == RecordedMirror;
    bool Moved = false;
    int Rval = WriteCopies(Version, &BlkAddrPrimary, &BlkAddrMirror, &Moved);
    if (Moved && Recorded) {
        // The record of the copies follows them to their new blocks.
        Client()->pSetCopyBlks(BlkAddrPrimary, BlkAddrMirror);
        int TableRval = Client()->pCopiesMoved();
        if (Rval == 0) {
            Rval = TableRval;
        }
    }
    return Rval;
}
