// The last-good copy of block 0 (the bootstrap pages and the system table) and of the user
// table. It lives in slots behind the vendor copy in the block of each bad block table copy:
// every successful table write appends a slot to both blocks (programming erased pages opens
// nothing), and a rewrite of a bad block table copy carries the newest slot along. A slot is its
// data pages and a check page (magic, sequence number, CRC-32 of the data pages), programmed
// last, so a slot cut half way is never taken.
#include <string.h>

#include "VantaRTSL_FIO.h"
#include "VantaRTSL_NAND.h"
#include "VantaRTSL_NAND_BBM.h"
#include "VantaRTSL_NAND_Partition.h"
#include "VantaUtility.h"

namespace {

constexpr UINT32 kTableCopyMagic = 0x50435442U;
// How many blocks from the device end down are searched for copy blocks when no table names
// them: the bad block table's copies start in the last good blocks and move down as they wear.
constexpr UINT32 kCopySearchBlks = 48U;
constexpr UINT32 kMaxSlots = 64U;

// Work-buffer areas of the copy: the slot being built (and kept while the bad block table's
// copies are rewritten around it) and the slot being read. Both lie above the pages that the
// table writes, the copy writer and the vendor read-backs use.
constexpr UINT32 kBuildOffset = VANTA_FDMA_WORK_BUF_MAIN_SIZE / 4U * 3U;
constexpr UINT32 kReadOffset = kBuildOffset + VANTA_FDMA_WORK_BUF_MAIN_SIZE / 8U;
constexpr UINT32 kAreaBytes = VANTA_FDMA_WORK_BUF_MAIN_SIZE / 8U;

// Set while the built slot waits for a rewrite of the copies to carry it.
bool BuiltSlotPending = false;

UINT32 PageBytes(UINT32 NumPage)
{
    return NumPage * _VantaRTSL_NandCtrl.pNandDevInfo->MainByteSize;
}

UINT32 DataPages(void)
{
    return _VantaRTSL_NandCtrl.BstPageCount + _VantaRTSL_NandCtrl.SysPtblPageCount +
           _VantaRTSL_NandCtrl.UserPtblPageCount;
}

UINT32 SlotPages(void)
{
    return DataPages() + 1U;
}

// The first page of slot 0: behind the table pages, the vendor pages and their check page.
UINT32 SlotBase(void)
{
    return _VantaRTSL_NandCtrl.BbtPageCount + _VantaRTSL_NandCtrl.VendorDataPageCount + 1U;
}

UINT32 NumSlots(void)
{
    const VANTA_NAND_DEV_INFO_s* pDev = _VantaRTSL_NandCtrl.pNandDevInfo;
    if (pDev == NULL || PageBytes(SlotPages()) > kAreaBytes || SlotBase() >= pDev->BlockPageSize) {
        return 0;
    }
    UINT32 Slots = (pDev->BlockPageSize - SlotBase()) / SlotPages();
    return (Slots < kMaxSlots) ? Slots : kMaxSlots;
}

UINT32 SlotPage(UINT32 BlkAddr, UINT32 Slot)
{
    return BlkAddr * _VantaRTSL_NandCtrl.pNandDevInfo->BlockPageSize + SlotBase() + Slot * SlotPages();
}

bool IsCopyBlk(int BlkAddr)
{
    return BlkAddr >= 1 && static_cast<UINT32>(BlkAddr) < _VantaRTSL_NandCtrl.TotalNumBlk;
}

UINT8* BuildArea(void)
{
    return _VantaRTSL_FioCtrl.pWorkBufMain + kBuildOffset;
}

UINT8* ReadArea(void)
{
    return _VantaRTSL_FioCtrl.pWorkBufMain + kReadOffset;
}

// The check words of a slot whose pages are at pSlot.
void ReadCheck(const UINT8* pSlot, UINT32 Check[3])
{
    memcpy(Check, pSlot + PageBytes(DataPages()), 3U * sizeof(UINT32));
}

// Scans the slots of block BlkAddr. *pFree: the first free slot (NumSlots when none); slots are
// appended in order, so all after it are free too. When a slot whose check holds is newer than
// *pSeq (or *pHave is false), its data and check pages go to pOut and *pSeq, *pHave follow.
void ScanBlock(UINT32 BlkAddr, UINT32* pFree, UINT8* pOut, UINT32* pSeq, bool* pHave)
{
    UINT32 Slots = NumSlots();
    UINT32 Seq[kMaxSlots];
    UINT32 Slot[kMaxSlots];
    UINT32 NumValid = 0;
    UINT8* pRead = ReadArea();
    UINT32 CheckPage = PageBytes(DataPages());
    *pFree = Slots;
    for (UINT32 i = 0; i < Slots; i++) {
        UINT32 Check[3];
        int Rval = VantaRTSL_NandRead(SlotPage(BlkAddr, i) + DataPages(), 1, pRead + CheckPage, NULL);
        if (Rval == 0 && VantaRTSL_NandBytesAreErased(pRead + CheckPage, PageBytes(1)) != 0) {
            // No check page: free, unless a cut left some of its data pages programmed.
            Rval = VantaRTSL_NandRead(SlotPage(BlkAddr, i), DataPages(), pRead, NULL);
            if (Rval == 0 && VantaRTSL_NandBytesAreErased(pRead, CheckPage) != 0) {
                *pFree = i;
                break;
            }
            continue;
        }
        ReadCheck(pRead, Check);
        if (Rval == 0 && Check[0] == kTableCopyMagic) {
            Seq[NumValid] = Check[1];
            Slot[NumValid] = i;
            NumValid++;
        }
    }
    // The newest slot whose data pages read cleanly and match the check's CRC.
    for (;;) {
        int Best = -1;
        for (UINT32 i = 0; i < NumValid; i++) {
            if (Best < 0 || Seq[i] > Seq[Best]) {
                Best = static_cast<int>(i);
            }
        }
        if (Best < 0 || (*pHave && Seq[Best] <= *pSeq)) {
            return;
        }
        UINT32 Check[3];
        if (VantaRTSL_NandRead(SlotPage(BlkAddr, Slot[Best]), SlotPages(), pRead, NULL) == 0) {
            ReadCheck(pRead, Check);
            if (Check[0] == kTableCopyMagic && Check[1] == Seq[Best] &&
                Check[2] == VantaUtility_Crc32(pRead, CheckPage)) {
                memcpy(pOut, pRead, PageBytes(SlotPages()));
                *pSeq = Seq[Best];
                *pHave = true;
                return;
            }
        }
        Seq[Best] = Seq[NumValid - 1U];
        Slot[Best] = Slot[NumValid - 1U];
        NumValid--;
    }
}

// The newest slot in the blocks the DRAM user table names; their first free slots in pFree.
bool FindNewestNamed(UINT8* pOut, UINT32* pSeq, UINT32 pFree[2])
{
    const VANTA_USER_PARTITION_TABLE_s* pUser = _pVantaRTSL_NandUserPartTable;
    const int Blks[2] = {pUser->NAND_BlkAddrPrimaryBBT, pUser->NAND_BlkAddrMirrorBBT};
    bool Have = false;
    for (UINT32 i = 0; i < 2U; i++) {
        pFree[i] = 0;
        if (IsCopyBlk(Blks[i])) {
            ScanBlock(static_cast<UINT32>(Blks[i]), &pFree[i], pOut, pSeq, &Have);
        }
    }
    return Have;
}

// The data pages of a slot from what flash holds now: block 0's pages when its system table's
// CRC holds, the user table's pages when its CRC holds; 0xFF for a part that does not.
void SeedFromFlash(UINT8* pSlot)
{
    UINT32 BlockZeroPages = _VantaRTSL_NandCtrl.BstPageCount + _VantaRTSL_NandCtrl.SysPtblPageCount;
    UINT8* pRead = ReadArea();
    memset(pSlot, 0xff, PageBytes(SlotPages()));
    if (VantaRTSL_NandRead(0, BlockZeroPages, pRead, NULL) == 0) {
        const UINT8* pSys = pRead + PageBytes(_VantaRTSL_NandCtrl.BstPageCount);
        UINT32 Crc;
        memcpy(&Crc, pSys + VANTA_NAND_SYS_PTB_CRC_SIZE, sizeof(Crc));
        if (Crc == VantaUtility_Crc32(pSys, VANTA_NAND_SYS_PTB_CRC_SIZE)) {
            memcpy(pSlot, pRead, PageBytes(BlockZeroPages));
        }
    }
    const VANTA_USER_PARTITION_TABLE_s* pUser = _pVantaRTSL_NandUserPartTable;
    if (pUser->CRC32 == VantaUtility_Crc32(pUser, VANTA_NAND_USER_PTB_CRC_SIZE)) {
        memcpy(pSlot + PageBytes(BlockZeroPages), pUser, sizeof(*pUser));
    }
}

// Stores the check page of the slot at pSlot.
void SealSlot(UINT8* pSlot, UINT32 Seq)
{
    UINT8* pCheck = pSlot + PageBytes(DataPages());
    UINT32 Check[3] = {kTableCopyMagic, Seq, VantaUtility_Crc32(pSlot, PageBytes(DataPages()))};
    memset(pCheck, 0xff, PageBytes(1));
    memcpy(pCheck, Check, sizeof(Check));
}

}  // namespace

extern "C" {

UINT8* VantaRTSL_NandTableCopyBst(UINT8* pSlot)
{
    return pSlot;
}

// A slot lies page-aligned in the work buffer, and so do the tables in it.
VANTA_SYS_PARTITION_TABLE_s* VantaRTSL_NandTableCopySys(UINT8* pSlot)
{
    void* pTable = pSlot + PageBytes(_VantaRTSL_NandCtrl.BstPageCount);
    return static_cast<VANTA_SYS_PARTITION_TABLE_s*>(pTable);
}

VANTA_USER_PARTITION_TABLE_s* VantaRTSL_NandTableCopyUser(UINT8* pSlot)
{
    void* pTable = pSlot + PageBytes(_VantaRTSL_NandCtrl.BstPageCount + _VantaRTSL_NandCtrl.SysPtblPageCount);
    return static_cast<VANTA_USER_PARTITION_TABLE_s*>(pTable);
}

UINT8* VantaRTSL_NandFindTableCopy(void)
{
    if (NumSlots() == 0U || _VantaRTSL_NandCtrl.TotalNumBlk == 0U) {
        return NULL;
    }
    const VANTA_NAND_DEV_INFO_s* pDev = _VantaRTSL_NandCtrl.pNandDevInfo;
    UINT8* pSpare = _VantaRTSL_FioCtrl.pWorkBufSpare;
    UINT8* pOut = BuildArea();
    UINT32 Seq = 0;
    bool Have = false;
    for (UINT32 n = 0, Blk = _VantaRTSL_NandCtrl.TotalNumBlk - 1U; n < kCopySearchBlks && Blk > 0U; n++, Blk--) {
        // Only a block with a bad block table copy's signature holds slots.
        if (VantaRTSL_NandRead(Blk * pDev->BlockPageSize, 1, NULL, pSpare) != 0) {
            continue;
        }
        UINT8 Signature = pSpare[_VantaRTSL_NandCtrl.BbtSignatureOffset];
        if (Signature != static_cast<UINT8>(VANTA_NAND_BBT_SIGNATURE_PRIMARY) &&
            Signature != static_cast<UINT8>(VANTA_NAND_BBT_SIGNATURE_MIRROR)) {
            continue;
        }
        UINT32 Free;
        ScanBlock(Blk, &Free, pOut, &Seq, &Have);
    }
    return Have ? pOut : NULL;
}

void VantaRTSL_NandKeepTableCopy(UINT32 Parts)
{
    if (NumSlots() == 0U) {
        return;
    }
    UINT8* pSlot = BuildArea();
    UINT32 Seq = 0;
    UINT32 Free[2];
    if (!FindNewestNamed(pSlot, &Seq, Free)) {
        SeedFromFlash(pSlot);
    }
    if ((Parts & VANTA_NAND_TABLE_COPY_SYS) != 0U) {
        // Block 0 as just written: the bootstrap pages from flash, the table from DRAM.
        if (VantaRTSL_NandRead(0, _VantaRTSL_NandCtrl.BstPageCount, ReadArea(), NULL) == 0) {
            memcpy(pSlot, ReadArea(), PageBytes(_VantaRTSL_NandCtrl.BstPageCount));
        }
        UINT8* pSys = reinterpret_cast<UINT8*>(VantaRTSL_NandTableCopySys(pSlot));
        memset(pSys, 0xff, PageBytes(_VantaRTSL_NandCtrl.SysPtblPageCount));
        memcpy(pSys, _pVantaRTSL_NandSysPartTable, sizeof(VANTA_SYS_PARTITION_TABLE_s));
    }
    if ((Parts & VANTA_NAND_TABLE_COPY_USER) != 0U) {
        UINT8* pUser = reinterpret_cast<UINT8*>(VantaRTSL_NandTableCopyUser(pSlot));
        memset(pUser, 0xff, PageBytes(_VantaRTSL_NandCtrl.UserPtblPageCount));
        memcpy(pUser, _pVantaRTSL_NandUserPartTable, sizeof(VANTA_USER_PARTITION_TABLE_s));
    }
    SealSlot(pSlot, Seq + 1U);

    const VANTA_USER_PARTITION_TABLE_s* pUser = _pVantaRTSL_NandUserPartTable;
    const int Blks[2] = {pUser->NAND_BlkAddrPrimaryBBT, pUser->NAND_BlkAddrMirrorBBT};
    bool Full = false;
    for (UINT32 i = 0; i < 2U; i++) {
        if (!IsCopyBlk(Blks[i])) {
            continue;
        }
        if (Free[i] >= NumSlots()) {
            Full = true;
            continue;
        }
        (void)VantaRTSL_NandProgram(SlotPage(static_cast<UINT32>(Blks[i]), Free[i]), SlotPages(), pSlot, NULL);
    }
    if (Full) {
        // A full block starts again with this slot, one copy after the other.
        BuiltSlotPending = true;
        (void)VantaRTSL_NandWriteBBTCopies(_VantaRTSL_NandCtrl.BbtVersion);
        BuiltSlotPending = false;
    }
}

int VantaRTSL_NandReadTableCopyTail(UINT8* pSlot)
{
    if (NumSlots() == 0U) {
        return 0;
    }
    if (BuiltSlotPending) {
        memcpy(pSlot, BuildArea(), PageBytes(SlotPages()));
        return 1;
    }
    UINT32 Seq = 0;
    UINT32 Free[2];
    return FindNewestNamed(pSlot, &Seq, Free) ? 1 : 0;
}

int VantaRTSL_NandProgramTableCopySlot(UINT32 BlkAddr, UINT8* pSlot)
{
    if (NumSlots() == 0U) {
        return 0;
    }
    return VantaRTSL_NandProgram(SlotPage(BlkAddr, 0), SlotPages(), pSlot, NULL);
}

UINT32 VantaRTSL_NandTableCopyPages(void)
{
    return (NumSlots() == 0U) ? 0U : SlotPages();
}

}  // extern "C"
