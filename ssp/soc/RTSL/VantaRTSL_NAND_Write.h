// Writing images into NAND partitions, shared by the programmer and the bootloader shell: the
// skip-bad-block writer with read-back verification, the bootstrap writer, and the two table
// steps that keep the tables on flash naming whole images only while a partition is rewritten.
#ifndef VANTA_RTSL_NAND_WRITE_H
#define VANTA_RTSL_NAND_WRITE_H

#include "VantaRTSL_NAND_Partition.h"
#include "VantaType.h"

// What differs between the programs that write: their page buffers and their console.
typedef struct {
    UINT8* pChkBuf;    // one page: the read-back
    UINT8* pZeroBuf;   // one page of zeros: the fill pages; a partial last data page is copied in
                       // zero-padded and the buffer is zeroed again afterwards
    // Progress after each block that received data, 0 to 100; NULL prints nothing.
    void (*pShowProgress)(UINT32 Percent);
    UINT32 ShowRuntimeBad;  // not 0: a runtime-bad block retried is announced
} VANTA_NAND_WRITER_s;

extern "C" {
// Writes Size bytes from pData into the good blocks of StartBlk .. StartBlk + NumBlk - 1 (never
// past the device), every page read back and compared; a failing block is marked runtime bad and
// its data goes to the next good block; the blocks after the data are only erased. The bad block
// table is rewritten when a mark changed and at the first call of a program run. 0 when all data is written and verified (an erase
// failure after the data changes nothing: the data is whole), -6 when the blocks ran out, or the
// bad block table write's code when only that failed.
int VantaRTSL_NandWriteBlocks(const UINT8* pData, UINT32 Size, UINT32 StartBlk, UINT32 NumBlk,
                              const VANTA_NAND_WRITER_s* pWriter);

// Block 0's bootstrap pages: erased, then Size bytes (at most the bootstrap pages, zero-padded)
// programmed page by page, read back and compared, then the DRAM system table with its bootstrap
// entry set to *pNamed (the new image), in the same erase. 0, the failing erase,
// program or read code, or -6 when a page reads back different. On a failure the system table
// is written back with the bootstrap entry naming no image.
int VantaRTSL_NandWriteBootstrap(const UINT8* pData, UINT32 Size, const VANTA_PARTITION_ENTRY_s* pNamed,
                                 const VANTA_NAND_WRITER_s* pWriter);

// The programs' percentage line: the line above rewritten in place with Percent.
void VantaRTSL_NandShowPercent(UINT32 Percent);

// A bootstrap image from a program: longer than the bootstrap pages (4096 bytes on the board's
// device) it is refused with "BST length is bigger than 4KB" (-2); else it is written as above
// and the percentage line shows 100%, or 0% when the write failed (its code is the result).
int VantaRTSL_NandProgramBootstrapImage(const UINT8* pBody, UINT32 ImgLen, const VANTA_PARTITION_ENTRY_s* pNamed,
                                        const VANTA_NAND_WRITER_s* pWriter);

// An entry about to be rewritten stops naming its image on flash before any of its blocks is
// erased: when it names one, its image fields are cleared and its table is written. 0, or the
// table write's code.
int VantaRTSL_NandRetirePartImage(int PartFlag, UINT32 PartID);

// An image into the span of the entry as it stands in DRAM: the entry is retired first, then the
// blocks are written. The caller names the new image in the entry and writes its table once
// this gives 0 or more. The retirement's table write code, or the block writer's result.
int VantaRTSL_NandWritePartImage(int PartFlag, UINT32 PartID, const UINT8* pData, UINT32 Size,
                                 const VANTA_NAND_WRITER_s* pWriter);
}

#endif
