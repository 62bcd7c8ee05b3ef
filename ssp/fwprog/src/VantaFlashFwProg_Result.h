// The host's result record, the per-image console line and the summary report.
#ifndef VANTA_FLASH_FWPROG_RESULT_H
#define VANTA_FLASH_FWPROG_RESULT_H

#include "VantaType.h"

#define VANTA_FWPROG_RESULT_ADDR 0x0b410000U    // result mailbox
#define VANTA_FWPROG_COMMAND_ADDR 0x0b420000U   // command mailbox
#define VANTA_FWPROG_COMMAND_WORD_OFFSET 0x1cU  // the only word of it that is read
#define VANTA_FWPROG_COMMAND_RETURN_TO_USB 0x7e57U
#define VANTA_FWPROG_RESULT_MAGIC 0xb0329ac3U
#define VANTA_FWPROG_NUM_RESULT 22U
#define VANTA_FWPROG_USER_RESULT_BASE 5U  // result slot of user partition id n: 5 + n

// Host-read format, 96 bytes, little-endian.
typedef struct {
    UINT32 Magic;
    UINT32 BadBlockInfo;                   // bit n: partition id n ran out of good blocks
    UINT32 Flag[VANTA_FWPROG_NUM_RESULT];  // (|code| << 24) | (region length & 0xFFFFFF)
} VANTA_FWPROG_RESULT_s;
static_assert(sizeof(VANTA_FWPROG_RESULT_s) == 96, "result record is 96 bytes");

extern "C" {
char* VantaFlashFwProg_GetSysPartitionName(UINT32 PartID);
char* VantaFlashFwProg_GetUserPartitionName(UINT32 PartID);

// All 96 bytes zero, then the magic; also takes what each table entry names at the start of the
// run and which images the payload has, for the verdict of the report.
void FlashFwProg_InitResult(void);
// Stores one image's outcome: its result word in Slot and, for -6, the bad-block bit of PartID.
void FlashFwProg_SetResult(UINT32 Slot, UINT32 PartID, int ErrCode, UINT32 RegionLen);

void FlashFwProg_ShowProgramResult(const char* pName, int ErrCode);
void FlashFwProg_ShowSummaryReport(const char* pName, int Flag);
// The report over every slot that had an image (a region length not 0). It first writes the
// system table when DRAM names images that flash does not yet; the run ends SUCCESS only when
// every slot succeeded, every image the tables name reads back whole and every image the
// payload did not have is still named as at the start; each partition that fails that gets a
// line ("IMAGE NOT WHOLE" or "IMAGE LOST").
void FlashFwProg_ShowReport(const UINT32* pSysPartLen, const UINT32* pUserPartLen);
}

#endif
