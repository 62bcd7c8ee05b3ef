// Result record at the result mailbox, per-image lines and the summary report.
#include "VantaFlashFwProg_Result.h"

#include <string.h>

#include "VantaFlashFwProg_NAND.h"
#include "VantaFlashFwProg_Payload.h"
#include "VantaPort.h"
#include "VantaRTSL_NAND_Partition.h"
#include "VantaRTSL_UART.h"
#include "VantaReturnCode.h"
#include "VantaUtility.h"

namespace {

// Keeps the outcome of a programming run in a record at a fixed address and prints it on the
// console. FlashFwProg_InitResult has to come first, since the later steps add to the record and
// read it back. Each image's outcome is then packed into one flag word, and the report at the end
// decodes those words again, taking the names from the partition tables.
VANTA_FWPROG_RESULT_s* Result()
{
    return VantaAddr<VANTA_FWPROG_RESULT_s>(VANTA_FWPROG_RESULT_ADDR);
}

// Only the code in the top byte decides; the length in the lower 24 bits may be anything.
bool Succeeded(UINT32 Flag)
{
    return (Flag >> 24) == 0U;
}

constexpr UINT32 kNumEntries = VANTA_NUM_SYS_PARTITION + VANTA_NUM_USER_PARTITION;

// What each entry named when the run began, and whether the payload had an image for it.
struct EntryAtStart {
    UINT32 ActualByteSize;
    UINT32 ImageCRC32;
    UINT32 Given;
};
EntryAtStart AtStart[kNumEntries];

// The chunk in which a stored image is read back for its CRC.
alignas(64) UINT8 VerifyBuf[16384];

int PartFlagOf(UINT32 Index)
{
    return (Index < VANTA_NUM_SYS_PARTITION) ? 0 : 1;
}

UINT32 PartIdOf(UINT32 Index)
{
    return (Index < VANTA_NUM_SYS_PARTITION) ? Index : Index - VANTA_NUM_SYS_PARTITION;
}

// True when the image the entry names reads back whole: every byte through the partition
// reader, and their CRC-32 equal to the entry's (an entry that keeps no CRC is only read).
bool StoredImageIsWhole(int PartFlag, UINT32 PartID, const VANTA_PARTITION_ENTRY_s* pEntry)
{
    UINT32 Crc = 0xffffffffU;
    for (UINT32 Pos = 0; Pos < pEntry->ActualByteSize; Pos += sizeof(VerifyBuf)) {
        UINT32 Left = pEntry->ActualByteSize - Pos;
        UINT32 Size = (Left < sizeof(VerifyBuf)) ? Left : static_cast<UINT32>(sizeof(VerifyBuf));
        if (VantaRTSL_NandReadPartitionPartial(PartFlag, PartID, Pos, Size, VerifyBuf) != 0) {
            return false;
        }
        Crc = VantaUtility_Crc32Add(VerifyBuf, Size, Crc);
    }
    return pEntry->ImageCRC32 == 0xffffffffU || (Crc ^ 0xffffffffU) == pEntry->ImageCRC32;
}

// The check behind the verdict: every image that the tables name is whole on flash, and every
// image that the run was not given is the one named when it began (an erase the run made on
// purpose, which sets the entry's Erased bit, aside). Each partition that fails gets a line.
bool StoredImagesHold(void)
{
    bool Hold = true;
    UINT32 Recreated = VantaRTSL_NandRecreatedTables();
    for (UINT32 i = 0; i < kNumEntries; i++) {
        int PartFlag = PartFlagOf(i);
        const VANTA_PARTITION_ENTRY_s* pEntry = VantaRTSL_NandGetPartEntry(PartFlag, PartIdOf(i));
        const char* pName = reinterpret_cast<const char*>(pEntry->PartitionName);
        UINT32 TableBit = (PartFlag == 0) ? VANTA_NAND_TABLE_COPY_SYS : VANTA_NAND_TABLE_COPY_USER;
        bool Named = pEntry->ActualByteSize != 0U;
        if (Named && !StoredImageIsWhole(PartFlag, PartIdOf(i), pEntry)) {
            VantaRTSL_UartPrintf("\r%-26s: IMAGE NOT WHOLE\r\n", pName);
            Hold = false;
            continue;
        }
        if (AtStart[i].Given != 0U || i == VANTA_NUM_SYS_PARTITION + VANTA_USER_PARTITION_VENDOR_DATA) {
            continue;
        }
        bool ErasedOnPurpose = pEntry->Attribute.Bits.Erased != 0U;
        bool Kept = pEntry->ActualByteSize == AtStart[i].ActualByteSize && pEntry->ImageCRC32 == AtStart[i].ImageCRC32;
        // A table laid out anew at the start no longer knows what its partitions held.
        bool Unknown = (Recreated & TableBit) != 0U && pEntry->ByteCount != 0U && !Named;
        if ((!Kept && !ErasedOnPurpose) || Unknown) {
            VantaRTSL_UartPrintf("\r%-26s: IMAGE LOST\r\n", pName);
            Hold = false;
        }
    }
    return Hold;
}

}  // namespace

extern "C" {

// Gives a pointer into the table itself, not a copy, so the text follows later changes of the
// table. PartID is used as an index unchecked.
char* VantaFlashFwProg_GetSysPartitionName(UINT32 PartID)
{
    return reinterpret_cast<char*>(_pVantaRTSL_NandSysPartTable->Entry[PartID].PartitionName);
}

char* VantaFlashFwProg_GetUserPartitionName(UINT32 PartID)
{
    return reinterpret_cast<char*>(_pVantaRTSL_NandUserPartTable->Entry[PartID].PartitionName);
}

void FlashFwProg_InitResult(void)
{
    memset(Result(), 0, sizeof(VANTA_FWPROG_RESULT_s));
    Result()->Magic = VANTA_FWPROG_RESULT_MAGIC;

    UINT32 SysStart[VANTA_NUM_SYS_PARTITION] = {};
    UINT32 SysLen[VANTA_NUM_SYS_PARTITION] = {};
    UINT32 UserStart[VANTA_NUM_USER_PARTITION] = {};
    UINT32 UserLen[VANTA_NUM_USER_PARTITION] = {};
    FlashFwProg_GetImgInfo(SysStart, SysLen, UserStart, UserLen);
    for (UINT32 i = 0; i < kNumEntries; i++) {
        const VANTA_PARTITION_ENTRY_s* pEntry = VantaRTSL_NandGetPartEntry(PartFlagOf(i), PartIdOf(i));
        AtStart[i].ActualByteSize = pEntry->ActualByteSize;
        AtStart[i].ImageCRC32 = pEntry->ImageCRC32;
        AtStart[i].Given = (i < VANTA_NUM_SYS_PARTITION) ? SysLen[i] : UserLen[PartIdOf(i)];
    }
}

void FlashFwProg_SetResult(UINT32 Slot, UINT32 PartID, int ErrCode, UINT32 RegionLen)
{
    // The magnitude has to fit 8 bits. Code -6 with a region of 0x120000 bytes gives 0x06120000; a
    // length of 16 MiB or more loses its upper bits.
    UINT32 Code = static_cast<UINT32>((ErrCode < 0) ? -ErrCode : ErrCode) & 0xffU;
    Result()->Flag[Slot] = (Code << 24) | (RegionLen & 0xffffffU);
    if (ErrCode == VANTA_RC_OUT_OF_GOOD_BLOCKS) {
        Result()->BadBlockInfo |= 1U << PartID;
    }
}

void FlashFwProg_ShowProgramResult(const char* pName, int ErrCode)
{
    if (ErrCode < 0) {
        VantaRTSL_UartPrintf("\r%s program failed\r\n\r\n", pName);
    } else {
        VantaRTSL_UartPrintf("\r%s program ok\r\n\r\n", pName);
    }
}

void FlashFwProg_ShowSummaryReport(const char* pName, int Flag)
{
    // The cast back to unsigned makes the shift logical; a code of 128 or more sets the sign bit
    // of Flag.
    if (Succeeded(static_cast<UINT32>(Flag))) {
        VantaRTSL_UartPrintf("\r%-26s: SUCCESS\r\n", pName);
    } else {
        VantaRTSL_UartPrintf("\r%-26s: FAILURE\r\n", pName);
    }
}

void FlashFwProg_ShowReport(const UINT32* pSysPartLen, const UINT32* pUserPartLen)
{
    // The system images written last are named on flash now.
    bool TableWritten = VantaFwProg_FinishSysTable() == 0;
    VantaRTSL_UartPrintf("\r------ Report ------\r\n");
    for (UINT32 Id = 0; Id < VANTA_NUM_SYS_PARTITION; Id++) {
        if (pSysPartLen[Id] != 0U) {
            FlashFwProg_ShowSummaryReport(VantaFlashFwProg_GetSysPartitionName(Id),
                                          static_cast<int>(Result()->Flag[Id]));
        }
    }
    for (UINT32 Id = 0; Id < VANTA_NUM_USER_PARTITION; Id++) {
        if (pUserPartLen[Id] != 0U) {
            FlashFwProg_ShowSummaryReport(VantaFlashFwProg_GetUserPartitionName(Id),
                                          static_cast<int>(Result()->Flag[VANTA_FWPROG_USER_RESULT_BASE + Id]));
        }
    }

    // Partitions that the recreated table no longer names have lost their images.
    if (VantaRTSL_NandPtbWasRecreated() != 0U) {
        VantaRTSL_UartPrintf("\r%-26s: RECREATED\r\n", "PARTITION_TABLE");
    }

    if (!TableWritten) {
        VantaRTSL_UartPrintf("\r%-26s: NOT WRITTEN\r\n", "SYSTEM_TABLE");
    }
    bool AllOk = StoredImagesHold() && TableWritten;
    for (UINT32 Slot = 0; Slot < VANTA_FWPROG_NUM_RESULT; Slot++) {
        AllOk = AllOk && Succeeded(Result()->Flag[Slot]);
    }
    if (AllOk) {
        VantaRTSL_UartPrintf("\r- Program Terminated: SUCCESS -\r\n");
    } else {
        VantaRTSL_UartPrintf("\r- Program Terminated: FAIL -\r\n");
    }
}

}  // extern "C"
