// The bootloader's console: the auto-boot window and the interactive shell with its commands.
#ifndef BLD_SHELL_H
#define BLD_SHELL_H

#include "VantaRTSL_NAND_Partition.h"
#include "VantaType.h"

extern "C" {
// Partition words of the shell, indexed by partition id.
extern const char* const BldSysPartWordTable[VANTA_NUM_SYS_PARTITION];
extern const char* const BldUserPartWordTable[VANTA_NUM_USER_PARTITION];

// A number word of a command (decimal, 0x hexadecimal or leading-0 octal, as strtoul reads
// base 0): 0 and *pValue set when the whole word is a number, else -1. A number beyond 64 bits
// gives 0xFFFFFFFFFFFFFFFF.
int BldParseNumber(const char* pWord, UINT64* pValue);

// Mode 0: the 32 ms auto-boot window; returns when it expired without a stop key, else runs the
// interactive shell. Any other mode: the interactive shell. The shell never returns.
void BldShell(int mode);

// One image line: 0 when printed, -1 when the entry holds no image.
int BldShowImgInfo(const VANTA_PARTITION_ENTRY_s* entry);
void BldShowMemMap(void);
void BldShowBadBlocks(void);
// The partition table listing: nothing for a damaged system table, no user part for a
// damaged user table.
void BldShowPtb(void);
}

#endif
