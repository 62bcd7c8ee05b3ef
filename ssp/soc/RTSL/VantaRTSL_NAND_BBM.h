// NAND bad block table: a 2-bit mark per block, kept in a fixed DRAM area that both bare-metal
// programs share, and stored on flash as a primary and a mirror copy in the last good blocks.
#ifndef VANTA_RTSL_NAND_BBM_H
#define VANTA_RTSL_NAND_BBM_H

#include "VantaPort.h"
#include "VantaType.h"

typedef enum _VANTA_NAND_BLK_MARK_e_ : UINT8 {
    VANTA_NAND_BLK_FACTORY_BAD = 0,  // marked bad by the device maker; never erased or written
    VANTA_NAND_BLK_RUNTIME_BAD = 1,  // failed an erase, program or read-back
    VANTA_NAND_BLK_RESERVED = 2,     // no search treats it as good
    VANTA_NAND_BLK_GOOD = 3          // erased flash reads as good
} VANTA_NAND_BLK_MARK_e;

// DRAM table: block b's mark sits at bit 2 x (b + 20) of the table read as a little-endian
// bit string; the first 40 bits belong to no block.
#define VANTA_NAND_BBT_ADDR 0xff702400U
#define VANTA_NAND_BBT_BYTE_SIZE 2053U
#define VANTA_NAND_BBT_FIRST_MARK 20U
#define VANTA_NAND_BBT_MAX_NUM_BLK (VANTA_NAND_BBT_BYTE_SIZE * 4U - VANTA_NAND_BBT_FIRST_MARK)

// Signature words of the two stored copies; the low byte goes into each page's spare area.
#define VANTA_NAND_BBT_SIGNATURE_PRIMARY 0x32746242U
#define VANTA_NAND_BBT_SIGNATURE_MIRROR 0x42627433U

#define _pVantaRTSL_NandBadBlkTable (VantaAddr<UINT8>(VANTA_NAND_BBT_ADDR))

extern "C" {
// The block's mark; a block beyond the device or the table reads as factory bad.
int VantaRTSL_NandGetBlkMark(UINT32 BlkAddr);
// Stores BlkMark & 3 in the DRAM table only; -1 for a block beyond the device or the table.
int VantaRTSL_NandSetBlkMark(UINT32 BlkAddr, int BlkMark);

// First good block at or above BlkAddr / highest good block at or below it; -1 when none.
int VantaRTSL_NandFindGoodBlkForward(UINT32 BlkAddr);
int VantaRTSL_NandFindGoodBlkBackward(UINT32 BlkAddr);
// First block at or above StartBlkAddr whose mark equals BlkMark; -1 when none.
int VantaRTSL_NandFindMarkBlkForward(UINT32 StartBlkAddr, UINT32 BlkMark);

// Every function below that reads or writes a stored copy returns -1 while no client is
// attached to the control record (VANTA_NAND_BBT_CLIENT_s): the client records where the copies
// are, keeps its own blocks free of them and carries what follows the table pages.
// Builds the table from the factory marks, with the runtime marks and the version of a stored
// copy still found among the last good blocks, and writes both copies to the last good blocks
// that the client does not keep; the client records them and their signatures.
int VantaRTSL_NandCreateBBT(void);
// With no record of the copies: loads the table from a stored copy found among the last good
// blocks and records it (and a block for the other copy) with the client; creates the table
// when no copy is found.
int VantaRTSL_NandRecoverBBT(void);
// The version stored with the recorded copies; -1 when neither reads.
int VantaRTSL_NandReadBBTVersion(void);
// Rewrites the recorded copies; a copy whose block fails moves to the next free good block
// below it and the record follows it (the client is not asked to write it).
int VantaRTSL_NandWriteBBTCopies(UINT32 Version);
// Loads the table from the newer of the two recorded copies (by their version; of equal ones
// the primary); 0, or the primary's read code when neither reads.
int VantaRTSL_NandLoadNewestBBT(void);
// Loads the table from the copy in block BlkAddr (primary or mirror, as the record names it).
int VantaRTSL_NandLoadBBT(UINT32 BlkAddr);
// Rewrites the copies one after the other: first the one that does not hold a whole table (else
// the older, else the mirror), and the other only once the first is written and read back, so
// that one whole copy is on flash at every moment. An address outside [1, TotalNumBlk) means
// that copy does not exist. A copy whose block fails moves to the next free good block below
// it; when the copies are the recorded ones, the record follows the move and the client writes
// it (pCopiesMoved).
int VantaRTSL_NandUpdateBBT(UINT32 Version, int BlkAddrPrimary, int BlkAddrMirror);
}

#endif
