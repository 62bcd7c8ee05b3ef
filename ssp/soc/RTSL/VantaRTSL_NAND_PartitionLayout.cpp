// Where partitions lie and which tables a program works with: the layout of the board's
// configuration over the good blocks, the load-or-create step run at every program start,
// and the erase of one partition.
#include <string.h>

#include "VantaRTSL_NAND_BBM.h"
#include "VantaRTSL_NAND_Partition.h"
#include "VantaUtility.h"

namespace {

// The programmer sets it so that freshly created partition tables reach flash; the
// bootloader keeps them in DRAM only.
UINT32 WritePtbFlag = 0;

// Lays out system entries 1 .. and user entries 1 .. from the cursor; 0 also when the device
// is full after a partition (the later entries keep their fill bytes).
int LayOutFromCursor(UINT32 Cursor)
{
    VANTA_SYS_PARTITION_TABLE_s* pSys = _pVantaRTSL_NandSysPartTable;
    VANTA_USER_PARTITION_TABLE_s* pUser = _pVantaRTSL_NandUserPartTable;
    UINT32 TotalNumBlk = _VantaRTSL_NandCtrl.TotalNumBlk;

    if (Cursor >= TotalNumBlk) {
        return 0;
    }
    for (UINT32 Id = 1; Id < VANTA_NUM_SYS_PARTITION; Id++) {
        VANTA_PARTITION_ENTRY_s* pEntry = &pSys->Entry[Id];
        VantaRTSL_NandFillPartEntry(pEntry, &_VantaRTSL_NandCtrl.pSysPartConfig[Id]);
        if (VantaRTSL_NandPlacePartition(0, pEntry, &Cursor) != 0) {
            return -1;
        }
        if (Cursor >= TotalNumBlk) {
            return 0;
        }
    }
    for (UINT32 Id = 1; Id < VANTA_NUM_USER_PARTITION; Id++) {
        VANTA_PARTITION_ENTRY_s* pEntry = &pUser->Entry[Id];
        VantaRTSL_NandFillPartEntry(pEntry, &_VantaRTSL_NandCtrl.pUserPartConfig[Id]);
        if (VantaRTSL_NandPlacePartition(1, pEntry, &Cursor) != 0) {
            return -1;
        }
        if (Cursor >= TotalNumBlk) {
            return 0;
        }
    }
    return 0;
}

bool SysTableIsValid(const VANTA_SYS_PARTITION_TABLE_s* pSys)
{
    return pSys->CRC32 == VantaUtility_Crc32(pSys, VANTA_NAND_SYS_PTB_CRC_SIZE);
}

bool UserTableCrcIsValid(const VANTA_USER_PARTITION_TABLE_s* pUser)
{
    return pUser->CRC32 == VantaUtility_Crc32(pUser, VANTA_NAND_USER_PTB_CRC_SIZE);
}

// Nothing usable on flash: new tables. The bad block table's creation writes its copies; the
// partition tables reach flash only when the write flag is set and both creations succeeded.
int CreateAllTables(void)
{
    memset(_pVantaRTSL_NandSysPartTable, 0xff, sizeof(VANTA_SYS_PARTITION_TABLE_s));
    memset(_pVantaRTSL_NandUserPartTable, 0xff, sizeof(VANTA_USER_PARTITION_TABLE_s));
    int Rval = VantaRTSL_NandCreateBBT();
    Rval |= VantaRTSL_NandCreatePTB();
    if (Rval != 0 || WritePtbFlag == 0U) {
        return Rval;
    }
    Rval = VantaRTSL_NandWriteSysPartitionTable(NULL);
    return Rval | VantaRTSL_NandWriteUserPartitionTable(NULL);
}

}  // namespace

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
    pEntry->BlkCount = VantaCeilDivU32(pConfig->ByteCount, _VantaRTSL_NandCtrl.BlkByteSize);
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
    Placed.BlkCount = VantaCeilDivU32(pConfig->ByteCount, _pVantaRTSL_NandSysPartTable->BlkByteSize);
    int Rc = VantaRTSL_NandPlacePartition(1, &Placed, &Cursor);
    if (Rc == 0) {
        *pEntry = Placed;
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

    int Rval = LayOutFromCursor(static_cast<UINT32>(UserPtbBlk) + 1U);
    pUser->PtbMagic = VANTA_NAND_USER_PTB_MAGIC;
    return Rval;
}

int VantaRTSL_NandInitPtbBbt(void)
{
    VANTA_SYS_PARTITION_TABLE_s* pSys = _pVantaRTSL_NandSysPartTable;
    VANTA_USER_PARTITION_TABLE_s* pUser = _pVantaRTSL_NandUserPartTable;

    if (VantaRTSL_NandReadSysPartitionTable(NULL) != 0 || !SysTableIsValid(pSys)) {
        return CreateAllTables();
    }
    // The previous stage left an intact user table (and with it the bad block table) in DRAM.
    if (UserTableCrcIsValid(pUser)) {
        return 0;
    }
    if (VantaRTSL_NandReadUserPartitionTable(NULL) != 0) {
        return -1;
    }
    // A user table that is not intact names no trustworthy partitions or table copies. The
    // bootloader shell's own layout leaves the magic erased, so that value is a table too.
    if (!UserTableCrcIsValid(pUser) ||
        (pUser->PtbMagic != VANTA_NAND_USER_PTB_MAGIC && pUser->PtbMagic != VANTA_NAND_USER_PTB_MAGIC_UNSET)) {
        return CreateAllTables();
    }
    if (VantaRTSL_NandLoadBBT(static_cast<UINT32>(pUser->NAND_BlkAddrPrimaryBBT)) == 0) {
        return 0;
    }
    if (VantaRTSL_NandLoadBBT(static_cast<UINT32>(pUser->NAND_BlkAddrMirrorBBT)) == 0) {
        return 0;
    }
    return VantaRTSL_NandCreateBBT();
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
    for (UINT32 i = 0; i < pEntry->BlkCount; i++) {
        UINT32 Blk = pEntry->StartBlkAddr + i;
        if (Blk < pEntry->StartBlkAddr || Blk >= _VantaRTSL_NandCtrl.TotalNumBlk) {
            break;
        }
        int Mark = VantaRTSL_NandGetBlkMark(Blk);
        if (Mark == VANTA_NAND_BLK_FACTORY_BAD) {
            continue;
        }
        bool Erased = VantaRTSL_NandEraseBlock(Blk) == 0;
        if (Erased && Mark == VANTA_NAND_BLK_RUNTIME_BAD) {
            (void)VantaRTSL_NandSetBlkMark(Blk, VANTA_NAND_BLK_GOOD);
            MarkChanged = true;
        } else if (!Erased && Mark == VANTA_NAND_BLK_GOOD) {
            (void)VantaRTSL_NandSetBlkMark(Blk, VANTA_NAND_BLK_RUNTIME_BAD);
            MarkChanged = true;
        }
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
