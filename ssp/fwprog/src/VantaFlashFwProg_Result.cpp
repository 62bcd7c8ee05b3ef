// Result record at the result mailbox, per-image lines and the summary report.
#include "VantaFlashFwProg_Result.h"

#include <string.h>

#include "VantaPort.h"
#include "VantaRTSL_NAND_Partition.h"
#include "VantaRTSL_UART.h"
#include "VantaReturnCode.h"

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
    // Zero is also the success code, so a slot that is never set counts as a success in the final
    // verdict.
    memset(Result(), 0, sizeof(VANTA_FWPROG_RESULT_s));
    Result()->Magic = VANTA_FWPROG_RESULT_MAGIC;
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
    VantaRTSL_UartPrintf("\r------ Report ------\r\n");
    for (UINT32 Id = 0; Id < VANTA_NUM_SYS_PARTITION; Id++) {
        if (pSysPartLen[Id] != 0U) {
            FlashFwProg_ShowSummaryReport(VantaFlashFwProg_GetSysPartitionName(Id), static_cast<int>(Result()->Flag[Id]));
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

    // The verdict covers all result slots, including those with no line above. A recreated
    // partition table alone does not turn it into FAIL.
    bool AllOk = true;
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
