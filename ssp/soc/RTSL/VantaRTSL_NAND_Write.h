// Writing images into NAND partitions, shared by the programmer and the bootloader shell: the
// skip-bad-block writer with read-back verification, the bootstrap writer, the two table steps
// that keep the tables on flash naming whole images only while a partition is rewritten, and
// the step that programs one partition with them.
#ifndef VANTA_RTSL_NAND_WRITE_H
#define VANTA_RTSL_NAND_WRITE_H

#include "VantaRTSL_NAND_Partition.h"
#include "VantaType.h"

// What differs between the programs that write: their page buffers and their console.
typedef struct {
    UINT8* pChkBuf;   // one page: the read-back
    UINT8* pZeroBuf;  // one page of zeros: the fill pages; a partial last data page is copied in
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

// One image for a partition: its body and the header words its entry keeps.
typedef struct {
    const UINT8* pBody;
    UINT32 Len;
    UINT32 MemAddr;
    UINT32 Crc32;
    UINT32 Flag;
} VANTA_NAND_IMAGE_s;

// What differs between the programs that program a partition.
typedef struct {
    const VANTA_NAND_WRITER_s* pWriter;
    // Not 0: the entry's attribute is the image header's Flag word; else the configuration's.
    UINT32 AttributeFromFlag;
    // Not 0: a system partition's table write is left to the caller, who writes block 0 once
    // for several images; the entry names the image in DRAM only.
    UINT32 DeferSysTable;
    // Called once the image's blocks are written (ImageRc their result), before the entry names
    // the image: *pNamed is the entry as it is about to be stored and may be completed. Its
    // result is ProgramPartition's HookRc. NULL: nothing to add.
    int (*pBeforeNaming)(VANTA_PARTITION_ENTRY_s* pNamed, int ImageRc, void* pArg);
    void* pArg;
} VANTA_NAND_PROGRAM_s;

typedef struct {
    int ImageRc;    // the block writer's result (or the retirement's, the placement's)
    int TableRc;    // the table write naming the image; 0 when none was due
    int HookRc;     // pBeforeNaming's result; 0 when there is none
    UINT32 Placed;  // not 0 once the partition was placed and its image written (or tried)
} VANTA_NAND_PROGRAM_RESULT_s;

extern "C" {
// Programs one partition: the old image is retired, a user partition is placed at Cursor (the
// block after its predecessor, VantaRTSL_NandUserPartitionCursor), the image is written, and
// when that succeeded the entry names it (size, attribute, load address, CRC) and its table is
// written. The bootstrap goes through the bootstrap writer, which names it in the same erase of
// block 0. The caller has checked the image against the partition's size.
// A result after the table write that names it: a failed table write makes it a failure.
int VantaRTSL_NandAfterTableWrite(int Rc, int TableRc);

VANTA_NAND_PROGRAM_RESULT_s VantaRTSL_NandProgramPartition(int PartFlag, UINT32 PartID, UINT32 Cursor,
                                                           const VANTA_NAND_IMAGE_s* pImage,
                                                           const VANTA_NAND_PROGRAM_s* pProgram);
}

#endif
