// Where partitions lie and which tables a program works with: the layout of the board's
// configuration over the good blocks, the load-or-create step run at every program start,
// and the erase of one partition.
#include <string.h>

#include "VantaRTSL_NAND_BBM.h"
#include "VantaRTSL_NAND_Partition.h"
#include "VantaRTSL_UART.h"
#include "VantaUtility.h"

namespace {

// Of two steps that both run, the result of the first that failed.
int FirstFailure(int FirstRval, int SecondRval)
{
    return (FirstRval != 0) ? FirstRval : SecondRval;
}

// The programmer sets it so that freshly created partition tables reach flash; the
// bootloader keeps them in DRAM only.
UINT32 WritePtbFlag = 0;

// Set by the load-or-create step when a table on flash could not be used and was laid out
// anew (not on a device without tables): VANTA_NAND_TABLE_COPY_SYS and _USER bits.
UINT32 PtbRecreated = 0;

// Lays out the system entries 1 .. and then the user entries 1 .. from the cursor, or only the
// user entries when FirstFlag is 1; 0 also when the device is full after a partition (the later
// entries keep their fill bytes), -1 when a placement fails.
int LayOutFromCursor(int FirstFlag, UINT32 Cursor)
{
    for (int PartFlag = FirstFlag; PartFlag <= 1; PartFlag++) {
        UINT32 Count = (PartFlag != 0) ? static_cast<UINT32>(VANTA_NUM_USER_PARTITION)
                                       : static_cast<UINT32>(VANTA_NUM_SYS_PARTITION);
        const VANTA_PARTITION_CONFIG_s* pConfig =
            (PartFlag != 0) ? _VantaRTSL_NandCtrl.pUserPartConfig : _VantaRTSL_NandCtrl.pSysPartConfig;
        for (UINT32 Id = 1; Id < Count; Id++) {
            if (Cursor >= _VantaRTSL_NandCtrl.TotalNumBlk) {
                return 0;
            }
            VANTA_PARTITION_ENTRY_s* pEntry = VantaRTSL_NandGetPartEntry(PartFlag, Id);
            VantaRTSL_NandFillPartEntry(pEntry, &pConfig[Id]);
            if (VantaRTSL_NandPlacePartition(PartFlag, pEntry, &Cursor) != 0) {
                return -1;
            }
        }
    }
    return 0;
}

// ---- What a table on flash must satisfy before it is used ------------------------------------

// An entry that creation never reached keeps the fill bytes everywhere.
bool EntryIsUnplaced(const VANTA_PARTITION_ENTRY_s* pEntry)
{
    return VantaRTSL_NandBytesAreErased(pEntry, sizeof(*pEntry)) != 0;
}

// The blocks [*pStart, *pEnd) of an entry; false for an entry without blocks.
bool EntrySpan(const VANTA_PARTITION_ENTRY_s* pEntry, UINT64* pStart, UINT64* pEnd)
{
    if (pEntry->BlkCount == 0U || EntryIsUnplaced(pEntry)) {
        return false;
    }
    *pStart = pEntry->StartBlkAddr;
    *pEnd = *pStart + pEntry->BlkCount;
    return true;
}

bool SpanHolds(const VANTA_PARTITION_ENTRY_s* pEntry, INT64 BlkAddr)
{
    UINT64 Start;
    UINT64 End;
    return BlkAddr >= 0 && EntrySpan(pEntry, &Start, &End) && static_cast<UINT64>(BlkAddr) >= Start &&
           static_cast<UINT64>(BlkAddr) < End;
}

bool SpansOverlap(const VANTA_PARTITION_ENTRY_s* pA, const VANTA_PARTITION_ENTRY_s* pB)
{
    UINT64 StartA;
    UINT64 EndA;
    UINT64 StartB;
    UINT64 EndB;
    return EntrySpan(pA, &StartA, &EndA) && EntrySpan(pB, &StartB, &EndB) && StartA < EndB && StartB < EndA;
}

// Entries 0 .. Count - 1: each inside the device, none over another, none over one of the
// reserved blocks (block 0 with the bootstrap and the system table, the user table's block,
// the bad block table's copies; a negative address reserves nothing). Only entry
// OwnerOfFirst may hold the first reserved block.
bool EntriesAreSound(const VANTA_PARTITION_ENTRY_s* pEntry, UINT32 Count, const INT64* pReserved, UINT32 NumReserved,
                     int OwnerOfFirst)
{
    for (UINT32 i = 0; i < Count; i++) {
        UINT64 Start;
        UINT64 End;
        if (!EntrySpan(&pEntry[i], &Start, &End)) {
            continue;
        }
        if (End > _VantaRTSL_NandCtrl.TotalNumBlk) {
            return false;
        }
        for (UINT32 r = 0; r < NumReserved; r++) {
            if (SpanHolds(&pEntry[i], pReserved[r]) && !(r == 0U && static_cast<int>(i) == OwnerOfFirst)) {
                return false;
            }
        }
        for (UINT32 j = 0; j < i; j++) {
            if (SpansOverlap(&pEntry[i], &pEntry[j])) {
                return false;
            }
        }
    }
    return true;
}

bool SysTableCrcIsValid(const VANTA_SYS_PARTITION_TABLE_s* pSys)
{
    return pSys->CRC32 == VantaUtility_Crc32(pSys, VANTA_NAND_SYS_PTB_CRC_SIZE);
}

// A system table that can be used: its CRC holds, it was laid out on the controller's block
// size, the user table's block lies inside the device, and its partitions lie inside the device, apart from each other, the bootstrap's
// block 0 and the user table's block.
bool SysTableIsValid(const VANTA_SYS_PARTITION_TABLE_s* pSys)
{
    UINT32 UserPtbBlk = pSys->BlkAddrUserPTB;
    if (!SysTableCrcIsValid(pSys) || pSys->BlkByteSize != _VantaRTSL_NandCtrl.BlkByteSize || UserPtbBlk == 0U ||
        UserPtbBlk >= _VantaRTSL_NandCtrl.TotalNumBlk) {
        return false;
    }
    const INT64 Reserved[] = {0, UserPtbBlk};
    return EntriesAreSound(pSys->Entry, VANTA_NUM_SYS_PARTITION, Reserved, 2U, VANTA_SYS_PARTITION_BOOTSTRAP);
}

bool UserTableCrcIsValid(const VANTA_USER_PARTITION_TABLE_s* pUser)
{
    return pUser->CRC32 == VantaUtility_Crc32(pUser, VANTA_NAND_USER_PTB_CRC_SIZE);
}

// A copy address: none (negative) or a block of the device other than block 0.
bool CopyAddrIsSound(INT32 BlkAddr)
{
    return BlkAddr < 0 || (BlkAddr > 0 && static_cast<UINT32>(BlkAddr) < _VantaRTSL_NandCtrl.TotalNumBlk);
}

// True when a system partition holds a block of the bad block table's copies.
bool SysSpansHoldCopies(const VANTA_SYS_PARTITION_TABLE_s* pSys, const VANTA_USER_PARTITION_TABLE_s* pUser)
{
    for (UINT32 Id = 0; Id < VANTA_NUM_SYS_PARTITION; Id++) {
        if (SpanHolds(&pSys->Entry[Id], pUser->NAND_BlkAddrPrimaryBBT) ||
            SpanHolds(&pSys->Entry[Id], pUser->NAND_BlkAddrMirrorBBT)) {
            return true;
        }
    }
    return false;
}

// A user table that can be used beside the usable system table pSys: its CRC holds, its magic
// is the one of creation or the shell's erased one, the bad block table's copies lie in
// distinct blocks of the device, and its partitions lie inside the device, apart from each
// other, from the system partitions, from block 0, the copies and the user table's block
// (which only VENDOR_DATA holds).
bool UserTableIsValid(const VANTA_SYS_PARTITION_TABLE_s* pSys, const VANTA_USER_PARTITION_TABLE_s* pUser)
{
    if (!UserTableCrcIsValid(pUser) ||
        (pUser->PtbMagic != VANTA_NAND_USER_PTB_MAGIC && pUser->PtbMagic != VANTA_NAND_USER_PTB_MAGIC_UNSET)) {
        return false;
    }
    INT32 Primary = pUser->NAND_BlkAddrPrimaryBBT;
    INT32 Mirror = pUser->NAND_BlkAddrMirrorBBT;
    if (!CopyAddrIsSound(Primary) || !CopyAddrIsSound(Mirror) || (Primary >= 0 && Primary == Mirror) ||
        Primary == static_cast<INT64>(pSys->BlkAddrUserPTB) || Mirror == static_cast<INT64>(pSys->BlkAddrUserPTB)) {
        return false;
    }
    const VANTA_PARTITION_ENTRY_s* pVendor = &pUser->Entry[VANTA_USER_PARTITION_VENDOR_DATA];
    UINT64 Start;
    UINT64 End;
    if (EntrySpan(pVendor, &Start, &End) && (Start != pSys->BlkAddrUserPTB || End != Start + 1U)) {
        return false;
    }
    const INT64 Reserved[] = {pSys->BlkAddrUserPTB, 0, Primary, Mirror};
    if (!EntriesAreSound(pUser->Entry, VANTA_NUM_USER_PARTITION, Reserved, 4U, VANTA_USER_PARTITION_VENDOR_DATA)) {
        return false;
    }
    if (SysSpansHoldCopies(pSys, pUser)) {
        return false;
    }
    for (UINT32 Sys = 0; Sys < VANTA_NUM_SYS_PARTITION; Sys++) {
        for (UINT32 User = 0; User < VANTA_NUM_USER_PARTITION; User++) {
            if (SpansOverlap(&pSys->Entry[Sys], &pUser->Entry[User])) {
                return false;
            }
        }
    }
    return true;
}

// Nothing usable on flash: new tables. The bad block table's creation writes its copies; the
// partition tables reach flash only when the write flag is set and both creations succeeded.
int CreateAllTables(void)
{
    memset(_pVantaRTSL_NandSysPartTable, 0xff, sizeof(VANTA_SYS_PARTITION_TABLE_s));
    memset(_pVantaRTSL_NandUserPartTable, 0xff, sizeof(VANTA_USER_PARTITION_TABLE_s));
    int Rval = VantaRTSL_NandCreateBBT();
    Rval = FirstFailure(Rval, VantaRTSL_NandCreatePTB());
    if (Rval != 0 || WritePtbFlag == 0U) {
        return Rval;
    }
    Rval = VantaRTSL_NandWriteSysPartitionTable(NULL);
    return FirstFailure(Rval, VantaRTSL_NandWriteUserPartitionTable(NULL));
}

// A good system table with a user table that cannot be used: the user table is laid out
// again behind the system partitions, over the bad block table of a stored copy (created only
// when no copy is found), and written when the write flag is set. It is never written over
// with the fill bytes.
int RecreateUserTable(void)
{
    const VANTA_SYS_PARTITION_TABLE_s* pSys = _pVantaRTSL_NandSysPartTable;
    VANTA_USER_PARTITION_TABLE_s* pUser = _pVantaRTSL_NandUserPartTable;
    const VANTA_PARTITION_CONFIG_s* pUserConfig = _VantaRTSL_NandCtrl.pUserPartConfig;
    if (pUserConfig == NULL) {
        return -1;
    }
    PtbRecreated |= VANTA_NAND_TABLE_COPY_USER;
    memset(pUser, 0xff, sizeof(*pUser));
    int Rval = VantaRTSL_NandRecoverBBT();
    if (SysSpansHoldCopies(pSys, pUser)) {
        // The system table lays partitions over the stored copies: it is not usable either.
        PtbRecreated |= VANTA_NAND_TABLE_COPY_SYS;
        return CreateAllTables();
    }

    VANTA_PARTITION_ENTRY_s* pVendor = &pUser->Entry[VANTA_USER_PARTITION_VENDOR_DATA];
    VantaRTSL_NandFillPartEntry(pVendor, &pUserConfig[VANTA_USER_PARTITION_VENDOR_DATA]);
    pVendor->BlkCount = 1;
    pVendor->StartBlkAddr = pSys->BlkAddrUserPTB;
    // The user partitions begin where creation left the cursor: behind the last system entry.
    const VANTA_PARTITION_ENTRY_s* pLastSys = &pSys->Entry[VANTA_NUM_SYS_PARTITION - 1];
    UINT64 Cursor = EntryIsUnplaced(pLastSys) ? _VantaRTSL_NandCtrl.TotalNumBlk
                                              : static_cast<UINT64>(pLastSys->StartBlkAddr) + pLastSys->BlkCount;
    if (Cursor > _VantaRTSL_NandCtrl.TotalNumBlk) {
        Cursor = _VantaRTSL_NandCtrl.TotalNumBlk;
    }
    Rval = FirstFailure(Rval, LayOutFromCursor(1, static_cast<UINT32>(Cursor)));
    pUser->PtbMagic = VANTA_NAND_USER_PTB_MAGIC;
    if (Rval != 0 || WritePtbFlag == 0U) {
        return Rval;
    }
    return VantaRTSL_NandWriteUserPartitionTable(NULL);
}

// The DRAM tables of the previous stage are reused: the bad block table's version is the one
// stored with its copies, so that the next rewrite continues from it.
void TakeStoredBbtVersion(void)
{
    int Version = VantaRTSL_NandReadBBTVersion();
    if (Version >= 0) {
        _VantaRTSL_NandCtrl.BbtVersion = static_cast<UINT8>(Version);
    }
}

// A table that cannot be read and that no copy restores is laid out anew; the console says so
// (the programmer has looked for a copy, the bootloader does not).
void ReportLostTable(const char* pWhich)
{
    VantaRTSL_UartPrintf("\r\nNAND: the %s partition table is lost%s: it is laid out anew\r\n", pWhich,
                         (WritePtbFlag != 0U) ? " and has no copy" : "");
}

// The bad block table from the newer of the copies the user table names; when neither reads,
// it is built again (from a copy elsewhere among the last blocks, else from the factory marks).
// Copies that moved are named in the user table, which is written when the write flag is set.
int LoadOrCreateBbt(void)
{
    VANTA_USER_PARTITION_TABLE_s* pUser = _pVantaRTSL_NandUserPartTable;
    if (VantaRTSL_NandLoadNewestBBT() == 0) {
        return 0;
    }
    VantaRTSL_UartPrintf("\r\nNAND: neither copy of the bad block table reads: it is built again\r\n");
    INT32 Primary = pUser->NAND_BlkAddrPrimaryBBT;
    INT32 Mirror = pUser->NAND_BlkAddrMirrorBBT;
    int Rval = VantaRTSL_NandCreateBBT();
    bool Moved = Primary != pUser->NAND_BlkAddrPrimaryBBT || Mirror != pUser->NAND_BlkAddrMirrorBBT;
    if (Rval != 0 || !Moved || WritePtbFlag == 0U) {
        return Rval;
    }
    // The new copies are elsewhere: the user table names them.
    return VantaRTSL_NandWriteUserPartitionTable(NULL);
}

// Where block 0 or the user table's block lacks its table, the DRAM copy is taken from the
// last-good copy beside the bad block table, when that copy's table is usable; flash follows
// later (RestoreBlockZero, the user table write). Only the programmer restores: the bootloader
// boots nothing from a table it cannot read.
void TakeTablesFromCopy(bool* pSysOk, bool* pUserOk, bool* pSysRestored, bool* pUserRestored)
{
    VANTA_SYS_PARTITION_TABLE_s* pSys = _pVantaRTSL_NandSysPartTable;
    VANTA_USER_PARTITION_TABLE_s* pUser = _pVantaRTSL_NandUserPartTable;
    UINT8* pSlot = VantaRTSL_NandFindTableCopy();
    if (pSlot == NULL) {
        return;
    }
    if (!*pSysOk) {
        const VANTA_SYS_PARTITION_TABLE_s* pCopySys = VantaRTSL_NandTableCopySys(pSlot);
        if (!SysTableIsValid(pCopySys)) {
            return;
        }
        memcpy(pSys, pCopySys, sizeof(*pSys));
        *pSysOk = true;
        *pSysRestored = true;
        *pUserOk = VantaRTSL_NandReadUserPartitionTable(NULL) == 0 && UserTableIsValid(pSys, pUser);
    }
    const VANTA_USER_PARTITION_TABLE_s* pCopyUser = VantaRTSL_NandTableCopyUser(pSlot);
    if (!*pUserOk && UserTableIsValid(pSys, pCopyUser)) {
        memcpy(pUser, pCopyUser, sizeof(*pUser));
        *pUserOk = true;
        *pUserRestored = true;
    }
    // Two tables that do not fit each other, where the copy holds a pair that does: both
    // come from the copy.
    const VANTA_SYS_PARTITION_TABLE_s* pCopySys = VantaRTSL_NandTableCopySys(pSlot);
    if (!*pUserOk && SysTableIsValid(pCopySys) && UserTableIsValid(pCopySys, pCopyUser)) {
        memcpy(pSys, pCopySys, sizeof(*pSys));
        memcpy(pUser, pCopyUser, sizeof(*pUser));
        *pUserOk = true;
        *pSysRestored = true;
        *pUserRestored = true;
    }
}

// Block 0 from the last-good copy: its bootstrap pages and the DRAM system table taken from it.
int RestoreBlockZero(void)
{
    UINT8* pSlot = VantaRTSL_NandFindTableCopy();
    if (pSlot == NULL) {
        return -1;
    }
    UINT8* pBst = VantaRTSL_NandTableCopyBst(pSlot);
    int Rval = VantaRTSL_NandEraseBlock(0);
    if (Rval == 0) {
        Rval = VantaRTSL_NandProgram(0, _VantaRTSL_NandCtrl.BstPageCount, pBst, NULL);
    }
    if (Rval == 0) {
        Rval = VantaRTSL_NandProgramSysTablePages(NULL);
    }
    return Rval;
}

// The system table is lost and has no copy: it is laid out again over the bad block table of a
// stored copy. A user table that is intact beside the new layout is kept (with the bad block
// table its copies hold); only the lost table is written.
int RecreateSysTable(void)
{
    VANTA_SYS_PARTITION_TABLE_s* pSys = _pVantaRTSL_NandSysPartTable;
    VANTA_USER_PARTITION_TABLE_s* pUser = _pVantaRTSL_NandUserPartTable;
    PtbRecreated = VANTA_NAND_TABLE_COPY_SYS;
    memset(pSys, 0xff, sizeof(*pSys));
    memset(pUser, 0xff, sizeof(*pUser));
    int Rval = VantaRTSL_NandRecoverBBT();
    INT32 Primary = pUser->NAND_BlkAddrPrimaryBBT;
    INT32 Mirror = pUser->NAND_BlkAddrMirrorBBT;
    Rval = FirstFailure(Rval, VantaRTSL_NandCreatePTB());
    if (Rval != 0) {
        return Rval;
    }
    if (VantaRTSL_NandReadUserPartitionTable(NULL) == 0 && UserTableIsValid(pSys, pUser)) {
        (void)VantaRTSL_NandLoadNewestBBT();
        return (WritePtbFlag == 0U) ? 0 : VantaRTSL_NandWriteSysPartitionTable(NULL);
    }
    // No intact user table either: both are the new layout.
    PtbRecreated |= VANTA_NAND_TABLE_COPY_USER;
    memset(pUser, 0xff, sizeof(*pUser));
    pUser->NAND_BlkAddrPrimaryBBT = Primary;
    pUser->NAND_BlkAddrMirrorBBT = Mirror;
    Rval = VantaRTSL_NandCreatePTB();
    if (Rval != 0 || WritePtbFlag == 0U) {
        return Rval;
    }
    Rval = VantaRTSL_NandWriteSysPartitionTable(NULL);
    return FirstFailure(Rval, VantaRTSL_NandWriteUserPartitionTable(NULL));
}

}  // namespace

int VantaRTSL_NandBlkIsInPartition(UINT32 BlkAddr)
{
    const VANTA_SYS_PARTITION_TABLE_s* pSys = _pVantaRTSL_NandSysPartTable;
    const VANTA_USER_PARTITION_TABLE_s* pUser = _pVantaRTSL_NandUserPartTable;
    if (BlkAddr == 0U || BlkAddr == pSys->BlkAddrUserPTB) {
        return 1;
    }
    for (UINT32 Id = 0; Id < VANTA_NUM_SYS_PARTITION; Id++) {
        if (SpanHolds(&pSys->Entry[Id], BlkAddr)) {
            return 1;
        }
    }
    for (UINT32 Id = 0; Id < VANTA_NUM_USER_PARTITION; Id++) {
        if (SpanHolds(&pUser->Entry[Id], BlkAddr)) {
            return 1;
        }
    }
    return 0;
}

int VantaRTSL_NandSysPtbIsUsable(const VANTA_SYS_PARTITION_TABLE_s* pSysPartTable)
{
    return SysTableIsValid(pSysPartTable) ? 1 : 0;
}

UINT32 VantaRTSL_NandPtbWasRecreated(void)
{
    return (PtbRecreated != 0U) ? 1U : 0U;
}

UINT32 VantaRTSL_NandRecreatedTables(void)
{
    return PtbRecreated;
}

// An entry as table creation fills it from a configuration row (name at most 31 characters,
// NUL-filled); the placement comes later.
void VantaRTSL_NandFillPartEntry(VANTA_PARTITION_ENTRY_s* pEntry, const VANTA_PARTITION_CONFIG_s* pConfig)
{
    memset(pEntry->PartitionName, 0, sizeof(pEntry->PartitionName));
    if (pConfig->pPartitionName != NULL) {
        strncpy(reinterpret_cast<char*>(pEntry->PartitionName), pConfig->pPartitionName,
                sizeof(pEntry->PartitionName) - 1U);
    }
    pEntry->Attribute = pConfig->Attribute;
    pEntry->ByteCount = pConfig->ByteCount;
    pEntry->ActualByteSize = 0;
    pEntry->BlkCount = VantaRTSL_NandBlkCountOf(pConfig->ByteCount);
}

UINT32 VantaRTSL_NandBlkCountOf(UINT32 ByteCount)
{
    return VantaCeilDivU32(ByteCount, _VantaRTSL_NandCtrl.BlkByteSize);
}

int VantaRTSL_NandPlacePartition(int PartFlag, VANTA_PARTITION_ENTRY_s* pEntry, UINT32* pCursor)
{
    if (PartFlag != 0 && pEntry->ByteCount == 0U) {
        // An empty user partition has no place at all.
        pEntry->BlkCount = 0;
        pEntry->StartBlkAddr = 0;
        return 0;
    }
    if (PartFlag != 0 && pEntry->Attribute.Bits.FTL != 0U) {
        pEntry->BlkCount += VantaRTSL_NandFtlGetNumReservedBlk(static_cast<int>(pEntry->BlkCount));
    }
    int Start = VantaRTSL_NandFindGoodBlkForward(*pCursor);
    if (Start < 0) {
        return -1;
    }
    pEntry->StartBlkAddr = static_cast<UINT32>(Start);
    if (pEntry->BlkCount == 0U) {
        return 0;  // an empty system partition: the next one begins at the same block
    }
    // A bad block where the partition would start belongs to no partition; the bad blocks met
    // after the start until BlkCount good blocks are passed belong to the span.
    UINT32 GoodLeft = pEntry->BlkCount - 1U;
    UINT32 NotGood = 0;
    UINT32 Blk = pEntry->StartBlkAddr;
    while (GoodLeft > 0U) {
        Blk++;
        if (Blk >= _VantaRTSL_NandCtrl.TotalNumBlk) {
            pEntry->BlkCount += NotGood;
            return -6;
        }
        if (VantaRTSL_NandGetBlkMark(Blk) == VANTA_NAND_BLK_GOOD) {
            GoodLeft--;
        } else {
            NotGood++;
        }
    }
    pEntry->BlkCount += NotGood;
    *pCursor = Blk + 1U;
    return 0;
}

namespace {

// The first block after Blk that belongs to another partition of either table or holds the
// user table or a copy of the bad block table; TotalNumBlk when there is none.
UINT32 NextTakenBlock(UINT32 UserPartID, UINT32 Blk)
{
    const VANTA_SYS_PARTITION_TABLE_s* pSys = _pVantaRTSL_NandSysPartTable;
    const VANTA_USER_PARTITION_TABLE_s* pUser = _pVantaRTSL_NandUserPartTable;
    UINT32 Next = _VantaRTSL_NandCtrl.TotalNumBlk;
    auto Take = [&Next, Blk](INT64 Start) {
        if (Start > static_cast<INT64>(Blk) && Start < static_cast<INT64>(Next)) {
            Next = static_cast<UINT32>(Start);
        }
    };
    for (UINT32 Id = 0; Id < VANTA_NUM_SYS_PARTITION; Id++) {
        if (pSys->Entry[Id].BlkCount != 0U) {
            Take(pSys->Entry[Id].StartBlkAddr);
        }
    }
    for (UINT32 Id = 0; Id < VANTA_NUM_USER_PARTITION; Id++) {
        if (Id != UserPartID && pUser->Entry[Id].BlkCount != 0U) {
            Take(pUser->Entry[Id].StartBlkAddr);
        }
    }
    Take(pSys->BlkAddrUserPTB);
    Take(pUser->NAND_BlkAddrPrimaryBBT);
    Take(pUser->NAND_BlkAddrMirrorBBT);
    return Next;
}

}  // namespace

int VantaRTSL_NandPlaceUserPartition(UINT32 PartID, UINT32 Cursor)
{
    VANTA_PARTITION_ENTRY_s* pEntry = VantaRTSL_NandGetPartEntry(1, PartID);
    if (pEntry == NULL) {
        return -1;
    }
    const VANTA_PARTITION_CONFIG_s* pConfig = &_VantaRTSL_NandCtrl.pUserPartConfig[PartID];
    VANTA_PARTITION_ENTRY_s Placed = *pEntry;
    Placed.ByteCount = pConfig->ByteCount;
    Placed.Attribute = pConfig->Attribute;
    Placed.BlkCount = VantaRTSL_NandBlkCountOf(pConfig->ByteCount);
    int Rc = VantaRTSL_NandPlacePartition(1, &Placed, &Cursor);
    if (Rc != 0) {
        return Rc;
    }
    // Blocks that went bad since the layout was made would let the span grow over the next
    // partition or a table block and erase what its entry still names: the span ends there.
    UINT32 Limit = NextTakenBlock(PartID, Placed.StartBlkAddr);
    if (Placed.BlkCount > Limit - Placed.StartBlkAddr) {
        Placed.BlkCount = Limit - Placed.StartBlkAddr;
    }
    *pEntry = Placed;
    return 0;
}

int VantaRTSL_NandUserPartitionCursor(UINT32 PartID, UINT32* pCursor)
{
    if (PartID < 1U || PartID >= VANTA_NUM_USER_PARTITION) {
        return -1;
    }
    const VANTA_PARTITION_ENTRY_s* pPrev = (PartID == VANTA_USER_PARTITION_SYS_SOFTWARE)
                                               ? VantaRTSL_NandGetPartEntry(0, VANTA_SYS_PARTITION_HYPERVISOR)
                                               : VantaRTSL_NandGetPartEntry(1, PartID - 1U);
    UINT64 After = static_cast<UINT64>(pPrev->StartBlkAddr) + pPrev->BlkCount;
    if (After >= _VantaRTSL_NandCtrl.TotalNumBlk || VantaRTSL_NandFindGoodBlkForward(static_cast<UINT32>(After)) < 0) {
        return -1;
    }
    *pCursor = static_cast<UINT32>(After);
    return 0;
}

int VantaRTSL_NandEraseAndMark(UINT32 Blk, bool* pMarkChanged)
{
    int Mark = VantaRTSL_NandGetBlkMark(Blk);
    if (Mark == VANTA_NAND_BLK_FACTORY_BAD) {
        return -1;  // never erased: its factory mark would be lost
    }
    int Rc = VantaRTSL_NandEraseBlock(Blk);
    int NewMark = Mark;
    if (Rc != 0) {
        NewMark = VANTA_NAND_BLK_RUNTIME_BAD;
    } else if (Mark == VANTA_NAND_BLK_RUNTIME_BAD) {
        NewMark = VANTA_NAND_BLK_GOOD;
    }
    if (NewMark != Mark) {
        (void)VantaRTSL_NandSetBlkMark(Blk, NewMark);
        *pMarkChanged = true;
    }
    return Rc;
}

void VantaRTSL_NandClearPartImage(VANTA_PARTITION_ENTRY_s* pEntry)
{
    pEntry->ActualByteSize = 0;
    pEntry->ProgramStatus = 0xffffffffU;
    pEntry->ImageCRC32 = 0xffffffffU;
}

void VantaRTSL_NandSetWritePtbFlag(UINT32 Flag)
{
    VantaRTSL_NandAttachBbtClient();
    WritePtbFlag = Flag;
}

UINT32 VantaRTSL_NandFtlGetNumReservedBlk(int NumBlk)
{
    UINT64 Blocks = (NumBlk > 0) ? static_cast<UINT64>(NumBlk) : 0U;
    UINT64 Reserved = (Blocks * 24U + 999U) / 1000U;
    return (Reserved > 12U) ? static_cast<UINT32>(Reserved) : 12U;
}

int VantaRTSL_NandCreatePTB(void)
{
    const VANTA_PARTITION_CONFIG_s* pSysConfig = _VantaRTSL_NandCtrl.pSysPartConfig;
    const VANTA_PARTITION_CONFIG_s* pUserConfig = _VantaRTSL_NandCtrl.pUserPartConfig;
    if (pSysConfig == NULL || pUserConfig == NULL) {
        return -1;
    }
    VANTA_SYS_PARTITION_TABLE_s* pSys = _pVantaRTSL_NandSysPartTable;
    VANTA_USER_PARTITION_TABLE_s* pUser = _pVantaRTSL_NandUserPartTable;

    pSys->BlkByteSize = _VantaRTSL_NandCtrl.BlkByteSize;
    int UserPtbBlk = VantaRTSL_NandFindGoodBlkForward(1);
    if (UserPtbBlk < 0) {
        return -1;
    }
    pSys->BlkAddrUserPTB = static_cast<UINT32>(UserPtbBlk);

    VANTA_PARTITION_ENTRY_s* pVendor = &pUser->Entry[VANTA_USER_PARTITION_VENDOR_DATA];
    VantaRTSL_NandFillPartEntry(pVendor, &pUserConfig[VANTA_USER_PARTITION_VENDOR_DATA]);
    pVendor->BlkCount = 1;
    pVendor->StartBlkAddr = static_cast<UINT32>(UserPtbBlk);

    VANTA_PARTITION_ENTRY_s* pBst = &pSys->Entry[VANTA_SYS_PARTITION_BOOTSTRAP];
    VantaRTSL_NandFillPartEntry(pBst, &pSysConfig[VANTA_SYS_PARTITION_BOOTSTRAP]);
    pBst->StartBlkAddr = 0;

    int Rval = LayOutFromCursor(0, static_cast<UINT32>(UserPtbBlk) + 1U);
    pUser->PtbMagic = VANTA_NAND_USER_PTB_MAGIC;
    return Rval;
}

int VantaRTSL_NandInitPtbBbt(void)
{
    VANTA_SYS_PARTITION_TABLE_s* pSys = _pVantaRTSL_NandSysPartTable;
    VANTA_USER_PARTITION_TABLE_s* pUser = _pVantaRTSL_NandUserPartTable;

    VantaRTSL_NandAttachBbtClient();
    PtbRecreated = 0;
    int SysRval = VantaRTSL_NandReadSysPartitionTable(NULL);
    bool SysOk = SysRval == 0 && SysTableIsValid(pSys);
    // The previous stage left an intact user table (and with it the bad block table) in DRAM.
    if (SysOk && UserTableIsValid(pSys, pUser)) {
        TakeStoredBbtVersion();
        return 0;
    }
    // Only a device without tables has an erased system table page.
    bool FreshDevice = SysRval == 0 && VantaRTSL_NandBytesAreErased(pSys, sizeof(*pSys)) != 0;
    // A user table that is not intact names no trustworthy partitions or table copies. The
    // bootloader shell's own layout leaves the magic erased, so that value is a table too.
    bool UserOk = SysOk && VantaRTSL_NandReadUserPartitionTable(NULL) == 0 && UserTableIsValid(pSys, pUser);
    bool SysRestored = false;
    bool UserRestored = false;
    if ((!SysOk || !UserOk) && WritePtbFlag != 0U) {
        TakeTablesFromCopy(&SysOk, &UserOk, &SysRestored, &UserRestored);
    }
    if (!SysOk) {
        if (FreshDevice) {
            return CreateAllTables();
        }
        ReportLostTable("system");
        return RecreateSysTable();
    }
    if (!UserOk) {
        ReportLostTable("user");
        return RecreateUserTable();
    }
    int Rval = LoadOrCreateBbt();
    // Block 0 and the user table's block get back what they lacked, now that the bad block
    // table that a write may rewrite is the stored one.
    if (SysRestored) {
        VantaRTSL_UartPrintf("\r\nNAND: the system partition table is restored from its copy\r\n");
        Rval = FirstFailure(Rval, RestoreBlockZero());
    }
    if (UserRestored) {
        VantaRTSL_UartPrintf("\r\nNAND: the user partition table is restored from its copy\r\n");
        Rval = FirstFailure(Rval, VantaRTSL_NandWriteUserPartitionTable(NULL));
    }
    return Rval;
}

int VantaRTSL_NandErasePartition(int PartFlag, UINT32 PartID)
{
    VANTA_PARTITION_ENTRY_s* pEntry = VantaRTSL_NandGetPartEntry(PartFlag, PartID);
    if (pEntry == NULL) {
        return -1;
    }
    if (pEntry->Attribute.Bits.Erased != 0U) {
        return 0;
    }

    // Blocks beyond the device read as factory bad, so the walk can stop at its end.
    bool MarkChanged = false;
    bool VendorErased = false;
    for (UINT32 i = 0; i < pEntry->BlkCount; i++) {
        UINT32 Blk = pEntry->StartBlkAddr + i;
        if (Blk < pEntry->StartBlkAddr || Blk >= _VantaRTSL_NandCtrl.TotalNumBlk) {
            break;
        }
        if (VantaRTSL_NandGetBlkMark(Blk) == VANTA_NAND_BLK_FACTORY_BAD) {
            continue;
        }
        bool Erased = VantaRTSL_NandEraseAndMark(Blk, &MarkChanged) == 0;
        VendorErased = VendorErased || (Erased && PartFlag != 0 && Blk == _pVantaRTSL_NandSysPartTable->BlkAddrUserPTB);
    }
    // The vendor data was erased on purpose: the table goes back into the block first, so that
    // no later write takes the vendor copies beside the bad block table for the lost pages,
    // and those copies are rewritten without it.
    if (VendorErased && VantaRTSL_NandProgramUserTablePages() == 0 && !MarkChanged) {
        (void)VantaRTSL_NandWriteBBTCopies(_VantaRTSL_NandCtrl.BbtVersion);
    }
    if (MarkChanged) {
        const VANTA_USER_PARTITION_TABLE_s* pUser = _pVantaRTSL_NandUserPartTable;
        _VantaRTSL_NandCtrl.BbtVersion = static_cast<UINT8>(_VantaRTSL_NandCtrl.BbtVersion + 1U);
        (void)VantaRTSL_NandUpdateBBT(_VantaRTSL_NandCtrl.BbtVersion, pUser->NAND_BlkAddrPrimaryBBT,
                                      pUser->NAND_BlkAddrMirrorBBT);
    }

    VantaRTSL_NandClearPartImage(pEntry);
    pEntry->Attribute.Bits.Erased = 1;
    return (PartFlag == 0) ? VantaRTSL_NandWriteSysPartitionTable(NULL) : VantaRTSL_NandWriteUserPartitionTable(NULL);
}
